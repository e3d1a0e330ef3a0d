// Memory map and banking of both modes, driven through the ports and the bus.
#include "machine/memory_map.h"

#include <memory>
#include <vector>

#include "machine/machine_context.h"
#include "machine_fixture.h"

namespace vexo::test {
namespace {

using MemoryMapTest = MachineFixture;

// One write and read at an address after a port sequence.
struct MapCase {
    // The name goes to SCOPED_TRACE, so a failed check tells which case it belongs to.
    const char* name;
    uint16_t mode;
    std::vector<std::pair<uint8_t, uint8_t>> ports;  // (port, value) in order
    // A bus address, as the CPU sees it; the offset below is the same byte counted from the start
    // of its buffer.
    uint16_t address;
    int plane;        // 0 RAM, 1-3 a plane, 4 text memory, 5 nothing (reads FF), 6 text's dead half
    uint16_t offset;  // offset in that buffer
};

// Each case sends its port writes, then writes A5 through the bus and looks into the buffers
// themselves to see which one took it. Reading back through the bus alone could not tell two
// buffers apart.
TEST_F(MemoryMapTest, AddressesReachTheBufferTheMapSelects) {
    // The offset is the address less the start of its window. In 2000 mode graphics start at C000,
    // so FFFF is plane offset 3FFF. In 80B mode a value of 80 puts text at D000 and the plane at
    // E000, so F000 is offset 1000; C0 moves them to 5000 and 6000, so 7FFF is offset 1FFF.
    const MapCase cases[] = {
        {"2000 cold: RAM", 0, {}, 0xD000, 0, 0xD000},
        // The latch starts at D3 with every page RAM: a write of D3 still maps text memory.
        {"2000 D3 after reset: text", 0, {{0xE8, 0xD3}}, 0xD000, 4, 0},
        {"2000 read, mask, set after reset: text", 0, {{0xE8, 0xC0 | (0xD3 & 0x3F)}}, 0xD001, 4, 1},
        {"2000 text", 0, {{0xE8, 0x13}, {0xE8, 0xD3}}, 0xD005, 4, 5},
        {"2000 text dead half", 0, {{0xE8, 0x13}, {0xE8, 0xD3}}, 0xD900, 6, 0},
        {"2000 text leaves C000 RAM", 0, {{0xE8, 0x13}, {0xE8, 0xD3}}, 0xC000, 0, 0xC000},
        {"2000 graphics bank 2 at C000", 0, {{0xF7, 2}, {0xE8, 0x93}}, 0xC000, 2, 0},
        {"2000 graphics bank 2 at FFFF", 0, {{0xF7, 2}, {0xE8, 0x93}}, 0xFFFF, 2, 0x3FFF},
        {"2000 graphics bank 0: nothing", 0, {{0xE8, 0x93}}, 0xE123, 5, 0},
        {"2000 bank 4 while mapped: nothing", 0, {{0xF7, 1}, {0xE8, 0x93}, {0xF7, 4}}, 0xC000, 5, 0},
        {"2000 bank 3 chosen under text", 0, {{0xE8, 0x13}, {0xE8, 0xD3}, {0xF7, 3}, {0xE8, 0x93}}, 0xC010, 3, 0x10},
        {"2000 text to graphics unmaps D000 text",
         0,
         {{0xE8, 0x13}, {0xE8, 0xD3}, {0xF7, 1}, {0xE8, 0x93}},
         0xD000,
         1,
         0x1000},
        {"2000 graphics to text frees C000", 0, {{0xF7, 1}, {0xE8, 0x93}, {0xE8, 0xD3}}, 0xC000, 0, 0xC000},
        {"2000 off again", 0, {{0xF7, 1}, {0xE8, 0x93}, {0xE8, 0x13}}, 0xC000, 0, 0xC000},
        {"80B 80: text at D000", 1, {{0xE8, 0x80}}, 0xD001, 4, 1},
        {"80B 80: plane at E000", 1, {{0xE8, 0x80}}, 0xE000, 1, 0},
        {"80B 80: F000 is plane 1000", 1, {{0xE8, 0x80}}, 0xF000, 1, 0x1000},
        {"80B 80: 5000 RAM", 1, {{0xE8, 0x80}}, 0x5000, 0, 0x5000},
        {"80B C0: text at 5000", 1, {{0xE8, 0xC0}}, 0x5002, 4, 2},
        {"80B C0: dead half of text page", 1, {{0xE8, 0xC0}}, 0x5800, 6, 0},
        {"80B C0: plane at 7FFF", 1, {{0xE8, 0xC0}}, 0x7FFF, 1, 0x1FFF},
        {"80B C0: D000 RAM", 1, {{0xE8, 0xC0}}, 0xD000, 0, 0xD000},
        {"80B F4 bank 1 before mapping", 1, {{0xF4, 0x01}, {0xE8, 0x80}}, 0xE000, 2, 0},
        {"80B F4 bank change waits for E8", 1, {{0xE8, 0x80}, {0xF4, 0x01}}, 0xE000, 1, 0},
        {"80B bank change after E8 toggle", 1, {{0xE8, 0x80}, {0xF4, 0x01}, {0xE8, 0xC0}}, 0x6000, 2, 0},
        {"80B off", 1, {{0xE8, 0x80}, {0xE8, 0x00}}, 0xE000, 0, 0xE000},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<MachineContext> fresh = makeMachine(host, 4000);  // for this case alone
        MachineContext& m = *fresh;
        // Mode 1 is set up before the port writes, so that they meet the 80B's handlers; a mode 0
        // case uses the machine as makeMachine returns it.
        if (c.mode == 1) {
            m.machineMode.store(1);
            installMz80bMode(m);
        }
        for (auto [port, value] : c.ports) portOut(m.cpu, port, value);
        // Fills the array directly, past the bus, so the map just chosen does not matter. None of
        // the tested addresses gets A5 from this pattern (D001 holds 07, FFFF holds F9), so a
        // write that slips through to RAM shows up.
        for (int i = 0; i < 65536; ++i) m.mainRam[i] = static_cast<uint8_t>(i * 7);
        // Indexed by MapCase::plane for 0 to 4 only; 5 and 6 have no buffer and are handled before
        // the lookup.
        uint8_t* buffers[] = {m.mainRam, m.graphicsPlane1, m.graphicsPlane2, m.graphicsPlane3, m.textVram};
        const uint8_t ramBefore = m.mainRam[c.address];
        writeByte(m.cpu, c.address, 0xA5);
        switch (c.plane) {
            case 5:
            case 6:
                // Unmapped space reads FF and the dead half of text memory reads 00. In both the
                // write is dropped and does not fall through to the RAM beneath.
                EXPECT_EQ(readByte(m.cpu, c.address), c.plane == 5 ? 0xFF : 0x00);
                EXPECT_EQ(m.mainRam[c.address], ramBefore);
                break;
            default:
                EXPECT_EQ(buffers[c.plane][c.offset], 0xA5);
                EXPECT_EQ(readByte(m.cpu, c.address), 0xA5);
                // For plane 0 the RAM byte is itself the target and now holds A5, so only the
                // other buffers can demand that RAM stayed as it was.
                if (c.plane != 0) {
                    EXPECT_EQ(m.mainRam[c.address], ramBefore);
                }
        }
    }
}

// Calls the page handlers directly with bus addresses, without any mapping, and records what they
// pass on to the video notices, which is an offset within the buffer.
TEST_F(MemoryMapTest, PageHandlersRenderEveryStoredByte) {
    // Static, so that the lambdas below can use it without a capture; it outlives the test body
    // and is therefore cleared first.
    static std::vector<int> seen;
    seen.clear();
    m.videoWriteNotices.textWritten = [](MachineContext&, uint16_t offset) { seen.push_back(offset); };
    m.videoWriteNotices.planeWritten2000 = [](MachineContext&, int plane, uint16_t offset, uint8_t value) {
        // Packs plane, offset and the low bit of the value into one number: plane 3, offset 3FFF,
        // value 1 gives 300000 + 163830 + 1 = 463831.
        seen.push_back(plane * 100000 + offset * 10 + (value & 1));
    };
    m.videoWriteNotices.planeWritten80b = [](MachineContext&, int plane, uint16_t offset, uint8_t) {
        // The minus sign keeps 80B notices apart from 2000 ones: plane 2, offset 1FFF gives
        // -208191.
        seen.push_back(-(plane * 100000 + offset));
    };
    writeTextVram(m, 0xD7FF, 1);
    writeTextVram(m, 0xD800, 1);  // dead half: no store, no render
    writePlane2000(m, 3, 0xFFFF, 1);
    writePlane80b(m, 2, 0x7FFF, 1);
    // Three entries for four writes, in call order; the write to D800 left no trace.
    EXPECT_EQ(seen, (std::vector<int>{0x7FF, 300000 + 0x3FFF * 10 + 1, -(200000 + 0x1FFF)}));
    EXPECT_EQ(m.textVram[0x7FF], 1);
    EXPECT_EQ(m.graphicsPlane3[0x3FFF], 1);
    EXPECT_EQ(m.graphicsPlane2[0x1FFF], 1);
}

// Bit 7 of the value maps video memory and bit 4 clear selects the scan of all rows. Bit 6 chooses
// text, but is taken over only while bit 7 is set.
TEST_F(MemoryMapTest, FlagsFollowTheMapAndPortE8Bit4SelectsTheScan) {
    struct Step {
        uint8_t value;
        uint32_t vramMapped, textSelected, scanAll;
    };
    // The order matters, because the text flag survives unmapping: 03 has bit 6 clear yet keeps
    // the 1 left by D3, and 13 keeps the 0 left by 93.
    const Step steps[] = {
        {0xD3, 1, 1, 0},  // equals the reset latch, and still maps text memory
        {0x03, 0, 1, 1}, {0xC3, 1, 1, 1}, {0x93, 1, 0, 0}, {0x13, 0, 0, 0},
    };
    for (const Step& s : steps) {
        portOut(m.cpu, 0xE8, s.value);
        EXPECT_EQ(m.vramMapped, s.vramMapped) << std::hex << int(s.value);
        EXPECT_EQ(m.textVramSelected, s.textSelected) << std::hex << int(s.value);
        EXPECT_EQ(latches().scanAllRows.load(), s.scanAll) << std::hex << int(s.value);
        EXPECT_EQ(portIn(m.cpu, 0xE8), s.value);
    }
}

TEST_F(MemoryMapTest, ResetMemoryMapReturnsToAllRam) {
    // Bank 3 and mapped graphics move the bank, the mapped flag and the text flag away from the
    // values expected after the reset.
    portOut(m.cpu, 0xF7, 3);
    portOut(m.cpu, 0xE8, 0x93);
    resetMemoryMap(m);
    EXPECT_EQ(m.vramMapped, 0u);
    EXPECT_EQ(m.graphicsBank, 0u);
    EXPECT_EQ(m.textVramSelected, 1u);
    EXPECT_EQ(m.repaintRequest.load(), 1u);
    // All 16 pages of 4096 bytes must read straight from RAM again; page 13, for example, points
    // at mainRam + D000.
    for (int p = 0; p < 16; ++p) EXPECT_EQ(m.cpu.fastRead[p], m.mainRam + p * 4096);
}

}  // namespace
}  // namespace vexo::test
