// The state and rules of the five dialogs, apart from any widget: a platform
// shows the controls and calls the model; tests drive the model directly.
//
// Each model is opened from the machine's settings when constructed, follows
// its controls through the setters, and applies its result on ok() or
// cancel(). The commands (session/commands.h) open them through
// the host's runDialog, which returns 1 for OK and 0 for cancel after calling
// ok() or cancel() itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boards/board_table.h"
#include "host/platform.h"
#include "session/session.h"

namespace vexo {

struct Session;

constexpr int dialogClock = 101;
constexpr int dialogTape = 102;
constexpr int dialogAbout = 104;
constexpr int dialogVolume = 105;
constexpr int dialogOptionCards = 106;

// Dialog 101 "Z80CPU Clock Setting": the clock in whole MHz.
class ClockDialogModel : public DialogModel {
    Session& session;  // whose machine and settings the dialog changes

public:
    static constexpr int spinLower = 0, spinUpper = 100;
    static constexpr int editLimit = 9;  // characters read from the edit field
    static constexpr const char* title = "Z80CPU Clock Setting";
    static constexpr const char* prompt = "クロックを入力して下さい(1～100MHz)";

    // Opens with cpuClockKhz / 1000 in the edit field.
    explicit ClockDialogModel(Session& owner);
    int dialogId() const override { return dialogClock; }

    const std::string& editText() const { return text; }
    void setEditText(const std::string& t) { text = t; }
    // OK: cpuClockKhz from the edit field, within 1000..100000 kHz and the host's top speed.
    void ok() override;
    // Cancel: nothing changes.
    void cancel() override {}

    // The clock (kHz) an edit text gives with a measured top speed of maxClockCount T-states per 10 ms.
    static int32_t clockFor(const std::string& text, uint64_t maxClockCount);
    // Decimal conversion as atol does it on the first editLimit characters.
    static long parseNumber(const std::string& text);

private:
    std::string text;
};

// Dialog 102 "Vexo-Trun Tape Control": cassette pitch and threshold.
class TapeDialogModel : public DialogModel {
    Session& session;  // whose machine and settings the dialog changes

public:
    static constexpr int pitchMin = 10, pitchMax = 110, pitchDefault = 60;
    static constexpr int thresholdMin = 20, thresholdMax = 240, thresholdDefault = 138;
    static constexpr const char* title = "Vexo-Trun Tape Control";

    // Opens with tapePitch and tapeThreshold.
    explicit TapeDialogModel(Session& owner);
    int dialogId() const override { return dialogTape; }

    int pitch() const { return pitchPosition; }
    int threshold() const { return thresholdPosition; }
    // A trackbar moved; positions are kept within the trackbar's range.
    void setPitch(int position);
    void setThreshold(int position);
    // The value fields ("%ld").
    std::string pitchText() const { return std::to_string(pitchPosition); }
    std::string thresholdText() const { return std::to_string(thresholdPosition); }
    // "DEFAULT": positions 60 and 138; the settings change only with OK.
    void restoreDefaults();
    // OK: the positions become tapePitch and tapeThreshold.
    void ok() override;
    // CANCEL: nothing changes.
    void cancel() override {}

    // What is on the tape, one line a file (as --decode-tape lists it), or why there is no list.
    std::vector<std::string> contents;

private:
    int pitchPosition = pitchDefault;
    int thresholdPosition = thresholdDefault;
};

// Dialog 104 "Version Infomation". Only OK ends it (Esc and the close box do not).
class AboutDialogModel : public DialogModel {
public:
    static constexpr const char* title = "Version Infomation";
    static constexpr const char* productLines = "SHARP MZ-80B/80B2/2000/2200 Emulator\nVexo-Trun";
    static constexpr const char* productName = "Vexo-Trun";
    static constexpr const char* versionText = "pre Beta Version 0.460";
    int dialogId() const override { return dialogAbout; }
    bool closesOnCancel() const { return false; }
    void ok() override {}
    void cancel() override {}
};

// Dialog 105 "Vexo-Trun Sound Volume": heard at once while the slider moves.
class VolumeDialogModel : public DialogModel {
    Session& session;  // whose machine and settings the dialog changes

public:
    static constexpr int volumeMin = 0, volumeMax = 32;
    static constexpr const char* title = "Vexo-Trun Sound Volume";

    // Opens with the volume setting, remembering it for CANCEL.
    explicit VolumeDialogModel(Session& owner);
    int dialogId() const override { return dialogVolume; }

    int position() const { return sliderPosition; }
    // The slider moved: the setting follows and is applied to the sound at once.
    void setPosition(int position);
    // OK: the setting = the slider position.
    void ok() override;
    // CANCEL: the setting returns to its saved copy and is applied.
    void cancel() override;

private:
    int saved = 0;
    int sliderPosition = 0;
};

// One board slot as the option-card dialog shows it.
struct BoardListing {
    bool present = false;
    std::string libraryName, boardName, comment, portAddress, copyright, url, mail;
    uint32_t serviceFlags = 0;
};
// The 16 slots of a board rack.
std::vector<BoardListing> boardListings(const BoardRack& rack);

// Dialog 106 "Vexo-Trun Option Cards": the boards of the 16 slots.
class OptionCardDialogModel : public DialogModel {
public:
    static constexpr const char* title = "Vexo-Trun Option Cards";
    static constexpr int slotCount = 16;

    struct Entry {
        std::string label;  // "%02d/%02d": slot + 1 and 16
        int slot = 0;
    };
    // What the fields show for one board.
    struct BoardView {
        std::string libraryName, boardName, comment, portAddress, copyright, url, mail;
        std::array<bool, 32> useFlags{};
        bool useInterrupt = false;
        bool customSettingEnabled = false;
    };

    // Lists the present boards of slots (16 entries; missing ones count as absent).
    explicit OptionCardDialogModel(std::vector<BoardListing> slots);
    // Lists the rack's boards; "Custom Setting" opens their own dialogs.
    explicit OptionCardDialogModel(BoardRack& rack);
    int dialogId() const override { return dialogOptionCards; }

    const std::vector<Entry>& entries() const { return list; }
    // Index of the selected entry, -1 with none.
    int selection() const { return selected; }
    // A new selection in the list; out-of-range indexes select nothing.
    void select(int index);
    // The fields of the selected board (all blank with none).
    const BoardView& view() const { return shown; }
    // "Custom Setting": the selected board's own dialog, when it offers one.
    // Returns true when it was opened.
    bool customSetting();
    void ok() override {}
    void cancel() override {}

    static BoardView viewOf(const BoardListing& board);

    // Opens a board's own dialog (tests replace it; listings alone open none).
    // The board's dialog gets no parent window: the toolkit's window is not a handle a board could use.
    std::function<void(int slot)> openSettings = [](int) {};

private:
    std::vector<BoardListing> boards;
    std::vector<Entry> list;
    int selected = -1;
    BoardView shown;
};

}  // namespace vexo
