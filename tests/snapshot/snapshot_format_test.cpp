// The snapshot format: header check, block layout and byte offsets, round
// trips in both machine modes, version 1.0 files, unknown headers and short
// files.
#include "snapshot/snapshot_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "machine/interval_timer.h"
#include "machine/machine_context.h"
#include "machine/processor_hold.h"
#include "snapshot/processor_image.h"
#include "snapshot_fixture.h"

namespace vexo::test {
namespace {

// Compares machines before and after a snapshot, and the file's bytes with fixed offsets. A
// typical test prepares a machine with distinctive values, takes a view of it, writes a file or
// edits a built image, puts a cleared machine in its place, loads the file and compares a second
// view. Because clearing replaces the machine object, views and images are copies that outlive it.
// Other checks work on the four record images alone, without a file, to tell the bytes that a load
// restores from those it leaves to the receiving machine.
struct Registers {
    // The order is A, B, C, D, E, F, H, L and then the alternate set in the same order, which is
    // also the order of these bytes in the file.
    std::array<uint8_t, 16> bytes{};
    uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
    uint8_t r = 0, i = 0, iff1 = 0, iff2 = 0, im = 0;
    uint16_t wz = 0;
    uint8_t q = 0, eiDelay = 0;
    uint32_t dataBus = 0, pending = 0;
    bool operator==(const Registers&) const = default;
};

Registers registers(const MachineContext& m) {
    Registers r;
    const uint8_t b[16] = {m.cpu.A,    m.cpu.B,    m.cpu.C,    m.cpu.D,    m.cpu.E,    m.cpu.F,
                           m.cpu.H,    m.cpu.L,    m.cpu.altA, m.cpu.altB, m.cpu.altC, m.cpu.altD,
                           m.cpu.altE, m.cpu.altF, m.cpu.altH, m.cpu.altL};
    std::copy(std::begin(b), std::end(b), r.bytes.begin());
    r.ix = m.cpu.IX, r.iy = m.cpu.IY, r.sp = m.cpu.SP, r.pc = m.cpu.PC;
    r.r = m.cpu.R, r.i = m.cpu.I, r.iff1 = m.cpu.iff1, r.iff2 = m.cpu.iff2, r.im = m.cpu.interruptMode;
    r.wz = m.cpu.WZ, r.q = m.cpu.Q, r.eiDelay = m.cpu.eiDelay;
    r.dataBus = m.cpu.dataBusByte.load();
    r.pending = m.cpu.pendingRequests.load();
    return r;
}

// A page's block as its offset in main RAM (-1: none), which compares across machines.
struct Page {
    std::ptrdiff_t ramOffset;
    PageReadHandler read;
    PageWriteHandler write;
    bool operator==(const Page&) const = default;
};

std::vector<Page> pageTable(const MachineContext& m) {
    std::vector<Page> pages;
    for (const MemoryPage& p : m.cpu.pages)
        pages.push_back({p.memory ? p.memory - m.mainRam : -1, p.readHandler, p.writeHandler});
    return pages;
}

// Everything a snapshot brings back, as seen from outside.
struct MachineView {
    Registers regs;
    std::vector<Page> pages;
    std::array<uint8_t, ioLatchesImageSize> latches{};
    std::array<uint8_t, intervalTimerImageSize> timer{};
    std::vector<uint8_t> ram, text, plane1, plane2, plane3, info, spare;
    uint32_t vramMapped = 0, textVramSelected = 0, graphicsBank = 0, colourMonitor = 0, graphicsFront = 0;
    uint32_t textColour = 0, backgroundColour = 0;
    uint16_t machineMode = 0;
    uint8_t shown[3] = {};
    uint8_t pioVector = 0, pioMonitorBits = 0;
    std::string currentFile;
};

// The view leaves out the halted flag and the T-state count, so a test that cares about them has
// to check them itself.
MachineView view(MachineContext& m) {
    MachineView v;
    v.regs = registers(m);
    v.pages = pageTable(m);
    v.latches = ioLatchesImage(m);
    v.timer = intervalTimerImage(m);
    v.ram.assign(m.mainRam, m.mainRam + mainRamSize);
    v.text.assign(m.textVram, m.textVram + textVramSize);
    v.plane1.assign(m.graphicsPlane1, m.graphicsPlane1 + planeSize);
    v.plane2.assign(m.graphicsPlane2, m.graphicsPlane2 + planeSize);
    v.plane3.assign(m.graphicsPlane3, m.graphicsPlane3 + planeSize);
    v.info.assign(m.infoText, m.infoText + infoTextSize);
    v.spare.assign(m.spareVideoBuffer, m.spareVideoBuffer + planeSize);
    v.vramMapped = m.vramMapped;
    v.textVramSelected = m.textVramSelected;
    v.graphicsBank = m.graphicsBank;
    v.colourMonitor = m.colourMonitor.load();
    v.graphicsFront = m.graphicsFront;
    v.textColour = m.textColour;
    v.backgroundColour = m.backgroundColour;
    v.machineMode = m.machineMode.load();
    v.shown[0] = m.plane1Shown, v.shown[1] = m.plane2Shown, v.shown[2] = m.plane3Shown;
    v.pioVector = m.pioVector.load();
    v.pioMonitorBits = m.pioMonitorBits.load();
    v.currentFile = m.currentFile;
    return v;
}

// Uses non-fatal checks so that one run lists each field that differs. Registers and pages are
// compared as a whole, so a failure there names the group and not the member.
void expectSameMachine(const MachineView& a, const MachineView& b) {
    EXPECT_TRUE(a.regs == b.regs);
    EXPECT_TRUE(a.pages == b.pages);
    EXPECT_EQ(a.latches, b.latches);
    EXPECT_EQ(a.timer, b.timer);
    EXPECT_EQ(a.ram, b.ram);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.plane1, b.plane1);
    EXPECT_EQ(a.plane2, b.plane2);
    EXPECT_EQ(a.plane3, b.plane3);
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(a.spare, b.spare);
    EXPECT_EQ(a.vramMapped, b.vramMapped);
    EXPECT_EQ(a.textVramSelected, b.textVramSelected);
    EXPECT_EQ(a.graphicsBank, b.graphicsBank);
    EXPECT_EQ(a.colourMonitor, b.colourMonitor);
    EXPECT_EQ(a.graphicsFront, b.graphicsFront);
    EXPECT_EQ(a.textColour, b.textColour);
    EXPECT_EQ(a.backgroundColour, b.backgroundColour);
    EXPECT_EQ(a.machineMode, b.machineMode);
    EXPECT_TRUE(std::equal(std::begin(a.shown), std::end(a.shown), std::begin(b.shown)));
    EXPECT_EQ(a.pioVector, b.pioVector);
    EXPECT_EQ(a.pioMonitorBits, b.pioMonitorBits);
    EXPECT_EQ(a.currentFile, b.currentFile);
}

// The four record images of the live machine, as a snapshot stores them.
struct RecordImages {
    // The members stand in file order and recordImages fills them by position, so moving one here
    // means moving its call there too.
    std::array<uint8_t, intervalTimerImageSize> timer{};
    std::array<uint8_t, processorImageSize> processor{};
    std::array<uint8_t, machineImageSize> record{};
    std::array<uint8_t, ioLatchesImageSize> latches{};
    bool operator==(const RecordImages&) const = default;
};

RecordImages recordImages(MachineContext& m) {
    return {intervalTimerImage(m), processorImage(m), machineImage(m), ioLatchesImage(m)};
}

void loadRecordImages(MachineContext& m, const RecordImages& images) {
    loadIntervalTimerImage(m, images.timer.data());
    // Passing version 1.2 makes the load take WZ, Q and the EI delay from the image; an older
    // version would set them to 0.
    loadProcessorImage(m, images.processor.data(), snapshotVersion12);
    loadMachineImage(m, images.record.data());
    loadIoLatchesImage(m, images.latches.data());
}

struct ByteRange {
    size_t from, to;  // [from, to)
};

// After loading `saved` into a machine whose own image was `fresh`: the
// restored ranges hold the saved bytes, every other byte the machine's own.
// Both kinds must differ somewhere between the two machines, or the check
// would prove nothing.
template <size_t N>
void expectRestoredOnly(const std::array<uint8_t, N>& loaded, const std::array<uint8_t, N>& saved,
                        const std::array<uint8_t, N>& fresh, std::initializer_list<ByteRange> restored) {
    bool restoredDiffers = false, keptDiffers = false;
    for (size_t k = 0; k < N; ++k) {
        // With the range 2240 to 2269, byte 2268 must equal the saved image and byte 2269 the
        // fresh one.
        const bool isRestored =
            std::any_of(restored.begin(), restored.end(), [k](ByteRange r) { return k >= r.from && k < r.to; });
        ASSERT_EQ(loaded[k], isRestored ? saved[k] : fresh[k]) << "offset " << k;
        (isRestored ? restoredDiffers : keptDiffers) |= saved[k] != fresh[k];
    }
    EXPECT_TRUE(restoredDiffers);
    EXPECT_TRUE(keptDiffers);
}

class SnapshotFormatTest : public SnapshotFixture {
protected:
    // A running machine in a known state: registers, memory map, latches, timer, video.
    void prepareMachine(uint16_t mode) {
        // A fresh machine is already in MZ-2000 mode, so only MZ-80B has to be set and installed.
        // This must precede the port writes further down, whose values are chosen for the mode.
        if (mode == modeMz80b) {
            m->machineMode.store(modeMz80b);
            installMz80bMode(*m);
        }
        uint8_t* regs[16] = {&m->cpu.A,    &m->cpu.B,    &m->cpu.C,    &m->cpu.D,    &m->cpu.E,    &m->cpu.F,
                             &m->cpu.H,    &m->cpu.L,    &m->cpu.altA, &m->cpu.altB, &m->cpu.altC, &m->cpu.altD,
                             &m->cpu.altE, &m->cpu.altF, &m->cpu.altH, &m->cpu.altL};
        // Gives 11h to FFh in steps of 11h for the first fifteen registers, and the sixteenth
        // starts over. In MZ-80B mode, where the mode adds 1, A becomes 12h, altH wraps from FFh
        // to 00h and altL is 12h again.
        for (int i = 0; i < 16; ++i) *regs[i] = static_cast<uint8_t>(0x11 * (i % 15 + 1) + mode);
        m->cpu.IX = 0x1234, m->cpu.IY = 0x5678, m->cpu.SP = 0xFFF0, m->cpu.PC = 0x4321;
        m->cpu.R = 0x55, m->cpu.I = 0x3F, m->cpu.iff1 = 1, m->cpu.iff2 = 1, m->cpu.interruptMode = 2;
        m->cpu.WZ = 0xBEEF, m->cpu.Q = 0x29, m->cpu.eiDelay = 1;
        m->cpu.pendingRequests.store(0);  // running: the start-up reset was served long ago
        m->cpu.dataBusByte.store(0xE7);
        m->cpu.halted.store(1);
        // Eight different bytes make a swapped or cut-off value visible; in the file they read 8
        // down to 1, low byte first.
        m->cpu.totalTStates.store(0x0102030405060708ull);

        // Each memory gets its own pattern, so blocks stored in each other's place do not compare
        // equal. Adding the mode makes main RAM differ between the modes as well: it starts 4, 11,
        // 18 in MZ-80B mode.
        for (int i = 0; i < mainRamSize; ++i) m->mainRam[i] = static_cast<uint8_t>(i * 7 + 3 + mode);
        for (int i = 0; i < textVramSize; ++i) m->textVram[i] = static_cast<uint8_t>(i * 3 + 1);
        for (int i = 0; i < planeSize; ++i) {
            // The three planes follow one pattern shifted by 1, so even a swap of two planes
            // changes every byte.
            m->graphicsPlane1[i] = static_cast<uint8_t>(i * 5 + 1);
            m->graphicsPlane2[i] = static_cast<uint8_t>(i * 5 + 2);
            m->graphicsPlane3[i] = static_cast<uint8_t>(i * 5 + 3);
            m->spareVideoBuffer[i] = static_cast<uint8_t>(i ^ 0x5A);
        }
        for (int i = 0; i < infoTextSize; ++i) m->infoText[i] = static_cast<uint8_t>(i * 11);

        // Memory map and latches through the ports, as a program would.
        IoLatches& l = *m->ioLatches;
        if (mode == modeMz80b) {
            portOut(m->cpu, 0xE8, 0xC0);  // text at 5000, plane at 6000
        } else {
            portOut(m->cpu, 0xF7, 2);
            portOut(m->cpu, 0xE8, 0x93);  // plane 2 at C000
        }
        portOut(m->cpu, 0xE2, 0x5C);  // speaker on, IPL line high
        // These latches are set directly, which runs no port code, so the display fields that
        // depend on them have to be filled in by hand further down.
        l.fdcTrack = 12;
        l.fdcSector = 3;
        l.fdcDrive = 1;
        l.latchF5 = 0x05;
        l.latchF6 = 0x02;
        m->colourMonitor.store(1);
        m->textColour = 5;
        // The display fields as the display ports make them from the latches:
        // a load replays the ports, which derive these fields again.
        const bool mz2000 = mode == modeMz2000;
        // These values must equal what the replay computes, or the round trips would report a
        // difference where nothing was lost.
        m->backgroundColour = mz2000 ? 0 : 2;
        m->graphicsFront = mz2000 ? 0 : 1;
        if (!mz2000) l.latchF4 = 0x02;  // MZ-80B: plane 1 shown, bank 0
        m->plane1Shown = mz2000 ? 0 : 0xFF;
        m->plane2Shown = mz2000 ? 0xFF : 0;
        m->plane3Shown = 0;
        m->pioVector.store(0x20);
        m->pioMonitorBits.store(0x30);
        m->iplMenuActive.store(0);

        // The low byte is written first and then the high byte, so counter 0 gets the reload value
        // 1234h and counter 1 gets 0010h.
        writeTimerCounter(*m, 0xE4, 0x34);
        writeTimerCounter(*m, 0xE4, 0x12);
        writeTimerCounter(*m, 0xE5, 0x10);
        writeTimerCounter(*m, 0xE5, 0x00);
        // The half-finished accesses to counter 2 put non-zero toggles in the timer image; at rest
        // both would be 0 and a lost toggle would go unseen.
        writeTimerCounter(*m, 0xE6, 0x07);  // low byte only: the write toggle stays set
        readTimerCounter(*m, 0xE6);         // the read toggle is set too

        setCurrentFile(path("game.mzt"));
    }
};

TEST_F(SnapshotFormatTest, HeaderCheckKnowsBothVersions) {
    struct Case {
        std::string header;  // followed by 0 bytes up to 25
        size_t size;
        int expected;
    };
    // The known header text fills bytes 0 to 23 and this x lands on byte 24, where a terminating 0
    // is required.
    std::string noTerminator = std::string(snapshotHeaderV11) + "x";
    // Versions 1.0, 1.1 and 1.2 give 0, 1 and 2, and 255 stands for a header that is not
    // recognised. The match is exact: letter case counts, and all 25 bytes must be there, the last
    // of them the terminator.
    const Case cases[] = {
        {snapshotHeaderV10, 25, 0},
        {snapshotHeaderV11, 25, 1},
        {snapshotHeaderV12, 25, 2},
        {"Vexo-Trun State Save 1.3", 25, 255},
        {"Vexo-Trun State Save 1.1", 24, 255},  // short
        {noTerminator, 25, 255},                // byte 24 is not 0
        {"vexo-trun state save 1.1", 25, 255},
        {"", 25, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        std::vector<uint8_t> bytes(c.size, 0);
        std::memcpy(bytes.data(), c.header.data(), std::min(c.header.size(), c.size));
        EXPECT_EQ(checkSnapshotHeader(bytes), c.expected);
    }
}

TEST_F(SnapshotFormatTest, BlocksFollowTheLayoutOfBothVersions) {
    struct Case {
        SnapshotBlock block;
        // Version 1.2 shares the 1.1 offsets, so one column serves both. Version 1.0 has no timer
        // block, which puts each later block 48 bytes earlier: the processor block is at 25
        // instead of 73.
        size_t offset11, offset10, size;
    };
    // In the 1.1 column each offset is the one before it plus that block's size, for example 73 +
    // 2352 = 2425. The last block ends at 130221 + 16384 = 146605, the file size checked below.
    const Case cases[] = {
        {SnapshotBlock::header, 0, 0, 25},
        {SnapshotBlock::intervalTimer, 25, 25, 48},
        {SnapshotBlock::processor, 73, 25, 2352},
        {SnapshotBlock::machineContext, 2425, 2377, 4888},
        {SnapshotBlock::ioLatches, 7313, 7265, 28},
        {SnapshotBlock::mainRam, 7341, 7293, 65536},
        {SnapshotBlock::textVram, 72877, 72829, 4096},
        {SnapshotBlock::plane1, 76973, 76925, 16384},
        {SnapshotBlock::plane2, 93357, 93309, 16384},
        {SnapshotBlock::plane3, 109741, 109693, 16384},
        {SnapshotBlock::infoText, 126125, 126077, 4096},
        {SnapshotBlock::spareVideoBuffer, 130221, 130173, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.block));
        EXPECT_EQ(snapshotBlockPlace(snapshotVersion11, c.block).offset, c.offset11);
        EXPECT_EQ(snapshotBlockPlace(snapshotVersion11, c.block).size, c.size);
        EXPECT_EQ(snapshotBlockPlace(snapshotVersion12, c.block).offset, c.offset11);
        EXPECT_EQ(snapshotBlockPlace(snapshotVersion12, c.block).size, c.size);
        EXPECT_EQ(snapshotBlockPlace(snapshotVersion10, c.block).offset, c.offset10);
        EXPECT_EQ(snapshotBlockPlace(snapshotVersion10, c.block).size,
                  c.block == SnapshotBlock::intervalTimer ? 0u : c.size);
    }
    EXPECT_EQ(snapshotFileSize(snapshotVersion11), 146605u);
    EXPECT_EQ(snapshotFileSize(snapshotVersion12), 146605u);
    EXPECT_EQ(snapshotFileSize(snapshotVersion10), 146557u);
}

TEST_F(SnapshotFormatTest, WrittenFileHasEveryFieldAtItsOffset) {
    prepareMachine(modeMz80b);
    const std::string file = path("layout.vexo");
    ASSERT_TRUE(saveSnapshot(*m, file));
    const std::vector<uint8_t> bytes = readAll(file);
    ASSERT_EQ(bytes.size(), 146605u);

    struct Field {
        const char* name;
        size_t offset;
        std::vector<uint8_t> expected;
    };
    const std::string header(snapshotHeaderV12);
    std::vector<uint8_t> headerBytes(header.begin(), header.end());
    headerBytes.push_back(0);
    std::vector<uint8_t> pathBytes(m->currentFile, m->currentFile + std::strlen(m->currentFile) + 1);
    // Offsets are written as block start plus place in the block, and multi-byte values are low
    // byte first: a clock of 4000 kHz is 0FA0h and appears as A0 0F. Memory bytes follow from the
    // fill patterns: the info page's i * 11 gives 0, 11, 22, and the last spare byte is 16383 ^
    // 5Ah cut to A5h.
    const Field fields[] = {
        {"header", 0, headerBytes},
        {"timer reload 0", 25 + 16, {0x34, 0x12, 0, 0}},
        {"timer write toggle 2", 25 + 28, {1, 0, 0, 0}},
        {"timer read toggle 2", 25 + 8, {1, 0, 0, 0}},
        {"A..L", 73 + 2240, {0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89}},
        {"A'..L'", 73 + 2248, {0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0x00, 0x12}},
        {"IX IY SP PC", 73 + 2256, {0x34, 0x12, 0x78, 0x56, 0xF0, 0xFF, 0x21, 0x43}},
        {"R I iff1 iff2 IM padding", 73 + 2264, {0x55, 0x3F, 1, 1, 2, 0, 0, 0}},
        {"totalTStates", 73 + 2272, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"halted", 73 + 2292, {1, 0, 0, 0}},
        {"WZ Q eiDelay", 73 + 2304, {0xEF, 0xBE, 0x29, 1}},
        {"pendingRequests dataBusByte stopRequest", 73 + 2308, {0, 0, 0, 0, 0xE7, 0, 0, 0, 0, 0, 0, 0}},
        {"colourMonitor", 2425 + 76, {1, 0, 0, 0}},
        {"textColour", 2425 + 92, {5, 0, 0, 0}},
        {"machineMode", 2425 + 106, {1, 0}},
        {"plane shown", 2425 + 108, {0xFF, 0, 0}},
        {"pioVector pioMonitorBits", 2425 + 192, {0x20, 0x30}},
        {"cpuClockKhz", 2425 + 184, {0xA0, 0x0F, 0, 0}},
        {"currentFile", 2425 + 4632, pathBytes},
        {"fdc track sector", 7313 + 1, {12, 3}},
        {"latchE2", 7313 + 10, {0x5C}},
        {"latchE8", 7313 + 16, {0xC0}},
        {"latchF5 F6", 7313 + 21, {0x05, 0x02}},
        {"main RAM start", 7341, {4, 11, 18}},
        {"main RAM end", 7341 + 65535, {static_cast<uint8_t>(65535 * 7 + 4)}},
        {"text VRAM", 72877, {1, 4, 7}},
        {"plane 1", 76973, {1, 6}},
        {"plane 2", 93357, {2, 7}},
        {"plane 3", 109741, {3, 8}},
        {"info page", 126125, {0, 11, 22}},
        {"spare buffer", 130221, {0x5A, 0x5B}},
        {"spare buffer end", 146604, {static_cast<uint8_t>(16383 ^ 0x5A)}},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        ASSERT_LE(f.offset + f.expected.size(), bytes.size());
        EXPECT_TRUE(std::equal(f.expected.begin(), f.expected.end(), bytes.begin() + static_cast<long>(f.offset)));
    }
    // Host values (tables, handles, reserved words) are written as 0.
    const std::pair<size_t, size_t> zeros[] = {{73, 73 + 2240}, {73 + 2300, 73 + 2304}, {73 + 2320, 73 + 2352}};
    for (auto [from, to] : zeros) {
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to),
                                [](uint8_t b) { return b == 0; }))
            << from;
    }
}

