/*
 * Turbo is a set of source bits in session.turboSources, and clock and sound change only when that
 * set turns from empty to non-empty or back. While any bit is set, keepTurboClock reapplies the
 * unpaced clock, because other code may set the clock meanwhile.
 */
#include "session/turbo.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/session.h"
#include "sound/sound.h"

namespace vexo {

namespace {

// Ten times the host's measured top speed, or 0 while that is unknown (the
// measurement itself sets the clock then).
int unpacedClockKhz(Session& session) {
    const MachineContext* m = &session.machine;
    if (m == nullptr) return 0;
    // The count is 64-bit, so it is capped before the narrowing to int.
    return static_cast<int>(std::min<uint64_t>(m->maxClockCount.load(), INT_MAX / 10));
}

}  // namespace

void setTurbo(Session& session, TurboSource source, bool on) {
    const auto bit = static_cast<uint8_t>(source);
    // The atomic operation returns the old bits, so each caller sees the exact transition it
    // caused even when threads switch sources together.
    const uint8_t before =
        on ? session.turboSources.fetch_or(bit) : session.turboSources.fetch_and(static_cast<uint8_t>(~bit));
    const uint8_t after = on ? (before | bit) : (before & ~bit);
    // With the menu bit set (1), pressing the key gives 3: both are non-zero, so nothing is
    // applied again.
    if ((before != 0) == (after != 0)) return;
    MachineContext* m = &session.machine;
    if (m == nullptr) return;
    if (after != 0) {
        if (const int khz = unpacedClockKhz(session); khz > 0) setClock(session.machine.cpu, khz);
        soundSetVolume(session.machine, 0);
    } else {
        // The tape deck's boost may still want the processor unpaced.
        const int boost = unpacedClockKhz(session);
        setClock(session.machine.cpu, m->tapeBoost.load() != 0 && boost > 0 ? boost : m->cpuClockKhz.load());
        soundSetVolume(session.machine, session.volumeSetting.load());
    }
}

bool turboActive(Session& session) { return session.turboSources.load() != 0; }

bool turboLatched(Session& session) {
    return (session.turboSources.load() & static_cast<uint8_t>(TurboSource::menu)) != 0;
}

void keepTurboClock(Session& session) {
    if (session.turboSources.load() == 0) return;
    if (const int khz = unpacedClockKhz(session); khz > 0) setClock(session.machine.cpu, khz);
}

// Clears the bits without the transition work, so the caller keeps whatever clock and volume are
// set.
void forgetTurbo(Session& session) { session.turboSources.store(0); }

}  // namespace vexo
