// Creation, port maps, record images and the RESET / IPL SW. / mode-switch sequences.
#include <cstring>
#include <string>
#include <vector>

#include "machine/boot_request.h"
#include "machine/bus_handlers.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine/processor_hold.h"
#include "machine_fixture.h"
#include "system/machine_commands.h"
#include "system/machine_setup.h"
#include "video/frame_render.h"

namespace vexo::test {
namespace {

using ContextTest = MachineFixture;

// The boot menu was called for (m.modeChanged tells whether after a mode switch).
bool bootMenuCalled(MachineContext& m) { return m.bootEvent.isSet(); }

// The sixteen 4 KB pages cover the whole 64 KB address space, so page p must point straight at
// mainRam + p * 4096; page 13, for instance, is D000. A handler on either side also fails the
// check, because mapped video memory is reached through page handlers and not through the memory
// pointer.
bool allPagesRam(const MachineContext& m) {
    for (int p = 0; p < 16; ++p) {
        if (m.cpu.pages[p].memory != m.mainRam + p * 4096 || m.cpu.pages[p].readHandler || m.cpu.pages[p].writeHandler)
            return false;
    }
    return true;
}

// The latches are compared with their start values, not with the effects of port writes: latchE8
// holds D3 here while vramMapped is 0 and every page is RAM. The same D3 written through the port,
// as the reset test does, maps text memory.
TEST_F(ContextTest, ColdMachineHasItsStartValues) {
    EXPECT_EQ(m.cpuClockKhz.load(), 4000);
    EXPECT_EQ(m.processorHeld.load(), 1u);
    EXPECT_EQ(m.textVramSelected, 1u);
    EXPECT_EQ(m.graphicsBank, 0u);
    EXPECT_EQ(m.vramMapped, 0u);
    EXPECT_EQ(m.textColour, 7u);
    EXPECT_EQ(m.graphicsOut, 1u);
    EXPECT_EQ(m.machineMode.load(), 0);
    EXPECT_TRUE(allPagesRam(m));
    // Only the reset bit is tested, so other requests may be pending beside it.
    EXPECT_TRUE(m.cpu.pendingRequests.load() & requestResetBit);
    const IoLatches& l = latches();
    EXPECT_EQ(l.latchE0, 0xF7);
    EXPECT_EQ(l.latchE1, 0xCE);
    EXPECT_EQ(l.latchE2, 0x58);
    EXPECT_EQ(l.latchE3, 0x82);
    EXPECT_EQ(l.latchE8, 0xD3);
    EXPECT_EQ(l.latchF5, 7);
}

struct ConstantPort {
    uint8_t port;
    uint8_t value;
};

// Each port must read the same value whatever was written to it, in either mode. The second pass
// runs on the same machine, after the first pass has written to all the ports.
TEST_F(ContextTest, ConstantReadsInBothModes) {
    const ConstantPort cases[] = {{0xE0, 0x00}, {0xE3, 0x00}, {0xE7, 0x00}, {0xE9, 0x00}, {0xEB, 0x00},
                                  {0xF4, 0xFF}, {0xF5, 0xFF}, {0xF6, 0xFF}, {0xF7, 0xFF}, {0x00, 0xFF}};
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 1) installMz80bMode(m);
        for (const ConstantPort& c : cases) {
            // The write comes first so that a port which kept its output would read back 5A
            // instead of the constant.
            portOut(m.cpu, c.port, 0x5A);
            EXPECT_EQ(portIn(m.cpu, c.port), c.value) << "mode " << mode << " port " << std::hex << int(c.port);
        }
    }
}

