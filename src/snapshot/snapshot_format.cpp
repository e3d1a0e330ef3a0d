#include "snapshot/snapshot_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "machine/interval_timer.h"
#include "machine/lifecycle.h"
#include "snapshot/processor_image.h"
#include "system/port_tables.h"
#include "video/video_state.h"

namespace vexo {

namespace {

// The machine's images have the sizes the layout gives their blocks.
constexpr size_t blockSize(SnapshotBlock block) { return snapshotBlockSizes[static_cast<size_t>(block)]; }
static_assert(blockSize(SnapshotBlock::intervalTimer) == intervalTimerImageSize);
static_assert(blockSize(SnapshotBlock::processor) == processorImageSize);
static_assert(blockSize(SnapshotBlock::machineContext) == machineImageSize);
static_assert(blockSize(SnapshotBlock::ioLatches) == ioLatchesImageSize);
static_assert(blockSize(SnapshotBlock::mainRam) == mainRamSize);
static_assert(blockSize(SnapshotBlock::textVram) == textVramSize);
static_assert(blockSize(SnapshotBlock::plane1) == planeSize);
static_assert(blockSize(SnapshotBlock::infoText) == infoTextSize);
static_assert(blockSize(SnapshotBlock::spareVideoBuffer) == planeSize);

// Where the timer block of a version 1.0 file would be: the defaults it stands for.
void setTimerDefaults(MachineContext& m) {
    IntervalTimerState& t = m.intervalTimer;
    for (int32_t& toggle : t.readToggle) toggle = 0;
    t.writeToggle0 = t.writeToggle1 = t.writeToggle2 = 0;
    t.reload0 = 31250;
    t.reload1 = 43200;
    t.reload2 = 65535;
    t.reserved = 0;
    t.value2 = 0;
    t.value1 = 43200;
    t.value0 = 31250;
}

// The memory that a memory block fills.
uint8_t* memoryOf(const MachineContext& m, SnapshotBlock block) {
    switch (block) {
        case SnapshotBlock::mainRam:
            return m.mainRam;
        case SnapshotBlock::textVram:
            return m.textVram;
        case SnapshotBlock::plane1:
            return m.graphicsPlane1;
        case SnapshotBlock::plane2:
            return m.graphicsPlane2;
        case SnapshotBlock::plane3:
            return m.graphicsPlane3;
        case SnapshotBlock::infoText:
            return m.infoText;
        case SnapshotBlock::spareVideoBuffer:
            return m.spareVideoBuffer;
        default:
            return nullptr;
    }
}

constexpr SnapshotBlock memoryBlocks[] = {
    SnapshotBlock::mainRam, SnapshotBlock::textVram, SnapshotBlock::plane1,          SnapshotBlock::plane2,
    SnapshotBlock::plane3,  SnapshotBlock::infoText, SnapshotBlock::spareVideoBuffer};

// Mode install from the restored machineMode.
void installRestoredMode(MachineContext& m, const uint8_t* latches) {
    const bool mz80b = m.machineMode.load() != modeMz2000;
    if (mz80b)
        installMz80bMode(m);
    else
        installMz2000Mode(m);
    // Without stored latches the mode's defaults are replayed, which still
    // rebuilds the memory map from the restored flags.
    if (latches) loadIoLatchesImage(m, latches);
    reapplyLatches(m);
}

}  // namespace

std::vector<uint8_t> buildSnapshot(MachineContext& m) {
    std::vector<uint8_t> file;
    buildSnapshot(m, file);
    return file;
}

void buildSnapshot(MachineContext& m, std::vector<uint8_t>& file) {
    file.clear();
    file.reserve(snapshotFileSize(snapshotVersion12));
    const auto append = [&](const uint8_t* data, size_t size) { file.insert(file.end(), data, data + size); };
    append(reinterpret_cast<const uint8_t*>(snapshotHeaderV12), snapshotHeaderSize);
    append(intervalTimerImage(m).data(), intervalTimerImageSize);
    append(processorImage(m).data(), processorImageSize);
    {
        // The palettes in the record are the view's: painted on the UI and
        // refresh threads under its lock.
        std::lock_guard lock(m.video->viewMutex);
        append(machineImage(m).data(), machineImageSize);
    }
    append(ioLatchesImage(m).data(), ioLatchesImageSize);
    for (SnapshotBlock block : memoryBlocks) {
        const uint8_t* memory = memoryOf(m, block);
        append(memory, snapshotBlockPlace(snapshotVersion12, block).size);
    }
}

SnapshotRestoreResult restoreSnapshot(MachineContext& m, std::span<const uint8_t> bytes) {
    SnapshotRestoreResult result;
    result.actualSize = bytes.size();
    setTimerDefaults(m);

    result.version = checkSnapshotHeader(bytes);
    if (result.version == snapshotUnknown) {
        result.status = SnapshotRestoreStatus::badHeader;
        return result;
    }
    const int version = result.version;
    result.expectedSize = snapshotFileSize(version);
    result.status =
        bytes.size() < result.expectedSize ? SnapshotRestoreStatus::truncated : SnapshotRestoreStatus::restored;

    const auto whole = [&](SnapshotBlock block) -> const uint8_t* {
        const SnapshotBlockPlace place = snapshotBlockPlace(version, block);
        return place.offset + place.size <= bytes.size() ? bytes.data() + place.offset : nullptr;
    };

    // The records come back only when the file holds all three images.
    const SnapshotBlockPlace contextPlace = snapshotBlockPlace(version, SnapshotBlock::machineContext);
    if (contextPlace.offset + contextPlace.size > bytes.size()) return result;
    if (version != snapshotVersion10) loadIntervalTimerImage(m, whole(SnapshotBlock::intervalTimer));
    loadProcessorImage(m, whole(SnapshotBlock::processor), version);
    {
        std::lock_guard lock(m.video->viewMutex);  // the palettes, as above
        loadMachineImage(m, whole(SnapshotBlock::machineContext));
    }
    result.storedCurrentFile = m.currentFile;
    result.recordsRestored = true;

    // The mode install clears the PIO's vector and monitored bits; the
    // snapshot's values are put back after it.
    const uint8_t pioVector = m.pioVector.load();
    const uint8_t pioMonitorBits = m.pioMonitorBits.load();
    installRestoredMode(m, whole(SnapshotBlock::ioLatches));
    m.pioVector.store(pioVector);
    m.pioMonitorBits.store(pioMonitorBits);

    for (SnapshotBlock block : memoryBlocks) {
        const SnapshotBlockPlace place = snapshotBlockPlace(version, block);
        if (place.offset >= bytes.size()) break;
        const size_t n = std::min(place.size, bytes.size() - place.offset);
        std::memcpy(memoryOf(m, block), bytes.data() + place.offset, n);
    }
    return result;
}

}  // namespace vexo
