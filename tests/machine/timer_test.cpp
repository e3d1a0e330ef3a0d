// The 8253 interval timer on ports E4-E7.
#include "machine/interval_timer.h"
#include "machine/machine_context.h"
#include "machine_fixture.h"

namespace vexo::test {
namespace {

// Sets the machine's T-state count by hand instead of running code, so every counter value can be
// worked out exactly.
class TimerTest : public MachineFixture {
protected:
    void at(uint64_t tStates) { m.cpu.totalTStates.store(tStates); }
    // The first read of a port gives the low byte and the next one the high byte, so reads must
    // come in pairs. The low byte has a statement of its own because the operands of | have no
    // fixed order.
    uint16_t readCounter(uint8_t port) {
        const uint8_t low = portIn(m.cpu, port);
        return static_cast<uint16_t>(low | portIn(m.cpu, port) << 8);
    }
    // Low byte first, as the timer expects; on port E4 that first byte also restarts the time
    // base.
    void writeCounter(uint8_t port, uint16_t value) {
        portOut(m.cpu, port, static_cast<uint8_t>(value));
        portOut(m.cpu, port, static_cast<uint8_t>(value >> 8));
    }
};

TEST_F(TimerTest, ColdCountersReadOneThenZero) {
    at(123456);
    EXPECT_EQ(portIn(m.cpu, 0xE4), 1);
    EXPECT_EQ(portIn(m.cpu, 0xE4), 0);
    EXPECT_EQ(portIn(m.cpu, 0xE7), 0);
}

struct CascadeCase {
    // T-states since the time base, which the test sets at 1000.
    uint64_t elapsed;
    uint16_t counter0, counter1, counter2;
};

// Counter 0 falls by one every 125 T-states, counter 1 by one for each full cycle of counter 0,
// and counter 2 rises by one for each full cycle of counter 1.
TEST_F(TimerTest, CountersCascadeFromTheElapsedTStates) {
    at(1000);
    writeCounter(0xE5, 60);
    writeCounter(0xE6, 0);      // 0 counts as 65535
    writeCounter(0xE4, 32000);  // restarts the time base at 1000
    // For 4012500 T-states: 32100 ticks are one cycle of 32000 and 100 more, so counter 0 is 31900
    // and counter 1 is 59. For 121 seconds: 121 cycles are twice 60 and one more, so counter 2 is
    // 2 and counter 1 is 59.
    const CascadeCase cases[] = {
        {0, 32000, 60, 0},
        {124, 32000, 60, 0},
        {125, 31999, 60, 0},
        {4000000, 32000, 59, 0},  // one second at 4 MHz: one cycle of counter 0
        {4000000 + 125 * 100, 31900, 59, 0},
        {60ull * 4000000, 32000, 60, 1},  // counter 1 wraps, counter 2 counts up
        {121ull * 4000000, 32000, 59, 2},
    };
    for (const CascadeCase& c : cases) {
        at(1000 + c.elapsed);
        EXPECT_EQ(readCounter(0xE4), c.counter0) << c.elapsed;
        EXPECT_EQ(readCounter(0xE5), c.counter1) << c.elapsed;
        EXPECT_EQ(readCounter(0xE6), c.counter2) << c.elapsed;
    }
}

TEST_F(TimerTest, ReloadValuesOfZeroBecome65535) {
    writeCounter(0xE4, 0);
    EXPECT_EQ(m.intervalTimer.reload0, 65535);
    portOut(m.cpu, 0xE5, 0x00);  // low byte only
    // A low byte alone leaves the zero standing; it is replaced only when the counters are next
    // worked out, which a read of another counter also does.
    EXPECT_EQ(m.intervalTimer.reload1, 0);
    portIn(m.cpu, 0xE4);  // a recompute turns it into 65535
    EXPECT_EQ(m.intervalTimer.reload1, 65535);
    portOut(m.cpu, 0xE6, 0x34);
    EXPECT_EQ(m.intervalTimer.reload2, 0x34);  // the high byte is 0 until written
    portOut(m.cpu, 0xE6, 0x12);
    EXPECT_EQ(m.intervalTimer.reload2, 0x1234);
}

// Reading any counter's low byte takes a snapshot of all of them, and a high byte then comes from
// the latest snapshot.
TEST_F(TimerTest, LowByteReadLatchesAllCounters) {
    writeCounter(0xE4, 1000);
    at(125 * 10);
    EXPECT_EQ(portIn(m.cpu, 0xE4), (990 & 0xFF));
    at(125 * 500);
    EXPECT_EQ(portIn(m.cpu, 0xE5), 1);  // a new latch: counter 0 now 500
    // The high byte is 01, from 500 (1F4), and not 03, from the 990 (3DE) whose low byte was read
    // above.
    EXPECT_EQ(portIn(m.cpu, 0xE4), 500 >> 8);
}

TEST_F(TimerTest, CounterZeroLowByteRestartsTheTimeBaseAndReadToggles) {
    at(5000);
    portIn(m.cpu, 0xE5);  // read toggle 1 set
    portOut(m.cpu, 0xE4, 100);
    EXPECT_EQ(m.timerStartTStates, 5000u);
    EXPECT_EQ(m.intervalTimer.readToggle[1], 0);
    portOut(m.cpu, 0xE5, 7);  // counter 1's low byte restarts nothing
    EXPECT_EQ(m.timerStartTStates, 5000u);
}

// Fields are stored low byte first: reload0 lies at 16, reload2 at 32, and value2 at 40 comes
// before value0 at 44.
TEST_F(TimerTest, ImageIs48BytesInFileOrder) {
    m.intervalTimer.readToggle[1] = 1;
    m.intervalTimer.reload0 = 0x12345678;
    m.intervalTimer.reload2 = 65535;
    m.intervalTimer.value0 = 0xAABB;
    m.intervalTimer.value2 = 0x0102;
    const auto image = intervalTimerImage(m);
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(image[16], 0x78);
    EXPECT_EQ(image[19], 0x12);
    EXPECT_EQ(image[32], 0xFF);
    EXPECT_EQ(image[33], 0xFF);
    EXPECT_EQ(image[40], 0x02);
    EXPECT_EQ(image[44], 0xBB);
    EXPECT_EQ(image[45], 0xAA);
    // Puts the timer back to its initial state, so that the equal image below can only come from
    // the load.
    initIntervalTimer(m);
    loadIntervalTimerImage(m, image.data());
    EXPECT_EQ(intervalTimerImage(m), image);
}

}  // namespace
}  // namespace vexo::test
