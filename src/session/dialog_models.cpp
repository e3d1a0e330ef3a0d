/*
 * Carries values between the dialogs' controls and the session. Constructors copy the current
 * settings into the model. The tape and volume setters clamp what the controls send, while the
 * clock's text is judged only on OK. Volume is the one setting applied before OK, so its cancel()
 * has to put the old value back. The option-card model works on a copy of the rack's listings made
 * at construction and reaches the live rack only through openSettings.
 */
#include "session/dialog_models.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "boards/board_dialog.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "session/session.h"
#include "sound/sound.h"

namespace vexo {

// ---- clock ----

ClockDialogModel::ClockDialogModel(Session& owner)
    : session(owner), text(std::to_string(session.machine.cpuClockKhz.load() / 1000)) {}

long ClockDialogModel::parseNumber(const std::string& full) {
    // Nine digits give at most 999999999, which fits a 32-bit long, so the sum below cannot
    // overflow.
    const std::string t = full.substr(0, editLimit);
    size_t i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    bool negative = false;
    // Either sign is consumed, but only '-' negates. Text without digits ends as 0.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long value = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) value = value * 10 + (t[i++] - '0');
    return negative ? -value : value;
}

int32_t ClockDialogModel::clockFor(const std::string& text, uint64_t maxClockCount) {
    // Clamping comes before the multiplication: "" and "-5" give 1 MHz, "250" gives 100 MHz.
    const long mhz = std::clamp(parseNumber(text), 1L, 100L);
    int64_t khz = mhz * 1000;
    // A clock of n kHz needs n * 10 T-states in 10 ms. With maxClockCount 65000, "8" needs 80000
    // and is lowered to 6500 kHz, so the result need not be whole MHz.
    if (static_cast<uint64_t>(khz) * 10 > maxClockCount)
        khz = std::min<uint64_t>(maxClockCount / 10, MachineContext::maxClockKhz);
    // A host measured below 1 MHz (or not measured yet) still gets the lowest clock the menu offers.
    if (khz < MachineContext::minClockKhz) khz = MachineContext::minClockKhz;
    return static_cast<int32_t>(khz);
}

void ClockDialogModel::ok() { session.machine.cpuClockKhz.store(clockFor(text, session.machine.maxClockCount.load())); }

// ---- tape ----

TapeDialogModel::TapeDialogModel(Session& owner) : session(owner) {
    // Going through the setters brings a stored value outside the trackbar's range to its nearest
    // end.
    setPitch(static_cast<int>(session.machine.tapePitch.load()));
    setThreshold(static_cast<int>(session.machine.tapeThreshold.load()));
    const TapeDeckStatus deck = tapeDeckStatus(session.machine);
    if (!deck.inserted) {
        contents = {"No tape in the deck."};
    } else if (deck.contents.empty()) {
        contents = {deck.name.empty() ? "A tape of samples: no list of its files."
                                      : deck.name + ": no list of its files."};
    } else {
        contents = deck.contents;
    }
}

void TapeDialogModel::setPitch(int position) { pitchPosition = std::clamp(position, pitchMin, pitchMax); }

void TapeDialogModel::setThreshold(int position) {
    thresholdPosition = std::clamp(position, thresholdMin, thresholdMax);
}

void TapeDialogModel::restoreDefaults() {
    pitchPosition = pitchDefault;
    thresholdPosition = thresholdDefault;
}

void TapeDialogModel::ok() {
    // The clamped positions are never negative, so the unsigned conversion keeps their value.
    session.machine.tapePitch.store(static_cast<uint32_t>(pitchPosition));
    session.machine.tapeThreshold.store(static_cast<uint32_t>(thresholdPosition));
}

// ---- volume ----

VolumeDialogModel::VolumeDialogModel(Session& owner) : session(owner), saved(session.volumeSetting.load()) {
    // Only the slider is clamped; saved keeps the setting exactly as found, for cancel().
    sliderPosition = std::clamp(saved, volumeMin, volumeMax);
}

void VolumeDialogModel::setPosition(int position) {
    sliderPosition = std::clamp(position, volumeMin, volumeMax);
    session.volumeSetting.store(sliderPosition);
    soundSetVolume(session.machine, sliderPosition);
}

// After a move this stores the same value again; without one it stores the clamped opening
// position.
void VolumeDialogModel::ok() { session.volumeSetting.store(sliderPosition); }

void VolumeDialogModel::cancel() {
    session.volumeSetting.store(saved);
    soundSetVolume(session.machine, saved);
}

// ---- option cards ----

std::vector<BoardListing> boardListings(const BoardRack& rack) {
    // Sized for every slot at once, so the index is the slot number and an empty slot stays
    // absent.
    std::vector<BoardListing> slots(boardSlotCount);
    for (int s = 0; s < boardSlotCount; ++s) {
        const std::optional<BoardDialogPage> page = boardDialogPage(rack, s);
        if (!page) continue;
        BoardListing& b = slots[s];
        b.present = true;
        b.libraryName = page->dllName;
        b.boardName = page->boardName;
        b.comment = page->comment;
        b.portAddress = page->portAddress;
        b.copyright = page->copyright;
        b.url = page->url;
        b.mail = page->mail;
        // Flag i becomes bit i: flags 0 and 31 alone give 0x80000001.
        for (int i = 0; i < 32; ++i)
            if (page->flags[i]) b.serviceFlags |= 1u << i;
    }
    return slots;
}

OptionCardDialogModel::OptionCardDialogModel(BoardRack& rack) : OptionCardDialogModel(boardListings(rack)) {
    // The lambda keeps a reference, so the rack must outlive this model.
    openSettings = [&rack](int slot) { showBoardDialog(rack, slot, nullptr); };
}

OptionCardDialogModel::OptionCardDialogModel(std::vector<BoardListing> slots) : boards(std::move(slots)) {
    // Makes every index below slotCount valid, whatever length the caller passed.
    boards.resize(slotCount);
    for (int s = 0; s < slotCount; ++s) {
        if (!boards[s].present) continue;
        char label[16];
        std::snprintf(label, sizeof label, "%02d/%02d", s + 1, slotCount);
        // List positions skip empty slots: boards in slots 0 and 4 become entries 0 and 1,
        // labelled "01/16" and "05/16". Entry::slot leads back to the board.
        list.push_back({label, s});
    }
    if (!list.empty()) select(0);
}

void OptionCardDialogModel::select(int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        // Selection and view are cleared together, so no fields of an earlier board remain.
        selected = -1;
        shown = BoardView{};
        return;
    }
    selected = index;
    shown = viewOf(boards[list[index].slot]);
}

bool OptionCardDialogModel::customSetting() {
    if (selected < 0) return false;
    const int slot = list[selected].slot;
    const BoardListing& b = boards[slot];
    // Bit 31 marks a board with its own dialog, the same test that sets customSettingEnabled in
    // viewOf.
    if (!b.present || (b.serviceFlags & 0x80000000u) == 0) return false;
    if (openSettings) openSettings(slot);
    return true;
}

OptionCardDialogModel::BoardView OptionCardDialogModel::viewOf(const BoardListing& board) {
    BoardView v;
    v.libraryName = board.libraryName;
    v.boardName = board.boardName;
    v.comment = board.comment;
    v.copyright = board.copyright;
    v.url = board.url;
    v.mail = board.mail;
    v.portAddress = board.portAddress;
    for (int i = 0; i < 32; ++i) v.useFlags[i] = (board.serviceFlags >> i) & 1;
    // Bit 0 also appears as useFlags[0].
    v.useInterrupt = board.serviceFlags & 1;
    v.customSettingEnabled = (board.serviceFlags & 0x80000000u) != 0;
    return v;
}

}  // namespace vexo
