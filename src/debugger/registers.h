// The processor's registers by name, for conditions, `set REG=VALUE`, `regs`
// and the window: 8-bit (A F B C D E H L I R), 16-bit (AF BC DE HL IX IY SP PC,
// AF' BC' DE' HL') and IFF (IFF1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

struct Z80State;

struct RegisterRef {
    int index = 0;  // internal number of the register
    bool wide = false;
};

// Finds a register by name, case-insensitive ("a", "HL", "af'").
std::optional<RegisterRef> findRegister(std::string_view name);
uint16_t readRegister(Z80State& cpu, RegisterRef r);
void writeRegister(Z80State& cpu, RegisterRef r, uint16_t value);

// "PC=XXXX SP=XXXX AF=XXXX ... I=XX R=XX IFF=n", one line without newline.
std::string registerLine(Z80State& cpu);

}  // namespace vexo
