// Breakpoint conditions on registers: comparisons joined by &&, e.g.
// "A==0x20", "HL>=$D000 && B!=0". Numbers as parseNumber reads them
// (plain digits decimal).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/registers.h"

namespace vexo {

struct Comparison {
    RegisterRef reg;
    enum class Op { eq, ne, lt, le, gt, ge } op = Op::eq;
    uint16_t value = 0;
};

struct Condition {
    std::vector<Comparison> terms;  // all must hold; none: always
    std::string text;               // as written
    bool holds(Z80State& cpu) const;
};

// The condition, or a message saying what is wrong with it.
bool parseCondition(std::string_view text, Condition& out, std::string& error);

}  // namespace vexo
