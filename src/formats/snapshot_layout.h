// The snapshot file's layout: a header and the byte images of the machine's
// records and memories in a fixed order. Version 1.2 is written; 1.0
// (without the interval-timer block), 1.1 and 1.2 are read. 1.2 has the
// layout of 1.1: it gives a reserved word of the processor image a meaning
// (the processor's hidden state, see snapshot/processor_image.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexo {

constexpr size_t snapshotHeaderSize = 25;
inline constexpr char snapshotHeaderV10[] = "Vexo-Trun State Save 1.0";
inline constexpr char snapshotHeaderV11[] = "Vexo-Trun State Save 1.1";
inline constexpr char snapshotHeaderV12[] = "Vexo-Trun State Save 1.2";
constexpr int snapshotVersion10 = 0;
constexpr int snapshotVersion11 = 1;
constexpr int snapshotVersion12 = 2;
constexpr int snapshotUnknown = 255;

// The blocks in file order.
enum class SnapshotBlock {
    header,
    intervalTimer,
    processor,
    machineContext,
    ioLatches,
    mainRam,
    textVram,
    plane1,
    plane2,
    plane3,
    infoText,
    spareVideoBuffer,
    count
};

struct SnapshotBlockPlace {
    size_t offset;
    size_t size;
};

// Offset and size of a block in a file of the version (0 = 1.0, 1 = 1.1,
// 2 = 1.2). Version 1.0 has no timer block (size 0); every later block is 48
// bytes earlier. 1.1 and 1.2 are laid out alike.
SnapshotBlockPlace snapshotBlockPlace(int version, SnapshotBlock block);
// 146557 for version 1.0, 146605 for versions 1.1 and 1.2.
size_t snapshotFileSize(int version);

// 0 for "Vexo-Trun State Save 1.0", 1 for "... 1.1", 2 for "... 1.2" (each
// followed by a 0 byte), 255 for anything else, a header shorter than 25
// bytes included.
int checkSnapshotHeader(std::span<const uint8_t> header);

// Block sizes in file order (versions 1.1 and 1.2): header, interval timer, processor,
// machine record, I/O latches, main RAM, text memory, three planes,
// information text, spare video buffer.
inline constexpr size_t snapshotBlockSizes[] = {25, 48, 2352, 4888, 28, 65536, 4096, 16384, 16384, 16384, 4096, 16384};

}  // namespace vexo
