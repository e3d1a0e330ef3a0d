// Operand access shared by the instruction tables: registers by their 3-bit
// and 2-bit codes, register pairs composed from their bytes, immediate
// fetches, condition codes and the index registers.
#pragma once

#include <utility>

#include "cpu/flags.h"
#include "cpu/processor.h"

namespace vexo::ops {

// 8-bit registers by code: B C D E H L - A (code 6 is the memory operand).
template <unsigned Code>
inline uint8_t& reg8() {
    static_assert(Code != 6 && Code < 8);
    if constexpr (Code == 0)
        return cpu.B;
    else if constexpr (Code == 1)
        return cpu.C;
    else if constexpr (Code == 2)
        return cpu.D;
    else if constexpr (Code == 3)
        return cpu.E;
    else if constexpr (Code == 4)
        return cpu.H;
    else if constexpr (Code == 5)
        return cpu.L;
    else
        return cpu.A;
}

inline uint16_t pair(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>((hi << 8) | lo); }
inline void split(uint16_t v, uint8_t& hi, uint8_t& lo) {
    hi = static_cast<uint8_t>(v >> 8);
    lo = static_cast<uint8_t>(v);
}
inline uint16_t bc() { return pair(cpu.B, cpu.C); }
inline uint16_t de() { return pair(cpu.D, cpu.E); }
inline uint16_t hl() { return pair(cpu.H, cpu.L); }
inline void setBC(uint16_t v) { split(v, cpu.B, cpu.C); }
inline void setDE(uint16_t v) { split(v, cpu.D, cpu.E); }
inline void setHL(uint16_t v) { split(v, cpu.H, cpu.L); }

// Pairs by 2-bit code for loads and arithmetic: BC DE HL SP.
template <unsigned Code>
inline uint16_t getRR() {
    if constexpr (Code == 0)
        return bc();
    else if constexpr (Code == 1)
        return de();
    else if constexpr (Code == 2)
        return hl();
    else
        return cpu.SP;
}
template <unsigned Code>
inline void setRR(uint16_t v) {
    if constexpr (Code == 0)
        setBC(v);
    else if constexpr (Code == 1)
        setDE(v);
    else if constexpr (Code == 2)
        setHL(v);
    else
        cpu.SP = v;
}
// Pairs for PUSH and POP: BC DE HL AF.
template <unsigned Code>
inline uint16_t getQQ() {
    if constexpr (Code == 3)
        return pair(cpu.A, cpu.F);
    else
        return getRR<Code>();
}
template <unsigned Code>
inline void setQQ(uint16_t v) {
    if constexpr (Code == 3)
        split(v, cpu.A, cpu.F);
    else
        setRR<Code>(v);
}

VEXO_HOT_INLINE uint8_t fetch8() {
    const uint8_t v = readByte(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    return v;
}
VEXO_HOT_INLINE uint16_t fetch16() {
    const uint16_t v = readWord(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 2);
    return v;
}

// Condition codes: NZ Z NC C PO PE P M.
template <unsigned Code>
inline bool condition() {
    constexpr uint8_t masks[4] = {flagZ, flagC, flagP, flagS};
    const bool set = (cpu.F & masks[Code >> 1]) != 0;
    return (Code & 1) ? set : !set;
}

VEXO_HOT_INLINE void push(uint16_t v) {
    cpu.SP = static_cast<uint16_t>(cpu.SP - 2);
    writeWord(cpu.SP, v);
}
VEXO_HOT_INLINE uint16_t pop() {
    const uint16_t v = readWord(cpu.SP);
    cpu.SP = static_cast<uint16_t>(cpu.SP + 2);
    return v;
}

// Index registers: 0 = IX, 1 = IY.
template <int Idx>
inline uint16_t& indexReg() {
    if constexpr (Idx == 0)
        return cpu.IX;
    else
        return cpu.IY;
}
// Reads d at PC and returns the address index + d.
template <int Idx>
inline uint16_t indexedAddress() {
    const int8_t d = static_cast<int8_t>(fetch8());
    return static_cast<uint16_t>(indexReg<Idx>() + d);
}
// 8-bit register by code with H and L standing for the index register's halves.
template <int Idx, unsigned Code>
inline uint8_t getIndexed8() {
    if constexpr (Code == 4)
        return static_cast<uint8_t>(indexReg<Idx>() >> 8);
    else if constexpr (Code == 5)
        return static_cast<uint8_t>(indexReg<Idx>());
    else
        return reg8<Code>();
}
template <int Idx, unsigned Code>
inline void setIndexed8(uint8_t v) {
    uint16_t& x = indexReg<Idx>();
    if constexpr (Code == 4)
        x = static_cast<uint16_t>((x & 0x00FF) | (v << 8));
    else if constexpr (Code == 5)
        x = static_cast<uint16_t>((x & 0xFF00) | v);
    else
        reg8<Code>() = v;
}

// Builds a 256-entry table from a routine template.
template <template <unsigned> class Pick, std::size_t... I>
constexpr DispatchTable makeTable(std::index_sequence<I...>) {
    return DispatchTable{Pick<I>::routine...};
}

}  // namespace vexo::ops
