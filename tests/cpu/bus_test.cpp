/*
 * Checks how the processor's bus routes byte, word and port accesses between memory pages and
 * handlers. Each test starts from the fixture's sixteen 4 KB pages over one RAM block, remaps a
 * page or installs port handlers, then makes accesses directly or through stepped instructions.
 * The handlers log their calls in file-level vectors, which the tests compare with the RAM
 * contents and returned values. Those logs outlive a single test, so SetUp empties them.
 */
#include "cpu_fixture.h"

namespace vexo::test {
namespace {

std::vector<uint16_t> readCalls;
std::vector<std::pair<uint16_t, uint8_t>> writeCalls;
std::vector<uint8_t> portCalls;

uint8_t handlerRead(void*, uint16_t a) {
    readCalls.push_back(a);
    // The page number goes in the low digit, so a result shows which page was asked: address 1010h
    // gives A0h | 1 = A1h.
    return static_cast<uint8_t>(0xA0 | (a >> 12));
}
void handlerWrite(void*, uint16_t a, uint8_t v) { writeCalls.emplace_back(a, v); }
uint8_t portRead(void*, uint8_t p) {
    portCalls.push_back(p);
    return 0x5A;
}
// Reads and writes share one log, and the value written is not kept.
void portWrite(void*, uint8_t p, uint8_t) { portCalls.push_back(p); }

class BusTest : public CpuFixture {
protected:
    void SetUp() override {
        CpuFixture::SetUp();
        readCalls.clear();
        writeCalls.clear();
        portCalls.clear();
    }
};

TEST_F(BusTest, FlatMemoryOnlyWhileAllPagesAreOneBlockWithoutHandlers) {
    static uint8_t other[4096];
    struct Case {
        const char* name;
        int page;
        uint8_t* memory;
        PageReadHandler read;
        PageWriteHandler write;
        bool flat;
    };
    const Case cases[] = {
        {"the same RAM again", 7, ram + 7 * 4096, nullptr, nullptr, true},
        {"a read handler", 7, ram + 7 * 4096, handlerRead, nullptr, false},
        {"a write handler", 15, ram + 15 * 4096, nullptr, handlerWrite, false},
        {"no memory", 0, nullptr, nullptr, nullptr, false},
        {"a block elsewhere", 3, other, nullptr, nullptr, false},
        {"pages swapped in order", 1, ram + 2 * 4096, nullptr, nullptr, false},
    };
    EXPECT_EQ(cpu.flatMemory, ram);
    // Each case changes a single page of the flat layout, so that page must be put back before the
    // next case runs.
    for (const Case& c : cases) {
        setMemoryPage(cpu, c.page, c.memory, c.read, c.write);
        EXPECT_EQ(cpu.flatMemory, c.flat ? ram : nullptr) << c.name;
        // Restoring the page restores the flat block.
        setMemoryPage(cpu, c.page, ram + c.page * 4096, nullptr, nullptr);
        EXPECT_EQ(cpu.flatMemory, ram) << c.name;
    }
}

TEST_F(BusTest, UnmappedPageReads255AndDropsWrites) {
    setMemoryPage(cpu, 5, nullptr, nullptr, nullptr);
    EXPECT_EQ(readByte(cpu, 0x5123), 0xFF);
    // The write returns its value even though no memory takes it.
    EXPECT_EQ(writeByte(cpu, 0x5123, 0x42), 0x42);
    EXPECT_EQ(readByte(cpu, 0x5123), 0xFF);
    // The page was detached from the block, so the RAM byte keeps the zero from SetUp.
    EXPECT_EQ(ram[0x5123], 0);
}

TEST_F(BusTest, ReadHandlerTakesPrecedenceOverMemory) {
    ram[0x1010] = 0x77;
    setMemoryPage(cpu, 1, ram + 0x1000, handlerRead, nullptr);
    EXPECT_EQ(readByte(cpu, 0x1010), 0xA1);
    ASSERT_EQ(readCalls.size(), 1u);
    EXPECT_EQ(readCalls[0], 0x1010);
    // Write-through page: memory for reads is bypassed, writes without a handler hit memory.
    writeByte(cpu, 0x1010, 0x33);
    EXPECT_EQ(ram[0x1010], 0x33);
}

TEST_F(BusTest, WriteHandlerTakesPrecedenceOverMemory) {
    setMemoryPage(cpu, 2, ram + 0x2000, nullptr, handlerWrite);
    writeByte(cpu, 0x2345, 0x99);
    EXPECT_EQ(ram[0x2345], 0);
    ASSERT_EQ(writeCalls.size(), 1u);
    EXPECT_EQ(writeCalls[0], std::make_pair(uint16_t{0x2345}, uint8_t{0x99}));
    EXPECT_EQ(readByte(cpu, 0x2345), 0);  // reads still come from the block
}

TEST_F(BusTest, WordsSpanPagesAndWrapAround) {
    // Page 1 has no memory here, so the high byte can come only from the handler: 1000h gives A1h.
    setMemoryPage(cpu, 1, nullptr, handlerRead, nullptr);
    ram[0x0FFF] = 0x34;
    EXPECT_EQ(readWord(cpu, 0x0FFF), 0xA134);  // low from page 0 memory, high from page 1 handler

    ram[0xFFFF] = 0x12;
    ram[0x0000] = 0x56;
    // The high byte's address wraps from FFFFh to 0000h, giving 12h low and 56h high.
    EXPECT_EQ(readWord(cpu, 0xFFFF), 0x5612);
    writeWord(cpu, 0xFFFF, 0xBEEF);
    EXPECT_EQ(ram[0xFFFF], 0xEF);
    EXPECT_EQ(ram[0x0000], 0xBE);

    setMemoryPage(cpu, 15, nullptr, nullptr, handlerWrite);
    setMemoryPage(cpu, 0, nullptr, nullptr, handlerWrite);
    writeWord(cpu, 0xFFFF, 0x1234);
    ASSERT_EQ(writeCalls.size(), 2u);
    EXPECT_EQ(writeCalls[0].first, 0xFFFF);  // low byte first
    EXPECT_EQ(writeCalls[1].first, 0x0000);
}

TEST_F(BusTest, PortHandlersSeeOnlyThe8BitPortNumber) {
    setPortHandlers(cpu, 0x110, portRead, portWrite);  // low 8 bits used
    EXPECT_EQ(portIn(cpu, 0x3410), 0x5A);
    EXPECT_EQ(portIn(cpu, 0x11), 0xFF);  // no handler
    portOut(cpu, 0x11, 1);               // nothing happens
    // One entry only: both accesses to port 11h reached no handler.
    EXPECT_EQ(portCalls, (std::vector<uint8_t>{0x10}));
    portCalls.clear();

    cpu.A = 0x12;
    load(0x100, {0xDB, 0x10,        // IN A,(10h)
                 0x01, 0x10, 0x34,  // LD BC,3410h
                 0xED, 0x40,        // IN B,(C)
                 0xED, 0xB3});      // OTIR with B = 5A, HL = 0
    step(cpu);
    EXPECT_EQ(cpu.A, 0x5A);
    // These two steps run LD BC and IN B,(C); the second replaces the 34h in B with the handler's
    // 5Ah.
    step(cpu);
    step(cpu);
    EXPECT_EQ(cpu.B, 0x5A);
    ASSERT_EQ(portCalls.size(), 2u);
    EXPECT_EQ(portCalls[0], 0x10);
    EXPECT_EQ(portCalls[1], 0x10);
    portCalls.clear();
    // Shortens OTIR to two repetitions, one per step, instead of the 90 that 5Ah would give.
    cpu.B = 2;
    step(cpu);
    step(cpu);
    EXPECT_EQ(portCalls, (std::vector<uint8_t>{0x10, 0x10}));
}

}  // namespace
}  // namespace vexo::test