TEST_F(ContextTest, Mz80bPortMapLeavesF5ToF7WithoutWriterAndKeepsWavePort) {
    // Copied before the mode is installed, since the install changes the port table and the old
    // handlers are needed for the comparison below.
    const PortEntry wave = m.cpu.ports[0x10];
    installMz80bMode(m);
    for (uint8_t port : {0xF5, 0xF6, 0xF7}) {
        EXPECT_EQ(m.cpu.ports[port].outHandler, nullptr);
        // Writing to a port with a null outHandler must be harmless. The value 0F must not reach
        // the latch either: latchF5 is still 0 at the end.
        portOut(m.cpu, port, 0x0F);
    }
    EXPECT_EQ(frameMapEntry(m, 1), 16u) << "the 40-column frame map";
    EXPECT_EQ(m.cpu.ports[0x10].inHandler, wave.inHandler);
    EXPECT_EQ(m.cpu.ports[0x10].outHandler, wave.outHandler);
    EXPECT_EQ(latches().latchE0, 0x18);
    EXPECT_EQ(latches().latchE8, 0x10);
    EXPECT_EQ(latches().latchF5, 0);
}

TEST_F(ContextTest, PortEaWriteWarnsOnStderr) {
    testing::internal::CaptureStderr();
    portOut(m.cpu, 0xEA, 0x12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: port EA is for input\n");
}

// The fields get values that differ from their cold ones, so that a field put at a wrong offset
// shows. Numbers are stored low byte first: resetRequest 0102 gives 02 at 104 and 01 at 105, and
// the clock of 4000 (0FA0) gives A0 at 184 and 0F at 185.
TEST_F(ContextTest, RecordImagePutsFieldsAtTheirOffsets) {
    m.machineMode.store(1);
    m.pioVector.store(0x40);
    m.pioMonitorBits.store(0x01);
    m.resetRequest.store(0x0102);
    m.graphicsBank = 3;
    m.maxClockCount.store(0x1122334455667788ull);
    m.plane2Shown = 0xFF;
    m.keyOptions.store(5);
    std::strcpy(m.currentFile, "game.mzt");
    const auto image = machineImage(m);
    // An assertion that stops the test, because the reads below index up to the file name at 4632
    // and would run past a shorter image.
    ASSERT_EQ(image.size(), 4888u);
    EXPECT_EQ(image[106], 1);
    EXPECT_EQ(image[107], 0);
    EXPECT_EQ(image[192], 0x40);
    EXPECT_EQ(image[193], 0x01);
    EXPECT_EQ(image[104], 0x02);
    EXPECT_EQ(image[105], 0x01);
    EXPECT_EQ(image[36], 3);
    EXPECT_EQ(image[184], 4000 & 0xFF);
    EXPECT_EQ(image[185], 4000 >> 8);
    EXPECT_EQ(image[240], 0x88);
    EXPECT_EQ(image[247], 0x11);
    EXPECT_EQ(image[109], 0xFF);
    EXPECT_EQ(image[4614], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[4632])), "game.mzt");
    // Pointer fields are left zero in the image, since an address from one run means nothing in
    // another.
    for (int pointerField : {4, 8, 12, 16, 20, 72, 196, 4624, 4628}) EXPECT_EQ(image[pointerField], 0);

    // Restoring into a cold machine brings back the snapshot fields, not the others.
    const std::unique_ptr<MachineContext> cold = makeMachine(host, 4000);
    // Set apart from the 4000 held in the image, so that a load which wrongly restored the clock
    // would be seen. The key options work the same way: 5 in the image, still 0 in the cold
    // machine afterwards.
    cold->cpuClockKhz.store(2000);
    loadMachineImage(*cold, image.data());
    EXPECT_EQ(cold->machineMode.load(), 1);
    EXPECT_EQ(cold->pioVector.load(), 0x40);
    EXPECT_EQ(cold->graphicsBank, 3u);
    EXPECT_EQ(cold->plane2Shown, 0xFF);
    EXPECT_STREQ(cold->currentFile, "game.mzt");
    EXPECT_EQ(cold->cpuClockKhz.load(), 2000);
    EXPECT_EQ(cold->keyOptions.load(), 0);
}

