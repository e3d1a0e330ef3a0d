// Symbols from a label file: names of addresses, shown by the disassembler in
// place of the address and accepted by the debugger's commands.
//
// parseSymbols reads the forms assemblers and their tools write:
//   NAME EQU $1234      NAME: equ 01234h    NAME = 0x1234     (EQU/DEFL/=)
//   NAME: $1234                             (label files)
//   1234 NAME   $1234 NAME   00:1234 NAME   (address first, .sym/.lbl lists)
//   al C:1234 .NAME                         (VICE-style .lbl)
// Numbers: $1234, #1234, 0x1234, 1234h, &h1234; plain digits are decimal after
// EQU and hexadecimal where the address comes first. ';' starts a comment;
// blank lines and [section] headers are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

class SymbolTable {
public:
    // Adds or replaces a name; the first name given to an address is the one shown.
    void add(const std::string& name, uint16_t address);
    // The name shown for an address, or none.
    const std::string* nameAt(uint16_t address) const;
    // The address of a name (case-sensitive, then case-insensitive), or none.
    std::optional<uint16_t> find(std::string_view name) const;
    size_t size() const { return byName_.size(); }
    bool empty() const { return byName_.empty(); }
    void clear();

private:
    std::map<uint16_t, std::string> byAddress_;
    std::map<std::string, uint16_t, std::less<>> byName_;
};

// The symbols read from a label file's text and a message per line that could not be read.
struct SymbolParse {
    SymbolTable symbols;
    std::vector<std::string> errors;  // "line 3: ..."
};
SymbolParse parseSymbols(std::string_view text);

// Reads a number: $1234, #1234, 0x1234, 1234h, &h1234, or plain digits in
// the given base. Values above 65535 are refused.
std::optional<uint16_t> parseNumber(std::string_view text, int plainBase);

}  // namespace vexo
