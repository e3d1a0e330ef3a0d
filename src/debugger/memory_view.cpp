/*
 * Gives the debugger byte access to memory by space and address. Each access first wraps the
 * address at the space's size, then takes one of two paths: the processor's view goes through
 * readByte and writeByte on the CPU record, while the other spaces index an array of the
 * MachineContext directly. One table serves the conversion between names and spaces in both
 * directions.
 */
#include "debugger/memory_view.h"

#include "machine/machine_context.h"

namespace vexo {

namespace {

struct SpaceInfo {
    MemorySpace space;
    const char* name;
};
constexpr SpaceInfo spaces[] = {{MemorySpace::cpu, "cpu"},       {MemorySpace::ram, "ram"},
                                {MemorySpace::textVram, "text"}, {MemorySpace::plane1, "plane1"},
                                {MemorySpace::plane2, "plane2"}, {MemorySpace::plane3, "plane3"}};

uint8_t* store(MachineContext& m, MemorySpace space) {
    switch (space) {
        case MemorySpace::ram:
            return m.mainRam;
        case MemorySpace::textVram:
            return m.textVram;
        case MemorySpace::plane1:
            return m.graphicsPlane1;
        case MemorySpace::plane2:
            return m.graphicsPlane2;
        case MemorySpace::plane3:
            return m.graphicsPlane3;
        case MemorySpace::cpu:
            // Null stands for the processor's view, which peekMemory and pokeMemory have already
            // handled when they call this.
            break;
    }
    return nullptr;
}

}  // namespace

const char* memorySpaceName(MemorySpace space) {
    for (const SpaceInfo& s : spaces)
        if (s.space == space) return s.name;
    return "cpu";
}

std::optional<MemorySpace> findMemorySpace(std::string_view name) {
    for (const SpaceInfo& s : spaces)
        if (name == s.name) return s.space;
    return std::nullopt;
}

uint32_t memorySpaceSize(MemorySpace space) {
    switch (space) {
        case MemorySpace::cpu:
        case MemorySpace::ram:
            return mainRamSize;
        case MemorySpace::textVram:
            return textVramSize;
        default:
            return planeSize;
    }
}

uint8_t peekMemory(MachineContext& m, MemorySpace space, uint32_t address) {
    // With a size of 65536, address 0x10005 becomes 5, so the index below stays within the space.
    address %= memorySpaceSize(space);
    if (space == MemorySpace::cpu) {
        // The page's store directly where it has one; handlers (VRAM) are
        // plain reads of their stores.
        return readByte(m.cpu, address);
    }
    const uint8_t* s = store(m, space);
    return s ? s[address] : 0xFF;
}

void pokeMemory(MachineContext& m, MemorySpace space, uint32_t address, uint8_t value) {
    address %= memorySpaceSize(space);
    if (space == MemorySpace::cpu) {
        writeByte(m.cpu, address, value);
        return;
    }
    if (uint8_t* s = store(m, space)) {
        s[address] = value;
        // The store was changed without its page handlers, so the screen learns of the new byte
        // through this request.
        requestFullRepaint(m);
    }
}

}  // namespace vexo
