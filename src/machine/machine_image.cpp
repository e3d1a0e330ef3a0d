// The byte images of MachineContext (4888 bytes) and IoLatches (28 bytes)
// that snapshots store. Written field by field, little-endian; pointers and
// host handles are written as 0, reserved bytes as 0.
#include <cstring>

#include "base/byte_order.h"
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

}  // namespace

std::array<uint8_t, machineImageSize> machineImage(MachineContext& m) {
    std::array<uint8_t, machineImageSize> image{};
    uint8_t* p = image.data();
    writeLe(p + atVramMapped, m.vramMapped, 4);
    writeLe(p + atTextVramSelected, m.textVramSelected, 4);
    writeLe(p + atGraphicsBank, m.graphicsBank, 4);
    writeLe(p + atTextDirty, m.textDirty.load(), 4);
    writeLe(p + atPlane1Dirty, m.plane1Dirty.load(), 4);
    writeLe(p + atPlane2Dirty, m.plane2Dirty.load(), 4);
    writeLe(p + atPlane3Dirty, m.plane3Dirty.load(), 4);
    writeLe(p + atFrameChanged, m.frameChanged.load(), 4);
    writeLe(p + atRefreshRequest, m.refreshRequest.load(), 4);
    writeLe(p + atRepaintRequest, m.repaintRequest.load(), 4);
    writeLe(p + atIplMenuActive, m.iplMenuActive.load(), 4);
    writeLe(p + atColourMonitor, m.colourMonitor.load(), 4);
    writeLe(p + atGraphicsOut, m.graphicsOut, 4);
    writeLe(p + atTextOut, m.textOut, 4);
    writeLe(p + atGraphicsFront, m.graphicsFront, 4);
    writeLe(p + atTextColour, m.textColour, 4);
    writeLe(p + atBackgroundColour, m.backgroundColour, 4);
    writeLe(p + atIplRequest, m.iplRequest.load(), 4);
    writeLe(p + atResetRequest, m.resetRequest.load(), 2);
    writeLe(p + atMachineMode, m.machineMode.load(), 2);
    writeLe(p + atPlane1Shown, m.plane1Shown, 1);
    writeLe(p + atPlane2Shown, m.plane2Shown, 1);
    writeLe(p + atPlane3Shown, m.plane3Shown, 1);
    writeLe(p + atPhysicalView, m.physicalView.load(), 1);
    writeLe(p + atVolumeDialogOpen, m.volumeDialogOpen.load(), 1);
    writeLe(p + atBoardsDialogOpen, m.boardsDialogOpen.load(), 1);
    writeLe(p + atModalDialogOpen, m.modalDialogOpen.load(), 4);
    writeLe(p + atCpuClockKhz, static_cast<uint32_t>(m.cpuClockKhz.load()), 4);
    writeLe(p + atProcessorHeld, m.processorHeld.load(), 4);
    writeLe(p + atPioVector, m.pioVector.load(), 1);
    writeLe(p + atPioMonitorBits, m.pioMonitorBits.load(), 1);
    writeLe(p + atTapePitch, m.tapePitch.load(), 4);
    writeLe(p + atTapeThreshold, m.tapeThreshold.load(), 4);
    writeLe(p + atTapeDialogOpen, m.tapeDialogOpen.load(), 4);
    writeLe(p + atTapeBoost, m.tapeBoost.load(), 4);
    writeLe(p + atMaxClockCount, m.maxClockCount.load(), 8);
    writeLe(p + atFont400, m.font400, 4);
    std::memcpy(p + atFontGlyphs, m.fontGlyphs, sizeof m.fontGlyphs);  // byte arrays, stored as they are
    std::memcpy(p + atPalettes, m.palettes, sizeof m.palettes);
    writeLe(p + atPaused, m.paused.load(), 4);
    writeLe(p + atInfoScreen, m.infoScreen.load(), 4);
    writeLe(p + atSoundMode, m.soundMode.load(), 1);
    writeLe(p + atKeyOptions, m.keyOptions.load(), 1);
    writeLe(p + atDelayPlay, m.delayPlay.load(), 1);
    writeLe(p + atOverlayShown, m.overlayShown.load(), 4);
    std::memcpy(p + atCurrentFile, m.currentFile, currentFileSize - 1);  // last byte stays 0
    return image;
}

