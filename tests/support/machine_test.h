// A test that owns its machine: the test's platform becomes the process's,
// then a fresh, wired machine is made for the test alone and destroyed with it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"

namespace vexo::test {

// Makes host the process's platform (the machine reports through it from
// its creation on), then a fresh machine at 4 MHz.
inline std::unique_ptr<MachineContext> machineFor(Platform& host) {
    setPlatform(&host);
    return makeMachine(4000);
}

// The host is declared first, so that it outlives the machine.
template <typename HostPlatform>
class MachineTest : public ::testing::Test {
protected:
    HostPlatform host;
    std::unique_ptr<MachineContext> owned = machineFor(host);
    MachineContext& m = *owned;
};

}  // namespace vexo::test
