// Raw 2D disk images (.2d): insert, look every sector up, boot.
#include "disk_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexo::fuzz::runDiskTarget(data, size, false);
    return 0;
}
