#include "host/platform.h"

#include <cstdlib>

namespace vexo {

namespace {
Platform* current = nullptr;
}

Platform& platform() {
    if (!current) std::abort();  // main() sets the platform before anything uses it
    return *current;
}

void setPlatform(Platform* p) { current = p; }

}  // namespace vexo