TEST_F(SnapshotFormatTest, RoundTripRestoresTheMachineInEitherMode) {
    struct Case {
        const char* name;
        uint16_t savedMode;
        uint16_t modeAtLoad;
    };
    // The last two cases load in the mode the file was not saved in, so the load itself has to
    // change the mode and bring back the page table that goes with it.
    const Case cases[] = {{"MZ-2000", modeMz2000, modeMz2000},
                          {"MZ-80B", modeMz80b, modeMz80b},
                          {"MZ-80B loaded in MZ-2000 mode", modeMz80b, modeMz2000},
                          {"MZ-2000 loaded in MZ-80B mode", modeMz2000, modeMz80b}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        prepareMachine(c.savedMode);
        const MachineView before = view(*m);
        const std::string file = path("state.vexo");
        ASSERT_TRUE(saveSnapshot(*m, file));

        clearMachineAsLoaderDoes();
        if (c.modeAtLoad == modeMz80b) {
            m->machineMode.store(modeMz80b);
            installMz80bMode(*m);
        }
        // Shows that the old state is gone, so a match after the load can only come from the file.
        ASSERT_EQ(view(*m).regs.pc, 0);
        EXPECT_TRUE(loadSnapshot(*m, file));

        expectSameMachine(before, view(*m));
        EXPECT_EQ(m->cpu.halted.load(), 1u);  // a halted processor stays halted
        // The load itself leaves the processor held; in a full load the loader's start step
        // releases it.
        EXPECT_EQ(m->processorHeld.load(), 1u);
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.sleeps.empty()) << "no fixed waits around the load";
        EXPECT_EQ(m->machineMode.load(), c.savedMode);
        EXPECT_EQ(m->colourMonitor.load(), 1u);
        // The title and the marks are the session's, set from the restored state.
        EXPECT_TRUE(host.titles.empty());
        EXPECT_TRUE(host.checks.empty());
    }
}

