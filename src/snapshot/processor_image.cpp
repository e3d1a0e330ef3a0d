#include "snapshot/processor_image.h"

#include "base/byte_order.h"
#include "machine/machine_context.h"

namespace vexo {

std::array<uint8_t, processorImageSize> processorImage(MachineContext& m) {
    namespace at = processor_image;
    std::array<uint8_t, processorImageSize> image{};  // host values stay 0
    uint8_t* p = image.data();
    const uint8_t main[8] = {m.cpu.A, m.cpu.B, m.cpu.C, m.cpu.D, m.cpu.E, m.cpu.F, m.cpu.H, m.cpu.L};
    const uint8_t alt[8] = {m.cpu.altA, m.cpu.altB, m.cpu.altC, m.cpu.altD,
                            m.cpu.altE, m.cpu.altF, m.cpu.altH, m.cpu.altL};
    for (int i = 0; i < 8; ++i) {
        p[at::registers + i] = main[i];
        p[at::alternates + i] = alt[i];
    }
    const uint16_t words[4] = {m.cpu.IX, m.cpu.IY, m.cpu.SP, m.cpu.PC};
    for (int i = 0; i < 4; ++i) writeLe(p + at::indexIX + 2 * i, words[i], 2);
    const uint8_t control[5] = {m.cpu.R, m.cpu.I, m.cpu.iff1, m.cpu.iff2, m.cpu.interruptMode};
    for (int i = 0; i < 5; ++i) p[at::refresh + i] = control[i];
    writeLe(p + at::totalTStates, m.cpu.totalTStates.load(), 8);
    writeLe(p + at::tStateBudget, static_cast<uint64_t>(m.cpu.tStateBudget), 8);
    writeLe(p + at::tStatesPerTick, static_cast<uint32_t>(m.cpu.tStatesPerTick.load()), 4);
    writeLe(p + at::halted, m.cpu.halted.load(), 4);
    writeLe(p + at::waitingForTick, m.cpu.waitingForTick.load(), 4);
    writeLe(p + at::pendingRequests, m.cpu.pendingRequests.load(), 4);
    writeLe(p + at::dataBusByte, m.cpu.dataBusByte.load(), 4);
    writeLe(p + at::stopRequest, m.cpu.stopRequest.load(), 4);
    return image;
}

void loadProcessorImage(MachineContext& m, const uint8_t* p) {
    namespace at = processor_image;
    uint8_t* main[8] = {&m.cpu.A, &m.cpu.B, &m.cpu.C, &m.cpu.D, &m.cpu.E, &m.cpu.F, &m.cpu.H, &m.cpu.L};
    uint8_t* alt[8] = {&m.cpu.altA, &m.cpu.altB, &m.cpu.altC, &m.cpu.altD,
                       &m.cpu.altE, &m.cpu.altF, &m.cpu.altH, &m.cpu.altL};
    for (int i = 0; i < 8; ++i) {
        *main[i] = p[at::registers + i];
        *alt[i] = p[at::alternates + i];
    }
    uint16_t* words[4] = {&m.cpu.IX, &m.cpu.IY, &m.cpu.SP, &m.cpu.PC};
    for (int i = 0; i < 4; ++i) *words[i] = readLe16(p + at::indexIX + 2 * i);
    uint8_t* control[5] = {&m.cpu.R, &m.cpu.I, &m.cpu.iff1, &m.cpu.iff2, &m.cpu.interruptMode};
    for (int i = 0; i < 5; ++i) *control[i] = p[at::refresh + i];
    // The three padding bytes belong to the register block but have no field.
    std::lock_guard<std::mutex> lock(m.cpu.requestMutex);
    m.cpu.pendingRequests.store(readLe32(p + at::pendingRequests));
    m.cpu.dataBusByte.store(readLe32(p + at::dataBusByte));
    m.cpu.stopRequest.store(readLe32(p + at::stopRequest));
    // A program that ended in HALT stays halted (every file carries the byte).
    m.cpu.halted.store(readLe32(p + at::halted) != 0 ? 1 : 0);
}

}  // namespace vexo
