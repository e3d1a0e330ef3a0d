/*
 * Hands an event to the machine's handler or answers it itself; one load means the pointer tested
 * is the one called.
 */
#include "machine/device_events.h"

#include "machine/machine_context.h"

namespace vexo {

MessageAnswer reportDeviceEvent(MachineContext& m, const DeviceEvent& event) {
    if (const DeviceEventHandler handler = m.deviceEvents.load()) return handler(m, event);
    return event.buttons == MessageButtons::ok ? MessageAnswer::ok : MessageAnswer::no;
}

}  // namespace vexo
