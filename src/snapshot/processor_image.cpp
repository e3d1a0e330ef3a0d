#include "snapshot/processor_image.h"

#include <mutex>

#include "base/snapshot_visitor.h"
#include "formats/snapshot_layout.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// The processor image, the one field list for saving and loading. Bytes
// before the register block (page and port tables) and between the fields
// are host values or unused: written as 0, not read.
void visitProcessorRecord(SnapshotVisitor& v, Z80State& cpu, bool hiddenState) {
    namespace at = processor_image;
    v.at(at::registers);
    for (uint8_t* r : {&cpu.A, &cpu.B, &cpu.C, &cpu.D, &cpu.E, &cpu.F, &cpu.H, &cpu.L}) v.u8(*r);
    v.at(at::alternates);
    for (uint8_t* r : {&cpu.altA, &cpu.altB, &cpu.altC, &cpu.altD, &cpu.altE, &cpu.altF, &cpu.altH, &cpu.altL})
        v.u8(*r);
    v.at(at::indexIX);
    for (uint16_t* r : {&cpu.IX, &cpu.IY, &cpu.SP, &cpu.PC}) v.u16(*r);
    v.at(at::refresh);
    for (uint8_t* r : {&cpu.R, &cpu.I, &cpu.iff1, &cpu.iff2, &cpu.interruptMode}) v.u8(*r);
    // The three padding bytes belong to the register block but have no field.
    v.at(at::padding).skip(3);

    // The T-state count and the pacing values stay as the running program has them.
    v.at(at::totalTStates).writeOnlyU64(cpu.totalTStates.load());
    v.at(at::tStateBudget).writeOnlyI64(cpu.tStateBudget);
    v.at(at::tStatesPerTick).writeOnlyI32(cpu.tStatesPerTick.load());

    // The requests are restored together, under the lock that orders them
    // against the threads that make them.
    std::unique_lock<std::mutex> lock(cpu.requestMutex, std::defer_lock);
    if (v.isLoading()) lock.lock();
    // A program that ended in HALT stays halted (every file carries the word);
    // any nonzero value means halted.
    uint32_t halted = cpu.halted.load();
    v.at(at::halted).u32(halted);
    if (v.isLoading()) cpu.halted.store(halted != 0 ? 1 : 0);
    v.at(at::waitingForTick).writeOnlyU32(cpu.waitingForTick.load());
    if (hiddenState) {
        v.at(at::hiddenState).u16(cpu.WZ);
        v.u8(cpu.Q);
        v.u8(cpu.eiDelay);
    } else {
        cpu.WZ = 0;
        cpu.Q = cpu.eiDelay = 0;
    }
    v.at(at::pendingRequests).u32(cpu.pendingRequests);
    v.at(at::dataBusByte).u32(cpu.dataBusByte);
    v.at(at::stopRequest).u32(cpu.stopRequest);
    v.at(processorImageSize);
}

}  // namespace

std::array<uint8_t, processorImageSize> processorImage(MachineContext& m) {
    std::array<uint8_t, processorImageSize> image{};
    SnapshotVisitor v = SnapshotVisitor::saving(image);
    visitProcessorRecord(v, m.cpu, true);
    return image;
}

void loadProcessorImage(MachineContext& m, const uint8_t* image, int version) {
    SnapshotVisitor v = SnapshotVisitor::loading({image, processorImageSize});
    visitProcessorRecord(v, m.cpu, version >= snapshotVersion12);
}

}  // namespace vexo
