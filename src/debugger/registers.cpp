#include "debugger/registers.h"

#include <cctype>
#include <cstdio>

#include "machine/machine_context.h"

namespace vexo {

namespace {

struct Named {
    const char* name;
    int index;
    bool wide;
};
// Indexes: 0-9 the bytes A F B C D E H L I R; 10-21 the pairs; 22 IFF.
constexpr Named names[] = {
    {"a", 0, false},   {"f", 1, false},   {"b", 2, false},   {"c", 3, false},   {"d", 4, false},    {"e", 5, false},
    {"h", 6, false},   {"l", 7, false},   {"i", 8, false},   {"r", 9, false},   {"af", 10, true},   {"bc", 11, true},
    {"de", 12, true},  {"hl", 13, true},  {"ix", 14, true},  {"iy", 15, true},  {"sp", 16, true},   {"pc", 17, true},
    {"af'", 18, true}, {"bc'", 19, true}, {"de'", 20, true}, {"hl'", 21, true}, {"iff", 22, false}, {"iff1", 22, false},
};

uint8_t* byteRegister(int index) {
    uint8_t* const bytes[10] = {&machine().cpu.A, &machine().cpu.F, &machine().cpu.B, &machine().cpu.C,
                                &machine().cpu.D, &machine().cpu.E, &machine().cpu.H, &machine().cpu.L,
                                &machine().cpu.I, &machine().cpu.R};
    return bytes[index];
}

struct Pair {
    uint8_t* hi;
    uint8_t* lo;
};
Pair pairRegister(int index) {
    switch (index) {
        case 10:
            return {&machine().cpu.A, &machine().cpu.F};
        case 11:
            return {&machine().cpu.B, &machine().cpu.C};
        case 12:
            return {&machine().cpu.D, &machine().cpu.E};
        case 13:
            return {&machine().cpu.H, &machine().cpu.L};
        case 18:
            return {&machine().cpu.altA, &machine().cpu.altF};
        case 19:
            return {&machine().cpu.altB, &machine().cpu.altC};
        case 20:
            return {&machine().cpu.altD, &machine().cpu.altE};
        default:
            return {&machine().cpu.altH, &machine().cpu.altL};
    }
}

}  // namespace

std::optional<RegisterRef> findRegister(std::string_view name) {
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& n : names)
        if (lower == n.name) return RegisterRef{n.index, n.wide};
    return std::nullopt;
}

uint16_t readRegister(RegisterRef r) {
    if (r.index < 10) return *byteRegister(r.index);
    if (r.index == 22) return machine().cpu.iff1;
    if (r.index == 14) return machine().cpu.IX;
    if (r.index == 15) return machine().cpu.IY;
    if (r.index == 16) return machine().cpu.SP;
    if (r.index == 17) return machine().cpu.PC;
    const Pair p = pairRegister(r.index);
    return static_cast<uint16_t>(*p.hi << 8 | *p.lo);
}

void writeRegister(RegisterRef r, uint16_t value) {
    if (r.index < 10) {
        *byteRegister(r.index) = static_cast<uint8_t>(value);
        if (r.index == 9) machine().cpu.R = value & 0x7F;  // the loop keeps bit 7 of R clear
    } else if (r.index == 22) {
        machine().cpu.iff1 = machine().cpu.iff2 = value ? 1 : 0;
    } else if (r.index == 14) {
        machine().cpu.IX = value;
    } else if (r.index == 15) {
        machine().cpu.IY = value;
    } else if (r.index == 16) {
        machine().cpu.SP = value;
    } else if (r.index == 17) {
        machine().cpu.PC = value;
    } else {
        const Pair p = pairRegister(r.index);
        *p.hi = static_cast<uint8_t>(value >> 8);
        *p.lo = static_cast<uint8_t>(value);
    }
}

std::string registerLine() {
    char line[160];
    const auto pair = [](uint8_t h, uint8_t l) { return static_cast<unsigned>(h << 8 | l); };
    std::snprintf(line, sizeof line,
                  "PC=%04X SP=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X AF'=%04X BC'=%04X DE'=%04X "
                  "HL'=%04X I=%02X R=%02X IFF=%u",
                  machine().cpu.PC, machine().cpu.SP, pair(machine().cpu.A, machine().cpu.F),
                  pair(machine().cpu.B, machine().cpu.C), pair(machine().cpu.D, machine().cpu.E),
                  pair(machine().cpu.H, machine().cpu.L), machine().cpu.IX, machine().cpu.IY,
                  pair(machine().cpu.altA, machine().cpu.altF), pair(machine().cpu.altB, machine().cpu.altC),
                  pair(machine().cpu.altD, machine().cpu.altE), pair(machine().cpu.altH, machine().cpu.altL),
                  machine().cpu.I, machine().cpu.R, machine().cpu.iff1 ? 1u : 0u);
    return line;
}

}  // namespace vexo
