/*
 * Holds the one hook table; a reset assigns a freshly defaulted one.
 */
#include "machine/device_hooks.h"

namespace vexo {

DeviceHooks deviceHooks;

void resetDeviceHooks() { deviceHooks = DeviceHooks{}; }

}  // namespace vexo