TEST_F(SnapshotFormatTest, EachImageSavedLoadedAndSavedAgainKeepsItsBytes) {
    for (uint16_t mode : {modeMz2000, modeMz80b}) {
        SCOPED_TRACE(mode);
        restart();
        prepareMachine(mode);
        // Fields that loading leaves alone, away from a fresh machine's values.
        m->cpuClockKhz.store(2000);
        // Settings like these supply the differing kept bytes that expectRestoredOnly asks for.
        // The clock, for example, sits at offset 184 of the machine record, outside the restored
        // ranges.
        m->tapePitch.store(75);
        m->keyOptions.store(3);
        m->physicalView.store(1);
        m->fontGlyphs[0x41][3] = 0x7E;
        m->cpu.tStateBudget = -5;
        const RecordImages saved = recordImages(*m);

        // Save, load into the same machine, save again: the same bytes.
        loadRecordImages(*m, saved);
        // Loading images back into the machine they came from must change nothing in them, so a
        // field that the load derives wrongly shows up here.
        EXPECT_TRUE(recordImages(*m) == saved);

        // Into a fresh machine: what loading restores comes from the images,
        // host values, pacing and settings stay the fresh machine's.
        clearMachineAsLoaderDoes();
        const RecordImages fresh = recordImages(*m);
        loadRecordImages(*m, saved);
        const RecordImages loaded = recordImages(*m);
        EXPECT_EQ(loaded.timer, saved.timer);
        // Guards the equality above: if both machines had equal timers, a load that did nothing
        // would pass.
        EXPECT_NE(fresh.timer, saved.timer);
        EXPECT_EQ(loaded.latches, saved.latches);
        EXPECT_NE(fresh.latches, saved.latches);
        // In the processor image the restored parts are the registers up to the interrupt mode
        // (2240 to 2268), the halted word, and the block from WZ to the stop request (2304 to
        // 2319). The T-state count at 2272 lies outside them and stays the fresh machine's.
        expectRestoredOnly(loaded.processor, saved.processor, fresh.processor,
                           {{2240, 2269}, {2292, 2296}, {2304, 2320}});
        // In the machine record the restored parts include the colour, mode and plane fields
        // between 76 and 111, the two PIO bytes at 192, and the path, which runs from 4632 to the
        // record's end at 4888.
        expectRestoredOnly(loaded.record, saved.record, fresh.record, {{24, 72}, {76, 112}, {192, 194}, {4632, 4888}});

        // And that machine saves what it loaded, load after load.
        loadRecordImages(*m, loaded);
        EXPECT_TRUE(recordImages(*m) == loaded);
    }
}

