// The exported board services (declared for boards in vexotrun/board.h) as a
// table of names and addresses, for the loader and for tests.
#pragma once

#include <array>

#include "vexotrun/board.h"

namespace vexo {

constexpr int hostServiceCount = 32;

struct HostService {
    const char* name;
    void* address;
};

// All 32 services, in the order of board.h.
const std::array<HostService, hostServiceCount>& hostServices();

}  // namespace vexo
