// D88 disk images (.d88): parse, insert, look every sector up, boot.
#include "disk_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexo::fuzz::runDiskTarget(data, size, true);
    return 0;
}
