// Save states kept by the program: ten slots for each medium (the file the
// machine was started from), in a folder of the program's data (not beside
// the user's media), and an undo of the last load.
//
// A slot is a snapshot file (.vexo, the same bytes as State Save writes)
// named after its medium; the window keeps a small picture beside it. The
// machine is held for the moment a state is taken or put back.
#pragma once

#include <ctime>
#include <string>

#include "machine/machine_context.h"

namespace vexo {

class SaveStates {
public:
    static constexpr int slotCount = 10;

    // folder: where the states live (created when the first one is saved).
    SaveStates(MachineContext& m, std::string folder);

    // The medium's part of the slots' names: the start file's name and a
    // hash of its full path ("no-medium" when the machine has none).
    std::string mediumKey() const;
    // Slots count from 1.
    std::string slotPath(int slot) const;
    // The slot's picture (PNG), written by the window.
    std::string picturePath(int slot) const;
    bool slotUsed(int slot) const;
    // When the slot was saved (0 when unused).
    std::time_t slotTime(int slot) const;

    // Takes the machine's state into the slot. False with the reason in `message`.
    bool save(int slot, std::string& message);
    // Puts the slot's state back; the state before it is kept for undo.
    bool load(int slot, std::string& message);
    // Puts back the state the last load replaced.
    bool undoLoad(std::string& message);
    bool canUndo() const;

    const std::string& folder() const { return base; }

private:
    MachineContext& m_;
    std::string base;
    std::string undoPath() const;
};

}  // namespace vexo
