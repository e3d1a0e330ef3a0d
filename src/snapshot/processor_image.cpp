#include "snapshot/processor_image.h"

#include "base/byte_order.h"
#include "cpu/default_processor.h"

namespace vexo {

std::array<uint8_t, processorImageSize> processorImage() {
    namespace at = processor_image;
    std::array<uint8_t, processorImageSize> image{};  // host values stay 0
    uint8_t* p = image.data();
    const uint8_t main[8] = {cpu.A, cpu.B, cpu.C, cpu.D, cpu.E, cpu.F, cpu.H, cpu.L};
    const uint8_t alt[8] = {cpu.altA, cpu.altB, cpu.altC, cpu.altD, cpu.altE, cpu.altF, cpu.altH, cpu.altL};
    for (int i = 0; i < 8; ++i) {
        p[at::registers + i] = main[i];
        p[at::alternates + i] = alt[i];
    }
    const uint16_t words[4] = {cpu.IX, cpu.IY, cpu.SP, cpu.PC};
    for (int i = 0; i < 4; ++i) writeLe(p + at::indexIX + 2 * i, words[i], 2);
    const uint8_t control[5] = {cpu.R, cpu.I, cpu.iff1, cpu.iff2, cpu.interruptMode};
    for (int i = 0; i < 5; ++i) p[at::refresh + i] = control[i];
    writeLe(p + at::totalTStates, cpu.totalTStates.load(), 8);
    writeLe(p + at::tStateBudget, static_cast<uint64_t>(cpu.tStateBudget), 8);
    writeLe(p + at::tStatesPerTick, static_cast<uint32_t>(cpu.tStatesPerTick.load()), 4);
    writeLe(p + at::halted, cpu.halted.load(), 4);
    writeLe(p + at::waitingForTick, cpu.waitingForTick.load(), 4);
    writeLe(p + at::pendingRequests, cpu.pendingRequests.load(), 4);
    writeLe(p + at::dataBusByte, cpu.dataBusByte.load(), 4);
    writeLe(p + at::stopRequest, cpu.stopRequest.load(), 4);
    return image;
}

void loadProcessorImage(const uint8_t* p) {
    namespace at = processor_image;
    uint8_t* main[8] = {&cpu.A, &cpu.B, &cpu.C, &cpu.D, &cpu.E, &cpu.F, &cpu.H, &cpu.L};
    uint8_t* alt[8] = {&cpu.altA, &cpu.altB, &cpu.altC, &cpu.altD, &cpu.altE, &cpu.altF, &cpu.altH, &cpu.altL};
    for (int i = 0; i < 8; ++i) {
        *main[i] = p[at::registers + i];
        *alt[i] = p[at::alternates + i];
    }
    uint16_t* words[4] = {&cpu.IX, &cpu.IY, &cpu.SP, &cpu.PC};
    for (int i = 0; i < 4; ++i) *words[i] = readLe16(p + at::indexIX + 2 * i);
    uint8_t* control[5] = {&cpu.R, &cpu.I, &cpu.iff1, &cpu.iff2, &cpu.interruptMode};
    for (int i = 0; i < 5; ++i) *control[i] = p[at::refresh + i];
    // The three padding bytes belong to the register block but have no field.
    std::lock_guard<std::mutex> lock(cpu.requestMutex);
    cpu.pendingRequests.store(readLe32(p + at::pendingRequests));
    cpu.dataBusByte.store(readLe32(p + at::dataBusByte));
    cpu.stopRequest.store(readLe32(p + at::stopRequest));
    // A program that ended in HALT stays halted (every file carries the byte).
    cpu.halted.store(readLe32(p + at::halted) != 0 ? 1 : 0);
}

}  // namespace vexo
