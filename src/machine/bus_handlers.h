// Adapters that let the machine's devices, written as functions of the
// machine, serve as the processor's page and port handlers: the processor
// hands each handler its busContext, which is the machine that owns it.
#pragma once

#include <cstdint>

#include "machine/machine_context.h"

namespace vexo {

inline MachineContext& busMachine(void* context) { return *static_cast<MachineContext*>(context); }

template <uint8_t (*Read)(MachineContext&, uint16_t)>
uint8_t pageRead(void* context, uint16_t address) {
    return Read(busMachine(context), address);
}
template <void (*Write)(MachineContext&, uint16_t, uint8_t)>
void pageWrite(void* context, uint16_t address, uint8_t value) {
    Write(busMachine(context), address, value);
}
template <uint8_t (*In)(MachineContext&, uint8_t)>
uint8_t portRead(void* context, uint8_t port) {
    return In(busMachine(context), port);
}
template <void (*Out)(MachineContext&, uint8_t, uint8_t)>
void portWrite(void* context, uint8_t port, uint8_t value) {
    Out(busMachine(context), port, value);
}

}  // namespace vexo