void loadMachineImage(MachineContext& m, const uint8_t* p) {
    m.vramMapped = readLe32(p + atVramMapped);
    m.textVramSelected = readLe32(p + atTextVramSelected);
    m.graphicsBank = readLe32(p + atGraphicsBank);
    m.textDirty.store(readLe32(p + atTextDirty));
    m.plane1Dirty.store(readLe32(p + atPlane1Dirty));
    m.plane2Dirty.store(readLe32(p + atPlane2Dirty));
    m.plane3Dirty.store(readLe32(p + atPlane3Dirty));
    m.frameChanged.store(readLe32(p + atFrameChanged));
    m.refreshRequest.store(readLe32(p + atRefreshRequest));
    m.repaintRequest.store(readLe32(p + atRepaintRequest));
    m.iplMenuActive.store(readLe32(p + atIplMenuActive));
    m.colourMonitor.store(readLe32(p + atColourMonitor));
    m.graphicsOut = readLe32(p + atGraphicsOut);
    m.textOut = readLe32(p + atTextOut);
    m.graphicsFront = readLe32(p + atGraphicsFront);
    m.textColour = readLe32(p + atTextColour);
    m.backgroundColour = readLe32(p + atBackgroundColour);
    m.iplRequest.store(readLe32(p + atIplRequest));
    m.resetRequest.store(static_cast<uint16_t>(readLe(p + atResetRequest, 2)));
    m.machineMode.store(static_cast<uint16_t>(readLe(p + atMachineMode, 2)));
    m.plane1Shown = p[atPlane1Shown];
    m.plane2Shown = p[atPlane2Shown];
    m.plane3Shown = p[atPlane3Shown];
    m.pioVector.store(p[atPioVector]);
    m.pioMonitorBits.store(p[atPioMonitorBits]);
    // The path up to its terminating 0, at most 255 characters.
    size_t n = 0;
    while (n < currentFileSize - 1 && p[atCurrentFile + n] != 0) ++n;
    std::memcpy(m.currentFile, p + atCurrentFile, n);
    m.currentFile[n] = 0;
}

std::array<uint8_t, ioLatchesImageSize> ioLatchesImage(MachineContext& m) {
    const IoLatches& l = *m.ioLatches;
    std::array<uint8_t, ioLatchesImageSize> image{};
    const uint8_t bytes[24] = {l.fdcStatus,     l.fdcTrack,     l.fdcSector,     l.fdcData,       l.fdcDrive,
                               l.fdcSide,       l.reserved6[0], l.reserved6[1],  l.latchE0,       l.latchE1,
                               l.latchE2,       l.latchE3,      l.reserved12[0], l.reserved12[1], l.reserved12[2],
                               l.reserved12[3], l.latchE8,      l.reserved17[0], l.reserved17[1], l.reserved17[2],
                               l.latchF4,       l.latchF5,      l.latchF6,       l.latchF7};
    std::memcpy(image.data(), bytes, sizeof bytes);
    writeLe(image.data() + 24, l.scanAllRows.load(), 4);
    return image;
}

void loadIoLatchesImage(MachineContext& m, const uint8_t* p) {
    IoLatches& l = *m.ioLatches;
    std::atomic<uint8_t>* bytes[24] = {
        &l.fdcStatus,     &l.fdcTrack,      &l.fdcSector,     &l.fdcData,       &l.fdcDrive, &l.fdcSide,
        &l.reserved6[0],  &l.reserved6[1],  &l.latchE0,       &l.latchE1,       &l.latchE2,  &l.latchE3,
        &l.reserved12[0], &l.reserved12[1], &l.reserved12[2], &l.reserved12[3], &l.latchE8,  &l.reserved17[0],
        &l.reserved17[1], &l.reserved17[2], &l.latchF4,       &l.latchF5,       &l.latchF6,  &l.latchF7};
    for (int i = 0; i < 24; ++i) bytes[i]->store(p[i]);
    l.scanAllRows.store(readLe32(p + 24));
}

}  // namespace vexo
