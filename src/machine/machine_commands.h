// Holding the processor while a command changes memory and the port map
// under it. The fixed waits go through platform().sleepMs.
#pragma once

namespace vexo {

constexpr int commandReset = 40005;
constexpr int commandIplSwitch = 40008;
constexpr int commandModeMz80b = 40010;
constexpr int commandModeMz2000 = 40011;

// Window titles of the two modes (four spaces before "<<").
inline constexpr const char* titleMz2000 = "Vexo-Trun    <<MZ-2000 Mode>>";
inline constexpr const char* titleMz80b = "Vexo-Trun    <<MZ-80B Mode>>";

// Holds the processor: raises processorHeld, waits the fixed 100 ms, then
// until the processor thread is parked at its tick wait (at most a second),
// so the caller may change memory and the port map under it.
void holdProcessor();
// The second half of holdProcessor, for callers that already hold it.
void waitForProcessorParked();

}  // namespace vexo
