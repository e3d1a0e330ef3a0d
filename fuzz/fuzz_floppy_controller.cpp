// The floppy controller driven by a sequence of port accesses over a disk
// image: drive 0 holds the input's image as D88, drive 1 the same bytes as a
// raw 2D image.
//
// Input: a little-endian 16-bit length L, then L bytes of accesses (two bytes
// each: the first picks the port D8-DD and the direction, the second is the
// value written), then the image.
#include <algorithm>
#include <mutex>

#include "fuzz_machine.h"
#include "machine/machine_context.h"
#include "media/disk_drives.h"
#include "media/disk_image.h"
#include "media/floppy_controller.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MachineContext& m = fuzz::fuzzMachine();
    if (size < 2) return 0;
    const size_t length = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    const uint8_t* accesses = data + 2;
    const std::span<const uint8_t> image(data + 2 + length, size - 2 - length);
    seedFdcRandom(m, 1);
    seedSectorRandom(m, 1);
    {
        std::lock_guard<std::recursive_mutex> lock(driveMutex(m));
        loadDiskImage(diskDrive(m, 0), image, DiskImageKind::d88, "fuzz.d88");
        loadDiskImage(diskDrive(m, 1), image, DiskImageKind::raw2d, "fuzz.2d");
    }
    for (size_t i = 0; i + 1 < length; i += 2) {
        const uint8_t op = accesses[i];
        const uint8_t value = accesses[i + 1];
        const uint8_t port = static_cast<uint8_t>(0xD8 + (op & 0x7F) % 6);
        if (op & 0x80) {
            fdcPortOut(m, port, value);
        } else {
            // Reads repeat: the data request comes after several status reads.
            for (int n = 0; n <= (value & 0x0F); ++n) (void)fdcPortIn(m, port);
        }
    }
    resetDrives(m);
    return 0;
}
