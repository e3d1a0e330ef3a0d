// Operand access shared by the instruction tables: registers by their 3-bit
// and 2-bit codes, register pairs composed from their bytes, immediate
// fetches, condition codes and the index registers.
//
// Every helper takes the state it works on: the processor record itself (the
// tables and step()), or the run loop's local copy of the registers, which
// supplies its own bus functions (busRead, busWrite, busIn, busOut, prefixed,
// record, addToTotal, found by argument-dependent lookup).
#pragma once

#include <utility>

#include "cpu/flags.h"
#include "cpu/processor.h"

namespace vexo {

// The bus as seen from the processor record: the paged bus and the port table.
VEXO_HOT_INLINE uint8_t busRead(Z80State& cpu, uint32_t address) { return readByte(cpu, address); }
VEXO_HOT_INLINE void busWrite(Z80State& cpu, uint32_t address, uint8_t value) { writeByte(cpu, address, value); }
VEXO_HOT_INLINE uint8_t busIn(Z80State& cpu, uint32_t port) { return portIn(cpu, port); }
VEXO_HOT_INLINE void busOut(Z80State& cpu, uint32_t port, uint8_t value) { portOut(cpu, port, value); }
// The processor record behind the state.
VEXO_HOT_INLINE Z80State& record(Z80State& cpu) { return cpu; }
// Adds T-states to the record's count (the processor thread is its only writer).
VEXO_HOT_INLINE void addToTotal(Z80State& cpu, int32_t t) {
    cpu.totalTStates.store(cpu.totalTStates.load(std::memory_order_relaxed) + static_cast<uint64_t>(t),
                           std::memory_order_relaxed);
}

namespace ops {

// 8-bit registers by code: B C D E H L - A (code 6 is the memory operand).
template <unsigned Code, class S>
VEXO_HOT_INLINE uint8_t& reg8(S& s) {
    static_assert(Code != 6 && Code < 8);
    if constexpr (Code == 0)
        return s.B;
    else if constexpr (Code == 1)
        return s.C;
    else if constexpr (Code == 2)
        return s.D;
    else if constexpr (Code == 3)
        return s.E;
    else if constexpr (Code == 4)
        return s.H;
    else if constexpr (Code == 5)
        return s.L;
    else
        return s.A;
}

inline uint16_t pair(uint8_t hi, uint8_t lo) { return static_cast<uint16_t>((hi << 8) | lo); }
inline void split(uint16_t v, uint8_t& hi, uint8_t& lo) {
    hi = static_cast<uint8_t>(v >> 8);
    lo = static_cast<uint8_t>(v);
}
template <class S>
VEXO_HOT_INLINE uint16_t bc(S& s) {
    return pair(s.B, s.C);
}
template <class S>
VEXO_HOT_INLINE uint16_t de(S& s) {
    return pair(s.D, s.E);
}
template <class S>
VEXO_HOT_INLINE uint16_t hl(S& s) {
    return pair(s.H, s.L);
}
template <class S>
VEXO_HOT_INLINE void setBC(S& s, uint16_t v) {
    split(v, s.B, s.C);
}
template <class S>
VEXO_HOT_INLINE void setDE(S& s, uint16_t v) {
    split(v, s.D, s.E);
}
template <class S>
VEXO_HOT_INLINE void setHL(S& s, uint16_t v) {
    split(v, s.H, s.L);
}

// Pairs by 2-bit code for loads and arithmetic: BC DE HL SP.
template <unsigned Code, class S>
VEXO_HOT_INLINE uint16_t getRR(S& s) {
    if constexpr (Code == 0)
        return bc(s);
    else if constexpr (Code == 1)
        return de(s);
    else if constexpr (Code == 2)
        return hl(s);
    else
        return s.SP;
}
template <unsigned Code, class S>
VEXO_HOT_INLINE void setRR(S& s, uint16_t v) {
    if constexpr (Code == 0)
        setBC(s, v);
    else if constexpr (Code == 1)
        setDE(s, v);
    else if constexpr (Code == 2)
        setHL(s, v);
    else
        s.SP = v;
}
// Pairs for PUSH and POP: BC DE HL AF.
template <unsigned Code, class S>
VEXO_HOT_INLINE uint16_t getQQ(S& s) {
    if constexpr (Code == 3)
        return pair(s.A, s.F);
    else
        return getRR<Code>(s);
}
template <unsigned Code, class S>
VEXO_HOT_INLINE void setQQ(S& s, uint16_t v) {
    if constexpr (Code == 3)
        split(v, s.A, s.F);
    else
        setRR<Code>(s, v);
}

// Low byte at address, high byte at address + 1 (mod 65536), each through its own page.
template <class S>
VEXO_HOT_INLINE uint16_t readWord(S& s, uint32_t address) {
    const uint8_t lo = busRead(s, address & 0xFFFF);
    return static_cast<uint16_t>(lo | (busRead(s, (address + 1) & 0xFFFF) << 8));
}
// Low byte first, then the high byte.
template <class S>
VEXO_HOT_INLINE void writeWord(S& s, uint32_t address, uint16_t value) {
    busWrite(s, address & 0xFFFF, static_cast<uint8_t>(value));
    busWrite(s, (address + 1) & 0xFFFF, static_cast<uint8_t>(value >> 8));
}

template <class S>
VEXO_HOT_INLINE uint8_t fetch8(S& s) {
    const uint8_t v = busRead(s, s.PC);
    s.PC = static_cast<uint16_t>(s.PC + 1);
    return v;
}
template <class S>
VEXO_HOT_INLINE uint16_t fetch16(S& s) {
    const uint16_t v = readWord(s, s.PC);
    s.PC = static_cast<uint16_t>(s.PC + 2);
    return v;
}

}  // namespace ops

// The refresh register counts every opcode fetch (M1 cycle) in its low 7
// bits; bit 7 stays as LD R,A set it.
VEXO_HOT_INLINE void countRefresh(Z80State& cpu) {
    cpu.R = static_cast<uint8_t>((cpu.R & 0x80) | ((cpu.R + 1) & 0x7F));
}

namespace ops {

// The opcode fetch at PC, with its refresh count (found by argument-dependent
// lookup: the run loop counts on a local copy of its own).
template <class S>
VEXO_HOT_INLINE uint8_t fetchOpcode(S& s) {
    countRefresh(s);
    return fetch8(s);
}

// WZ (MEMPTR) lives in the record in both forms of the state: instructions
// only write it, and only BIT n,(HL) and the block compares read it.
template <class S>
VEXO_HOT_INLINE void setWZ(S& s, uint32_t value) {
    record(s).WZ = static_cast<uint16_t>(value);
}

// What an instruction leaves in the Q latch: the flags, when it wrote them;
// 0, when it wrote none; a prefix leaves it to the instruction it begins.
enum class FlagEffect : uint8_t { writes, none, prefix };
template <FlagEffect Effect, class S>
VEXO_HOT_INLINE void latchQ(S& s) {
    if constexpr (Effect == FlagEffect::writes)
        s.Q = s.F;
    else if constexpr (Effect == FlagEffect::none)
        s.Q = 0;
}

}  // namespace ops

// Fetches the opcode at PC (counting R) and runs its routine from table.
VEXO_HOT_INLINE int32_t executeNext(Z80State& cpu, OpcodeTable table) {
    return dispatchTable(table)[ops::fetchOpcode(cpu)](cpu);
}
// A prefixed instruction on the record: its routine from the prefix's table.
VEXO_HOT_INLINE int32_t prefixed(Z80State& cpu, OpcodeTable table) { return executeNext(cpu, table); }

namespace ops {

// Condition codes: NZ Z NC C PO PE P M.
template <unsigned Code, class S>
VEXO_HOT_INLINE bool condition(S& s) {
    constexpr uint8_t masks[4] = {flagZ, flagC, flagP, flagS};
    const bool set = (s.F & masks[Code >> 1]) != 0;
    return (Code & 1) ? set : !set;
}

template <class S>
VEXO_HOT_INLINE void push(S& s, uint16_t v) {
    s.SP = static_cast<uint16_t>(s.SP - 2);
    writeWord(s, s.SP, v);
}
template <class S>
VEXO_HOT_INLINE uint16_t pop(S& s) {
    const uint16_t v = readWord(s, s.SP);
    s.SP = static_cast<uint16_t>(s.SP + 2);
    return v;
}

// Index registers: 0 = IX, 1 = IY.
template <int Idx, class S>
VEXO_HOT_INLINE uint16_t& indexReg(S& s) {
    if constexpr (Idx == 0)
        return s.IX;
    else
        return s.IY;
}
// Reads d at PC and returns the address index + d, which WZ takes.
template <int Idx, class S>
VEXO_HOT_INLINE uint16_t indexedAddress(S& s) {
    const int8_t d = static_cast<int8_t>(fetch8(s));
    const uint16_t a = static_cast<uint16_t>(indexReg<Idx>(s) + d);
    setWZ(s, a);
    return a;
}
// 8-bit register by code with H and L standing for the index register's halves.
template <int Idx, unsigned Code, class S>
VEXO_HOT_INLINE uint8_t getIndexed8(S& s) {
    if constexpr (Code == 4)
        return static_cast<uint8_t>(indexReg<Idx>(s) >> 8);
    else if constexpr (Code == 5)
        return static_cast<uint8_t>(indexReg<Idx>(s));
    else
        return reg8<Code>(s);
}
template <int Idx, unsigned Code, class S>
VEXO_HOT_INLINE void setIndexed8(S& s, uint8_t v) {
    uint16_t& x = indexReg<Idx>(s);
    if constexpr (Code == 4)
        x = static_cast<uint16_t>((x & 0x00FF) | (v << 8));
    else if constexpr (Code == 5)
        x = static_cast<uint16_t>((x & 0xFF00) | v);
    else
        reg8<Code>(s) = v;
}

// Builds a 256-entry table from a routine template.
template <template <unsigned> class Pick, std::size_t... I>
constexpr DispatchTable makeTable(std::index_sequence<I...>) {
    return DispatchTable{Pick<I>::routine...};
}

}  // namespace ops
}  // namespace vexo
