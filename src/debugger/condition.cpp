/*
 * Turns text such as "HL>=$D000 && B!=0" into a list of register comparisons and tests that list
 * against the processor's registers. parseCondition cuts the text at each "&&", resolves the
 * register and the number of each piece and appends a Comparison; Condition::holds later reads
 * those registers and requires every comparison to be true.
 */
#include "debugger/condition.h"

#include <cctype>

#include "debugger/command_text.h"
#include "debugger/symbols.h"

namespace vexo {

// Terms are tested in written order and the first false one ends the test. With no terms the loop
// is skipped and the result is true. Comparisons are on unsigned 16-bit values.
bool Condition::holds(Z80State& cpu) const {
    for (const Comparison& c : terms) {
        const uint16_t v = readRegister(cpu, c.reg);
        bool ok = false;
        switch (c.op) {
            case Comparison::Op::eq:
                ok = v == c.value;
                break;
            case Comparison::Op::ne:
                ok = v != c.value;
                break;
            case Comparison::Op::lt:
                ok = v < c.value;
                break;
            case Comparison::Op::le:
                ok = v <= c.value;
                break;
            case Comparison::Op::gt:
                ok = v > c.value;
                break;
            case Comparison::Op::ge:
                ok = v >= c.value;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// out is reset first and filled as terms are parsed, so after a failure it still holds the text
// and the terms before the bad one. Use it only when the result is true.
bool parseCondition(std::string_view text, Condition& out, std::string& error) {
    out = Condition{};
    out.text = std::string(trimBlanks(text));
    std::string_view rest = trimBlanks(text);
    if (rest.empty()) {
        error = "empty condition";
        return false;
    }
    while (!rest.empty()) {
        const size_t andAt = rest.find("&&");
        const std::string_view term = trimBlanks(rest.substr(0, andAt));
        rest = andAt == std::string_view::npos ? std::string_view{} : rest.substr(andAt + 2);
        // Order matters: the two-character symbols are tried before their one-character parts. In
        // "A<=5", trying "<" first would leave "=5" as the number.
        static constexpr std::pair<const char*, Comparison::Op> ops[] = {
            {"==", Comparison::Op::eq}, {"!=", Comparison::Op::ne}, {"<=", Comparison::Op::le},
            {">=", Comparison::Op::ge}, {"<", Comparison::Op::lt},  {">", Comparison::Op::gt},
            {"=", Comparison::Op::eq}};
        size_t at = std::string_view::npos;
        size_t width = 0;
        Comparison c;
        for (const auto& [symbol, op] : ops) {
            const size_t p = term.find(symbol);
            if (p != std::string_view::npos) {
                at = p, width = std::string_view(symbol).size(), c.op = op;
                break;
            }
        }
        if (at == std::string_view::npos) {
            error = "no comparison in \"" + std::string(term) + "\" (use ==, !=, <, <=, >, >=)";
            return false;
        }
        const std::string_view name = trimBlanks(term.substr(0, at));
        const std::string_view number = trimBlanks(term.substr(at + width));
        const std::optional<RegisterRef> reg = findRegister(name);
        if (!reg) {
            error = "unknown register \"" + std::string(name) + "\"";
            return false;
        }
        const std::optional<uint16_t> value = parseNumber(number, 10);
        // A register that is not wide takes values up to 255, so "B==300" is refused here.
        if (!value || (!reg->wide && *value > 0xFF)) {
            error = "bad value \"" + std::string(number) + "\" for " + std::string(name);
            return false;
        }
        c.reg = *reg;
        c.value = *value;
        out.terms.push_back(c);
    }
    return true;
}

}  // namespace vexo
