// The 2352-byte image of the processor record stored in snapshots.
//
// Page, port and dispatch tables, the semaphore and the reserved word at
// 2320 hold host values that mean nothing outside the running process; they
// are written as 0 and never read back. The word at 2304, reserved up to
// version 1.1, holds the processor's hidden state from version 1.2 on.
#pragma once

#include <array>
#include <cstdint>

namespace vexo {

struct MachineContext;

constexpr int processorImageSize = 2352;

// Offsets of the image's fields.
namespace processor_image {
constexpr int registers = 2240;       // A B C D E F H L
constexpr int alternates = 2248;      // A' B' C' D' E' F' H' L'
constexpr int indexIX = 2256;         // IX, IY, SP, PC: 2 bytes each
constexpr int refresh = 2264;         // R, I, iff1, iff2, interruptMode
constexpr int padding = 2269;         // 3 bytes
constexpr int totalTStates = 2272;    // u64
constexpr int tStateBudget = 2280;    // i64
constexpr int tStatesPerTick = 2288;  // i32
constexpr int halted = 2292;
constexpr int waitingForTick = 2296;
// Version 1.2 on; a reserved host value before. WZ (2 bytes), Q, eiDelay.
constexpr int hiddenState = 2304;
constexpr int pendingRequests = 2308;
constexpr int dataBusByte = 2312;
constexpr int stopRequest = 2316;
}  // namespace processor_image

// The image of the live processor record.
std::array<uint8_t, processorImageSize> processorImage(MachineContext& m);

// Restores what a snapshot brings back: the register block (bytes 2240-2271),
// halted (2292, any nonzero value = halted), the hidden state (2304-2307) of
// a version 1.2 image, and pendingRequests, dataBusByte and stopRequest
// (2308-2319). Older images hold none: WZ, Q and the EI delay start at 0, as
// after power-on. The T-state count and the pacing values stay as they are.
void loadProcessorImage(MachineContext& m, const uint8_t* image, int version);

}  // namespace vexo