TEST_F(SnapshotFormatTest, VersionOneZeroFileGetsTheDefaultTimer) {
    prepareMachine(modeMz2000);
    const MachineView before = view(*m);
    std::vector<uint8_t> bytes = buildSnapshot(*m);
    // Cuts out the 48 timer bytes; together with the older header this turns a current image into
    // a version 1.0 file of 146605 - 48 = 146557 bytes.
    bytes.erase(bytes.begin() + 25, bytes.begin() + 73);
    std::memcpy(bytes.data(), snapshotHeaderV10, 25);
    ASSERT_EQ(bytes.size(), 146557u);
    const std::string file = path("old.vexo");
    writeAll(file, bytes);

    clearMachineAsLoaderDoes();
    m->intervalTimer.padding = 0xBEEF;
    EXPECT_TRUE(loadSnapshot(*m, file));

    MachineView after = view(*m);
    const IntervalTimerState& t = m->intervalTimer;
    EXPECT_EQ(t.reload0, 31250);
    EXPECT_EQ(t.reload1, 43200);
    EXPECT_EQ(t.reload2, 65535);
    EXPECT_EQ(t.value0, 31250);
    EXPECT_EQ(t.value1, 43200);
    // Counter 2 starts at 0 although its reload value is 65535, unlike the other two, which start
    // at their reload values.
    EXPECT_EQ(t.value2, 0);
    EXPECT_EQ(t.readToggle[0] | t.readToggle[1] | t.readToggle[2], 0);
    EXPECT_EQ(t.writeToggle0 | t.writeToggle1 | t.writeToggle2 | t.reserved, 0);
    EXPECT_EQ(t.padding, 0xBEEF);  // the padding stays
    // The default timer and the cleared hidden registers are expected to differ from the saved
    // machine. They are copied over so that the comparison can cover everything else.
    after.timer = before.timer;
    // A 1.0 file holds no hidden processor state (see OlderVersionsLoad...).
    after.regs.wz = before.regs.wz, after.regs.q = before.regs.q, after.regs.eiDelay = before.regs.eiDelay;
    expectSameMachine(before, after);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SnapshotFormatTest, UnknownVersionRestoresNothing) {
    prepareMachine(modeMz80b);
    std::vector<uint8_t> bytes = buildSnapshot(*m);
    // Byte 23 is the last character of the header text, so only the version changes and the data
    // behind it stays well formed; a refusal can only come from the version.
    bytes[23] = '3';  // "Vexo-Trun State Save 1.3"
    const std::string file = path("future.vexo");
    writeAll(file, bytes);

    clearMachineAsLoaderDoes();
    const MachineView cleared = view(*m);
    EXPECT_FALSE(loadSnapshot(*m, file));

    MachineView after = view(*m);
    EXPECT_EQ(m->intervalTimer.reload0, 31250);  // the defaults are set before the header is checked
    after.timer = cleared.timer;
    expectSameMachine(cleared, after);
    EXPECT_EQ(m->cpu.pendingRequests.load() & requestResetBit,
              requestResetBit);  // runs from 0000 after the reset
    EXPECT_TRUE(host.titles.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Prog");
    EXPECT_EQ(host.messages[0].text, snapshotBadHeaderText);
}

TEST_F(SnapshotFormatTest, ShortFileRestoresWhatItHolds) {
    struct Case {
        const char* name;
        size_t size;
        // The records come back together or not at all: the file must reach offset 7313, the end
        // of the machine context. Sizes 100 and 7000 fall short of it and restore nothing, while
        // 7323 restores the records but not the latches.
        bool records;       // registers, context, mode came back
        bool latches;       // the stored latches came back
        // Memory comes back up to the last byte present: a size of 7341 + 1000 gives 1000 bytes of
        // RAM, and 146604 gives 16383 of the 16384 spare bytes.
        size_t ramBytes;    // main RAM bytes restored
        size_t spareBytes;  // spare-buffer bytes restored
        const char* message;
    };
    const Case cases[] = {
        {"inside the header", 24, false, false, 0, 0, snapshotBadHeaderText},
        {"inside the processor image", 100, false, false, 0, 0, snapshotTooShortText},
        {"inside the context image", 7000, false, false, 0, 0, snapshotTooShortText},
        {"inside the latches", 7313 + 10, true, false, 0, 0, snapshotTruncatedText},
        {"inside main RAM", 7341 + 1000, true, true, 1000, 0, snapshotTruncatedText},
        {"one byte short", 146604, true, true, 65536, 16383, snapshotTruncatedText},
        {"longer than needed", 146605 + 300, true, true, 65536, 16384, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        prepareMachine(modeMz80b);
        const MachineView before = view(*m);
        std::vector<uint8_t> bytes = buildSnapshot(*m);
        // Cuts the image, or in the longest case adds 300 bytes of EEh that the load has to
        // ignore.
        bytes.resize(c.size, 0xEE);
        const std::string file = path("short.vexo");
        writeAll(file, bytes);

        clearMachineAsLoaderDoes();
        // The result tells whether the records were restored, so a truncated file can load with
        // true and still raise a message.
        EXPECT_EQ(loadSnapshot(*m, file), c.records);
        const MachineView after = view(*m);

        EXPECT_EQ(after.regs == before.regs, c.records);
        EXPECT_EQ(after.regs.pc, c.records ? 0x4321 : 0);
        EXPECT_EQ(m->machineMode.load(), c.records ? modeMz80b : modeMz2000);
        EXPECT_EQ(after.latches == before.latches, c.latches);
        if (c.records && !c.latches) {
            EXPECT_EQ(m->ioLatches->latchE8, 0x10);  // MZ-80B default
        }
        for (size_t i = 0; i < mainRamSize; ++i) {
            ASSERT_EQ(after.ram[i], i < c.ramBytes ? before.ram[i] : 0) << i;
        }
        for (size_t i = 0; i < static_cast<size_t>(planeSize); ++i) {
            ASSERT_EQ(after.spare[i], i < c.spareBytes ? before.spare[i] : 0) << i;
        }
        if (c.message) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].text, c.message);
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

TEST_F(SnapshotFormatTest, ProcessorImageReadsBackOnlyItsRegisterHaltAndRequestBlocks) {
    prepareMachine(modeMz2000);
    std::array<uint8_t, processorImageSize> image = processorImage(*m);
    // Host values and pacing fields in a hostile image are ignored.
    std::fill(image.begin(), image.begin() + 2240, 0xAB);
    std::fill(image.begin() + 2272, image.begin() + 2308, 0xCD);
    // The halted word lies inside the range just filled but is one that a load restores, so it
    // gets a real value again.
    image[2292] = image[2293] = image[2294] = image[2295] = 0;  // halted: running
    image[2308] = requestInterruptBit;
    const int32_t perTick = m->cpu.tStatesPerTick.load();
    // A marker that differs from the CDh bytes the image holds at 2272; finding 99 afterwards
    // shows that the count was not loaded.
    m->cpu.totalTStates.store(99);
    m->cpu.halted.store(0);
    loadProcessorImage(*m, image.data(), snapshotVersion12);
    EXPECT_EQ(m->cpu.tStatesPerTick.load(), perTick);
    EXPECT_EQ(m->cpu.totalTStates.load(), 99u);
    EXPECT_EQ(m->cpu.halted.load(), 0u);
    EXPECT_EQ(m->cpu.pendingRequests.load(), requestInterruptBit);
    EXPECT_EQ(m->cpu.PC, 0x4321);
    EXPECT_EQ(m->cpu.interruptMode, 2);
}

// Version 1.1 and 1.0 files hold no hidden processor state (their word at
// 2304 is a host value): WZ, Q and the EI delay start at 0, as after
// power-on, and the rest comes back as stored.
TEST_F(SnapshotFormatTest, OlderVersionsLoadWithTheHiddenStateAtPowerOn) {
    for (int version : {snapshotVersion11, snapshotVersion10}) {
        SCOPED_TRACE(version);
        restart();
        prepareMachine(modeMz2000);
        const MachineView before = view(*m);
        std::vector<uint8_t> bytes = buildSnapshot(*m);
        // Uses the offsets of the current layout, so it has to come before the timer block is cut
        // out, which moves this word from 2377 to 2329.
        std::fill(bytes.begin() + 73 + 2304, bytes.begin() + 73 + 2308, 0x77);  // a host value
        // Versions 1.1 and 1.2 share one layout, so changing the header is enough for 1.1; the 1.0
        // case replaces it again below.
        std::memcpy(bytes.data(), snapshotHeaderV11, 25);
        if (version == snapshotVersion10) {
            bytes.erase(bytes.begin() + 25, bytes.begin() + 73);
            std::memcpy(bytes.data(), snapshotHeaderV10, 25);
        }
        const std::string file = path("older.vexo");
        writeAll(file, bytes);

        clearMachineAsLoaderDoes();
        // Non-zero values, so that the zeros found later must come from the load.
        m->cpu.WZ = 0x1234, m->cpu.Q = 0x55, m->cpu.eiDelay = 1;
        EXPECT_TRUE(loadSnapshot(*m, file));
        EXPECT_EQ(m->cpu.WZ, 0);
        EXPECT_EQ(m->cpu.Q, 0);
        EXPECT_EQ(m->cpu.eiDelay, 0);
        MachineView after = view(*m);
        after.regs.wz = before.regs.wz, after.regs.q = before.regs.q, after.regs.eiDelay = before.regs.eiDelay;
        if (version == snapshotVersion10) after.timer = before.timer;
        expectSameMachine(before, after);
    }
}

// The file written, loaded back over changed processor state and written
// again: the header and the processor block, hidden state included, come out
// byte for byte. (Loading marks the screen for repainting, so the machine
// record's refresh fields differ; the record images' test above covers them.)
TEST_F(SnapshotFormatTest, VersionOneTwoProcessorBlockRoundTripsByteForByte) {
    for (uint16_t mode : {modeMz2000, modeMz80b}) {
        SCOPED_TRACE(mode);
        restart();
        prepareMachine(mode);
        const std::vector<uint8_t> first = buildSnapshot(*m);
        ASSERT_EQ(checkSnapshotHeader(first), snapshotVersion12);
        const std::string file = path("again.vexo");
        writeAll(file, first);
        // The same machine is kept and only a few registers are changed. The processor block also
        // holds values that a load leaves alone, such as the T-state count, and a fresh machine
        // would write its own in their place.
        m->cpu.WZ = 0, m->cpu.Q = 0, m->cpu.eiDelay = 0;
        m->cpu.A = 0, m->cpu.PC = 0, m->cpu.R = 0;
        ASSERT_TRUE(loadSnapshot(*m, file));
        const std::vector<uint8_t> second = buildSnapshot(*m);
        ASSERT_EQ(second.size(), first.size());
        // Compares the first 73 + 2352 = 2425 bytes, which takes in the timer block between the
        // header and the processor block.
        for (size_t i = 0; i < 73 + processorImageSize; ++i) ASSERT_EQ(second[i], first[i]) << "offset " << i;
    }
}

}  // namespace
}  // namespace vexo::test
