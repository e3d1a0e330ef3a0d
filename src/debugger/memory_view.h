// The debugger's views of memory: what the processor sees through the
// current memory map, and the raw stores behind it (main RAM, text VRAM,
// each graphics plane). Reading has no side effects on devices; writing
// through the processor's view goes through the page handlers, so the
// screen follows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexo {

struct MachineContext;

enum class MemorySpace { cpu, ram, textVram, plane1, plane2, plane3 };

// "cpu", "ram", "text", "plane1" ... and back.
const char* memorySpaceName(MemorySpace space);
std::optional<MemorySpace> findMemorySpace(std::string_view name);

// Bytes in the space (65536 for the processor's view and RAM).
uint32_t memorySpaceSize(MemorySpace space);
// Addresses wrap at the space's size.
uint8_t peekMemory(MachineContext& m, MemorySpace space, uint32_t address);
void pokeMemory(MachineContext& m, MemorySpace space, uint32_t address, uint8_t value);

}  // namespace vexo
