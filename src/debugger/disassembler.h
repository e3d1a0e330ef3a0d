// Z80 disassembler: every opcode of every prefix, the undocumented forms
// included (IXH/IXL, SLI, IN F,(C), OUT (C),0, the ED mirrors, the DDCB/FDCB
// register copies). Bytes in, length, mnemonic and operands out, in lower
// case with $-prefixed hexadecimal numbers; relative jumps show their target.
//
// Lengths follow how the processor steps: a DD/FD before an opcode it does
// not change runs with that opcode (both bytes, mnemonic of the plain form);
// a DD/FD/ED before another prefix is a one-byte step of its own ("defb").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "debugger/symbols.h"

namespace vexo {

struct Instruction {
    uint16_t address = 0;
    uint8_t length = 1;
    std::array<uint8_t, 4> bytes{};
    std::string mnemonic;  // "ld", "jr", "defb"
    std::string operands;  // "a,$20", "nz,$1234" or a symbol name
    // CALL, RST and the repeating block instructions: step over runs them to
    // the next instruction.
    bool stepsOver = false;
    // "ld a,$20"
    std::string text() const { return operands.empty() ? mnemonic : mnemonic + " " + operands; }
};

// Decodes the instruction whose first byte is bytes[0], at address (used for
// relative targets). Needs at most 4 bytes. Symbols, when given, name
// 16-bit addresses and jump targets.
Instruction disassemble(uint16_t address, const std::array<uint8_t, 4>& bytes, const SymbolTable* symbols = nullptr);

// The same, reading the bytes through read (address wraps at 64 KB).
Instruction disassembleAt(uint16_t address, const std::function<uint8_t(uint16_t)>& read,
                          const SymbolTable* symbols = nullptr);

// "$0A", "$1234".
std::string hex8(uint8_t v);
std::string hex16(uint16_t v);

}  // namespace vexo
