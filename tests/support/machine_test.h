// A test that owns its machine: a fresh, wired machine on the test's
// platform, made for the test alone and destroyed with it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/platform.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"

namespace vexo::test {

// A fresh machine at 4 MHz on host (it reports through host from its
// creation on).
inline std::unique_ptr<MachineContext> machineFor(Platform& host) { return makeMachine(host, 4000); }

// The host is declared first, so that it outlives the machine.
template <typename HostPlatform>
class MachineTest : public ::testing::Test {
protected:
    HostPlatform host;
    std::unique_ptr<MachineContext> owned = machineFor(host);
    MachineContext& m = *owned;
};

}  // namespace vexo::test
