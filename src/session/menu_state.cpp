/*
 * Works out the check marks and title from the machine's state and passes the host only the
 * differences from the record in session.shownMenu. A refresh compares and updates that record
 * under its lock, then calls the host; forgetting empties the record, so everything counts as
 * changed next time.
 */
#include "session/menu_state.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/platform.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/session.h"

namespace vexo {

namespace {

// Every check mark of the menu as the state asks for it.
std::vector<std::pair<int, bool>> wantedMarks(Session& session, const MachineContext& m) {
    // Each value is loaded once, so the marks of a pair cannot contradict each other if the state
    // changes meanwhile.
    const bool mz80b = m.machineMode.load() != modeMz2000;
    const bool colour = m.colourMonitor.load() != 0;
    const uint8_t sound = m.soundMode.load();
    const uint8_t keys = m.keyOptions.load();
    std::vector<std::pair<int, bool>> marks = {
        {commandMz80b, mz80b},
        {commandMz2000, !mz80b},
        {commandColourDisplay, colour},
        {commandGreenDisplay, !colour},
        {commandSoundOff, sound == 0},
        {commandMusicMode, sound == 1},
        {commandPwmMode, sound == 2},
        {commandDelayPlay, m.delayPlay.load() == 1},
        {commandPhysical, m.physicalView.load() == 1},
        {commandKeyCursor2468, (keys & 1) != 0},
        {commandKeyCursor00135, (keys & 2) != 0},
        {commandKeyTenKey0, (keys & 4) != 0},
    };
    const int echo = session.echoLevel.load();
    // One mark for each level from 0 to 6; a level outside that range leaves them all unchecked.
    for (int level = 0; level <= 6; ++level) marks.emplace_back(commandAt(commandEchoOff, level), level == echo);
    return marks;
}

}  // namespace

void refreshMenuState(Session& session) {
    const MachineContext* m = &session.machine;
    if (m == nullptr) return;
    std::string title = m->machineMode.load() != modeMz2000 ? titleMz80b : titleMz2000;
    // The medium in use follows the mode: "...<<MZ-2000 Mode>>  -  game.mzt".
    const std::string medium(m->currentFile, strnlen(m->currentFile, currentFileSize));
    // Without a slash, npos + 1 wraps to 0 and the whole name is used. "a/b.mzt" adds "b.mzt"; a
    // path ending in a slash adds nothing.
    if (const std::size_t slash = medium.find_last_of('/'); !medium.empty() && slash + 1 < medium.size())
        title += mediumSeparator + medium.substr(slash == std::string::npos ? 0 : slash + 1);
    std::vector<std::pair<int, bool>> changed;
    bool titleChanged = false;
    {
        ShownMenuState& s = session.shownMenu;
        std::lock_guard guard(s.lock);
        for (const auto& [command, checked] : wantedMarks(session, *m)) {
            // try_emplace leaves an existing entry as it was, so the old value can still be
            // compared. A new entry is sent even when unchecked.
            const auto [at, added] = s.marks.try_emplace(command, checked);
            if (added || at->second != checked) changed.emplace_back(command, checked);
            at->second = checked;
        }
        // After a reset the stored title is empty of any value and differs from every string.
        titleChanged = s.title != title;
        s.title = title;
    }
    // The platform is called outside the lock: a host may run other UI work meanwhile.
    Platform& p = session.host();
    if (titleChanged) p.setWindowTitle(title);
    for (const auto& [command, checked] : changed) p.setMenuChecked(static_cast<Command>(command), checked);
}

void forgetMenuState(Session& session) {
    ShownMenuState& s = session.shownMenu;
    std::lock_guard guard(s.lock);
    s.marks.clear();
    s.title.reset();
}

}  // namespace vexo