// The expected bytes pin the layout: fdcTrack at 1, fdcSide at 5, latches E0 to E3 at 8 to 11, E8
// at 16, F5 at 21 and scanAllRows from 24. Loading a changed copy then checks that the reader uses
// the same offsets for E8 and scanAllRows.
TEST_F(ContextTest, LatchImageIs28BytesInFieldOrder) {
    IoLatches& l = latches();
    l.fdcTrack = 0x11;
    l.fdcSide = 0x22;
    l.scanAllRows.store(1);
    const auto image = ioLatchesImage(m);
    const std::array<uint8_t, 28> expected = {0, 0x11, 0,    0, 0, 0x22, 0, 0, 0xF7, 0xCE, 0x58, 0x82, 0, 0,
                                              0, 0,    0xD3, 0, 0, 0,    0, 7, 0,    0,    1,    0,    0, 0};
    EXPECT_EQ(image, expected);
    std::array<uint8_t, 28> changed = expected;
    changed[16] = 0x13;
    changed[24] = 0;
    loadIoLatchesImage(m, changed.data());
    EXPECT_EQ(l.latchE8, 0x13);
    EXPECT_EQ(l.scanAllRows.load(), 0u);
}

// Everything the reset must undo is first moved away from its start state, and the two memory
// bytes are marked to show that RAM and text memory outlive it.
TEST_F(ContextTest, ResetKeepsMemoryAndRestoresMapAndLatches) {
    m.mainRam[0x0100] = 0xAA;
    m.textVram[5] = 0x41;
    portOut(m.cpu, 0xE8, 0x13);
    portOut(m.cpu, 0xE8, 0xD3);  // text memory mapped
    portOut(m.cpu, 0xE0, 0x00);
    ASSERT_EQ(m.vramMapped, 1u);
    m.paused.store(1);
    // The cold machine already has the reset bit pending; clearing it makes sure that the bit seen
    // below was raised by resetMachine.
    m.cpu.pendingRequests.store(0);
    resetMachine(m);
    EXPECT_TRUE(host.sleeps.empty()) << "no fixed waits: the hold waits for the processor to park";
    EXPECT_TRUE(m.cpu.pendingRequests.load() & requestResetBit);
    EXPECT_EQ(m.mainRam[0x0100], 0xAA);
    EXPECT_EQ(m.textVram[5], 0x41);
    EXPECT_TRUE(allPagesRam(m));
    EXPECT_EQ(latches().latchE0, 0xF7);
    EXPECT_EQ(latches().latchE8, 0xD3);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    EXPECT_EQ(m.paused.load(), 0u);
}

// Unlike a reset, this clears memory and ends with the processor held while the boot menu is up.
TEST_F(ContextTest, IplSwitchClearsMemoryAndWakesTheBootMenuWithoutADisk) {
    m.mainRam[0x4000] = 1;
    m.graphicsPlane3[10] = 2;
    m.textColour = 3;
    // A cold machine starts held, so the hold is released first; the 1 expected below can then
    // only come from iplSwitch.
    m.processorHeld.store(0);
    iplSwitch(m);
    EXPECT_EQ(m.mainRam[0x4000], 0);
    EXPECT_EQ(m.graphicsPlane3[10], 0);
    EXPECT_EQ(m.textColour, 7u);
    EXPECT_EQ(m.iplMenuActive.load(), 1u);
    EXPECT_EQ(m.processorHeld.load(), 1u);
    EXPECT_TRUE(bootMenuCalled(m));
    EXPECT_EQ(m.modeChanged.load(), 0);
    EXPECT_EQ(host.repaints, 1);
}

// Memory, colour and port map all start over. In contrast to the IPL switch, the processor is left
// running and modeChanged is 1, which tells the two calls for the boot menu apart.
TEST_F(ContextTest, ModeSwitchIsAColdStartOfTheOtherMachine) {
    m.mainRam[0x9000] = 9;
    m.textVram[0] = 9;
    m.textColour = 2;
    switchToMz80b(m);
    EXPECT_EQ(m.machineMode.load(), 1);
    EXPECT_EQ(m.mainRam[0x9000], 0);
    EXPECT_EQ(m.textVram[0], 0);
    EXPECT_EQ(m.textColour, 7u);
    EXPECT_EQ(m.iplMenuActive.load(), 1u);
    EXPECT_EQ(m.processorHeld.load(), 0u);
    EXPECT_EQ(latches().latchE8, 0x10);
    EXPECT_EQ(m.cpu.ports[0xF5].outHandler, nullptr);
    EXPECT_TRUE(host.titles.empty()) << "the session sets the title";
    EXPECT_TRUE(bootMenuCalled(m));
    EXPECT_EQ(m.modeChanged.load(), 1);
    EXPECT_EQ(frameMapEntry(m, 1), 16u) << "the 40-column frame map";

    switchToMz2000(m);
    EXPECT_EQ(m.machineMode.load(), 0);
    EXPECT_NE(m.cpu.ports[0xF5].outHandler, nullptr);
    // The title and the mode marks are the session's, set from machineMode.
    EXPECT_TRUE(host.titles.empty());
    EXPECT_TRUE(host.checks.empty());
}

