#include "session/turbo.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "session/commands.h"
#include "session/subsystem_calls.h"

namespace vexo {

namespace {

std::atomic<uint8_t> sources{0};

// Ten times the host's measured top speed, or 0 while that is unknown (the
// measurement itself sets the clock then).
int unpacedClockKhz() {
    const MachineContext* m = machinePointer();
    if (m == nullptr) return 0;
    return static_cast<int>(std::min<uint64_t>(m->maxClockCount.load(), INT_MAX / 10));
}

}  // namespace

void setTurbo(TurboSource source, bool on) {
    const auto bit = static_cast<uint8_t>(source);
    const uint8_t before = on ? sources.fetch_or(bit) : sources.fetch_and(static_cast<uint8_t>(~bit));
    const uint8_t after = on ? (before | bit) : (before & ~bit);
    if ((before != 0) == (after != 0)) return;
    MachineContext* m = machinePointer();
    if (m == nullptr) return;
    if (after != 0) {
        if (const int khz = unpacedClockKhz(); khz > 0) setClock(machine().cpu, khz);
        soundVolumeChanged(0);
    } else {
        // The tape deck's boost may still want the processor unpaced.
        const int boost = unpacedClockKhz();
        setClock(machine().cpu, m->tapeBoost.load() != 0 && boost > 0 ? boost : m->cpuClockKhz.load());
        soundVolumeChanged(volumeSetting.load());
    }
}

bool turboActive() { return sources.load() != 0; }

bool turboLatched() { return (sources.load() & static_cast<uint8_t>(TurboSource::menu)) != 0; }

void keepTurboClock() {
    if (sources.load() == 0) return;
    if (const int khz = unpacedClockKhz(); khz > 0) setClock(machine().cpu, khz);
}

void forgetTurbo() { sources.store(0); }

}  // namespace vexo
