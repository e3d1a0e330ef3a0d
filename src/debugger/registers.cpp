/*
 * Looks up registers by name and reads, writes and prints them on a Z80State. findRegister turns a
 * name into a RegisterRef whose index is the key for everything after it: readRegister and
 * writeRegister pick the field from that number alone and do not look at the wide flag. The index
 * ranges in the table, the byte array and the pair switch must therefore change together.
 */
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

// The index must be 0 to 9, in the order of the name table; there is no range check here, so
// callers test it first.
uint8_t* byteRegister(Z80State& cpu, int index) {
    uint8_t* const bytes[10] = {&cpu.A, &cpu.F, &cpu.B, &cpu.C, &cpu.D, &cpu.E, &cpu.H, &cpu.L, &cpu.I, &cpu.R};
    return bytes[index];
}

struct Pair {
    uint8_t* hi;
    uint8_t* lo;
};
// Covers the pairs kept as two separate bytes. Indexes 14 to 17 must not reach this switch,
// because the default would hand back HL' for them.
Pair pairRegister(Z80State& cpu, int index) {
    switch (index) {
        case 10:
            return {&cpu.A, &cpu.F};
        case 11:
            return {&cpu.B, &cpu.C};
        case 12:
            return {&cpu.D, &cpu.E};
        case 13:
            return {&cpu.H, &cpu.L};
        case 18:
            return {&cpu.altA, &cpu.altF};
        case 19:
            return {&cpu.altB, &cpu.altC};
        case 20:
            return {&cpu.altD, &cpu.altE};
        default:
            return {&cpu.altH, &cpu.altL};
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

uint16_t readRegister(Z80State& cpu, RegisterRef r) {
    if (r.index < 10) return *byteRegister(cpu, r.index);
    if (r.index == 22) return cpu.iff1;
    // IX, IY, SP and PC are single 16-bit fields, so they are taken before the pair lookup.
    if (r.index == 14) return cpu.IX;
    if (r.index == 15) return cpu.IY;
    if (r.index == 16) return cpu.SP;
    if (r.index == 17) return cpu.PC;
    const Pair p = pairRegister(cpu, r.index);
    return static_cast<uint16_t>(*p.hi << 8 | *p.lo);
}

void writeRegister(Z80State& cpu, RegisterRef r, uint16_t value) {
    // A byte register keeps the low half of the value: writing 0x1234 to A stores 0x34.
    if (r.index < 10) {
        *byteRegister(cpu, r.index) = static_cast<uint8_t>(value);
    } else if (r.index == 22) {
        // Any nonzero value counts as 1 and sets both flip-flops, although reading returns iff1
        // alone.
        cpu.iff1 = cpu.iff2 = value ? 1 : 0;
    } else if (r.index == 14) {
        cpu.IX = value;
    } else if (r.index == 15) {
        cpu.IY = value;
    } else if (r.index == 16) {
        cpu.SP = value;
    } else if (r.index == 17) {
        cpu.PC = value;
    } else {
        // Writing 0x1234 to BC puts 0x12 in B and 0x34 in C; readRegister joins them again in the
        // same order.
        const Pair p = pairRegister(cpu, r.index);
        *p.hi = static_cast<uint8_t>(value >> 8);
        *p.lo = static_cast<uint8_t>(value);
    }
}

std::string registerLine(Z80State& cpu) {
    // With four-digit words and two-digit bytes the line takes 115 characters, so a longer format
    // must be checked against this size.
    char line[160];
    const auto pair = [](uint8_t h, uint8_t l) { return static_cast<unsigned>(h << 8 | l); };
    std::snprintf(line, sizeof line,
                  "PC=%04X SP=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X AF'=%04X BC'=%04X DE'=%04X "
                  "HL'=%04X I=%02X R=%02X IFF=%u",
                  cpu.PC, cpu.SP, pair(cpu.A, cpu.F), pair(cpu.B, cpu.C), pair(cpu.D, cpu.E), pair(cpu.H, cpu.L),
                  cpu.IX, cpu.IY, pair(cpu.altA, cpu.altF), pair(cpu.altB, cpu.altC), pair(cpu.altD, cpu.altE),
                  pair(cpu.altH, cpu.altL), cpu.I, cpu.R, cpu.iff1 ? 1u : 0u);
    return line;
}

}  // namespace vexo
