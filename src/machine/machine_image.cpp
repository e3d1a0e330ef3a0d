// The byte images of MachineContext (4888 bytes) and IoLatches (28 bytes)
// that snapshots store. One visit routine per image writes and reads the
// fields, little-endian; pointers and host handles are written as 0,
// reserved bytes as 0.
#include <atomic>

#include "base/snapshot_visitor.h"
#include "machine/lifecycle.h"

namespace vexo {

namespace {

// Offsets of the fields in the record image.
constexpr int atVramMapped = 28, atTextVramSelected = 32, atGraphicsBank = 36;
constexpr int atTextDirty = 40, atPlane1Dirty = 44, atPlane2Dirty = 48, atPlane3Dirty = 52;
constexpr int atFrameChanged = 56, atRefreshRequest = 60, atRepaintRequest = 64, atIplMenuActive = 68;
constexpr int atColourMonitor = 76, atGraphicsOut = 80, atTextOut = 84, atGraphicsFront = 88;
constexpr int atTextColour = 92, atBackgroundColour = 96, atIplRequest = 100;
constexpr int atResetRequest = 104, atMachineMode = 106;
constexpr int atPlane1Shown = 108, atPlane2Shown = 109, atPlane3Shown = 110;
constexpr int atPhysicalView = 112, atVolumeDialogOpen = 113, atBoardsDialogOpen = 114;
constexpr int atModalDialogOpen = 176, atCpuClockKhz = 184, atProcessorHeld = 188;
constexpr int atPioVector = 192, atPioMonitorBits = 193;
constexpr int atTapePitch = 220, atTapeThreshold = 224, atTapeDialogOpen = 228, atTapeBoost = 232;
constexpr int atMaxClockCount = 240, atFont400 = 248, atFontGlyphs = 252, atPalettes = 4348;
constexpr int atPaused = 4604, atInfoScreen = 4608;
constexpr int atSoundMode = 4613, atKeyOptions = 4614, atDelayPlay = 4615, atOverlayShown = 4616;
constexpr int atCurrentFile = 4632;

static_assert(atCurrentFile + currentFileSize == machineImageSize);
static_assert(atPalettes + 256 == atPaused);
static_assert(atFontGlyphs + 4096 == atPalettes);

// The machine record, the one field list for saving and loading. Loading
// restores offsets 24-71, 76-111, 192-193 and currentFile; the rest (dialog
// flags, clock, tape settings, font, palettes, options) the running program
// keeps. Pointers and host handles between the fields are written as 0.
void visitMachineRecord(SnapshotVisitor& v, MachineContext& m) {
    v.at(atVramMapped).u32(m.vramMapped);
    v.at(atTextVramSelected).u32(m.textVramSelected);
    v.at(atGraphicsBank).u32(m.graphicsBank);
    v.at(atTextDirty).u32(m.textDirty);
    v.at(atPlane1Dirty).u32(m.plane1Dirty);
    v.at(atPlane2Dirty).u32(m.plane2Dirty);
    v.at(atPlane3Dirty).u32(m.plane3Dirty);
    v.at(atFrameChanged).u32(m.frameChanged);
    v.at(atRefreshRequest).u32(m.refreshRequest);
    v.at(atRepaintRequest).u32(m.repaintRequest);
    v.at(atIplMenuActive).u32(m.iplMenuActive);
    v.at(atColourMonitor).u32(m.colourMonitor);
    v.at(atGraphicsOut).u32(m.graphicsOut);
    v.at(atTextOut).u32(m.textOut);
    v.at(atGraphicsFront).u32(m.graphicsFront);
    v.at(atTextColour).u32(m.textColour);
    v.at(atBackgroundColour).u32(m.backgroundColour);
    v.at(atIplRequest).u32(m.iplRequest);
    v.at(atResetRequest).u16(m.resetRequest);
    v.at(atMachineMode).u16(m.machineMode);
    v.at(atPlane1Shown).u8(m.plane1Shown);
    v.at(atPlane2Shown).u8(m.plane2Shown);
    v.at(atPlane3Shown).u8(m.plane3Shown);
    v.at(atPhysicalView).writeOnlyU8(m.physicalView.load());
    // The dialog flags are the window's (the session's), and no dialog is
    // open while a snapshot is taken: their bytes are 0, as they always were.
    v.at(atVolumeDialogOpen).writeOnlyU8(0);
    v.at(atBoardsDialogOpen).writeOnlyU8(0);
    v.at(atModalDialogOpen).writeOnlyU32(0);
    v.at(atCpuClockKhz).writeOnlyI32(m.cpuClockKhz.load());
    v.at(atProcessorHeld).writeOnlyU32(m.processorHeld.load());
    v.at(atPioVector).u8(m.pioVector);
    v.at(atPioMonitorBits).u8(m.pioMonitorBits);
    v.at(atTapePitch).writeOnlyU32(m.tapePitch.load());
    v.at(atTapeThreshold).writeOnlyU32(m.tapeThreshold.load());
    v.at(atTapeDialogOpen).writeOnlyU32(0);
    v.at(atTapeBoost).writeOnlyU32(m.tapeBoost.load());
    v.at(atMaxClockCount).writeOnlyU64(m.maxClockCount.load());
    v.at(atFont400).writeOnlyU32(m.font400);
    v.at(atFontGlyphs).writeOnlyBytes(m.fontGlyphs, sizeof m.fontGlyphs);  // byte arrays, stored as they are
    v.at(atPalettes).writeOnlyBytes(m.palettes, sizeof m.palettes);
    v.at(atPaused).writeOnlyU32(m.paused.load());
    v.at(atInfoScreen).writeOnlyU32(m.infoScreen.load());
    v.at(atSoundMode).writeOnlyU8(m.soundMode.load());
    v.at(atKeyOptions).writeOnlyU8(m.keyOptions.load());
    v.at(atDelayPlay).writeOnlyU8(m.delayPlay.load());
    v.at(atOverlayShown).writeOnlyU32(m.overlayShown.load());
    // The path up to its terminating 0, at most 255 characters; the last byte is 0.
    v.at(atCurrentFile).text(m.currentFile, currentFileSize);
}

// The I/O latches, the one field list for saving and loading: 24 latch
// bytes (reserved ones included) and the scan-all-rows word.
void visitIoLatches(SnapshotVisitor& v, IoLatches& l) {
    for (std::atomic<uint8_t>* b : {&l.fdcStatus, &l.fdcTrack, &l.fdcSector, &l.fdcData, &l.fdcDrive, &l.fdcSide})
        v.u8(*b);
    for (std::atomic<uint8_t>& b : l.reserved6) v.u8(b);
    for (std::atomic<uint8_t>* b : {&l.latchE0, &l.latchE1, &l.latchE2, &l.latchE3}) v.u8(*b);
    for (std::atomic<uint8_t>& b : l.reserved12) v.u8(b);
    v.u8(l.latchE8);
    for (std::atomic<uint8_t>& b : l.reserved17) v.u8(b);
    for (std::atomic<uint8_t>* b : {&l.latchF4, &l.latchF5, &l.latchF6, &l.latchF7}) v.u8(*b);
    v.u32(l.scanAllRows);
}

}  // namespace

std::array<uint8_t, machineImageSize> machineImage(MachineContext& m) {
    std::array<uint8_t, machineImageSize> image{};
    SnapshotVisitor v = SnapshotVisitor::saving(image);
    visitMachineRecord(v, m);
    return image;
}

void loadMachineImage(MachineContext& m, const uint8_t* image) {
    SnapshotVisitor v = SnapshotVisitor::loading({image, machineImageSize});
    visitMachineRecord(v, m);
}

std::array<uint8_t, ioLatchesImageSize> ioLatchesImage(MachineContext& m) {
    std::array<uint8_t, ioLatchesImageSize> image{};
    SnapshotVisitor v = SnapshotVisitor::saving(image);
    visitIoLatches(v, *m.ioLatches);
    return image;
}

void loadIoLatchesImage(MachineContext& m, const uint8_t* image) {
    SnapshotVisitor v = SnapshotVisitor::loading({image, ioLatchesImageSize});
    visitIoLatches(v, *m.ioLatches);
}

}  // namespace vexo