// A real switch would zero the marked byte and set the boot event, so the 9 and the unset event
// together show that the call returned without effect.
TEST_F(ContextTest, SwitchingToTheActiveModeChangesNothing) {
    m.mainRam[0x9000] = 9;
    switchToMz2000(m);
    EXPECT_EQ(m.mainRam[0x9000], 9);
    EXPECT_FALSE(bootMenuCalled(m));
    switchToMz80b(m);
    m.mainRam[0x9000] = 9;
    // The genuine switch two lines up set the event; it must be cleared, or the last check would
    // see that earlier call.
    m.bootEvent.reset();
    switchToMz80b(m);
    EXPECT_EQ(m.mainRam[0x9000], 9);
    EXPECT_EQ(m.machineMode.load(), 1);
    EXPECT_FALSE(bootMenuCalled(m));
}

TEST_F(ContextTest, ReapplyLatchesReplaysThroughTheModeWriters) {
    IoLatches& l = latches();
    l.latchF4 = 1;
    l.latchF5 = 0x0F;
    l.latchF6 = 3;
    l.latchF7 = 2;
    // Setting the flag directly leaves the page table as it was, all RAM. reapplyLatches has to
    // rebuild the pages from the flags.
    m.vramMapped = 1;  // as a snapshot would bring it back
    m.textVramSelected = 1;
    reapplyLatches(m);
    // The page table follows the restored flags: text memory at D000; the
    // replayed bank waits for the next graphics mapping.
    EXPECT_EQ(m.cpu.pages[13].readHandler, pageRead<readTextVram>);
    EXPECT_EQ(m.cpu.pages[12].memory, m.mainRam + 0xC000);
    EXPECT_EQ(m.vramMapped, 1u);
    EXPECT_EQ(m.graphicsBank, 2u);
    // Maps graphics memory at C000 with the replayed bank 2, so the byte written there must land
    // at the start of graphicsPlane2.
    portOut(m.cpu, 0xE8, 0x93);
    writeByte(m.cpu, 0xC000, 0x5A);
    EXPECT_EQ(m.graphicsPlane2[0], 0x5A);
    // The display writers ran with the latched values.
    EXPECT_EQ(m.backgroundColour, 1u);
    EXPECT_EQ(m.textColour, 7u);
    EXPECT_EQ(m.graphicsFront, 1u);
    EXPECT_EQ(m.plane1Shown, 0xFFu);
    EXPECT_EQ(m.plane3Shown, 0u);
    EXPECT_EQ(frameMapEntry(m, 1), 8u) << "the 80-column frame map";

    m.machineMode.store(1);
    // The latches are set after this call because it loads its own start values, such as 10 into
    // latchE8, and would overwrite them. In this mode text memory appears at 5000 (page 5), and
    // page 13 stays RAM.
    installMz80bMode(m);
    l.latchF4 = 5;
    l.latchE8 = 0xC0;
    m.vramMapped = 1;
    reapplyLatches(m);
    EXPECT_EQ(frameMapEntry(m, 1), 16u) << "the 40-column frame map";
    EXPECT_EQ(m.cpu.pages[5].readHandler, pageRead<readTextVram>);
    EXPECT_EQ(m.cpu.pages[13].memory, m.mainRam + 0xD000);
}

}  // namespace
}  // namespace vexo::test
