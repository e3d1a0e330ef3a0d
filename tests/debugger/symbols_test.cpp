// Label files in the forms assemblers write, and the messages for bad lines.
#include "debugger/symbols.h"

#include <gtest/gtest.h>

namespace vexo::test {

// Each line is parsed by itself and looked up both ways, from name to address and from address to
// name.
TEST(Symbols, ReadsTheCommonForms) {
    struct Case {
        const char* line;
        const char* name;
        uint16_t address;
    };
    // A bare number after EQU is decimal (4660 is 1234h), but a bare number in front of a name is
    // hex. Prefixes such as "00:" and "C:" are dropped, as is the dot before vice_name.
    const Case cases[] = {
        {"START EQU $1234", "START", 0x1234},
        {"start: equ 01234h", "start", 0x1234},
        {"Loop:\tEQU 0x00001234", "Loop", 0x1234},
        {"COUNT equ 4660", "COUNT", 4660},
        {"VRAM = $D000", "VRAM", 0xD000},
        {"VRAM2=#D000", "VRAM2", 0xD000},
        {"print: $0012", "print", 0x0012},
        {"cls: 0A00h", "cls", 0x0A00},
        {"1234 main_loop", "main_loop", 0x1234},
        {"00:4000 bank_label", "bank_label", 0x4000},
        {"al C:12AB .vice_name", "vice_name", 0x12AB},
        {"WAIT DEFL 100h ; comment", "WAIT", 0x0100},
    };
    for (const Case& c : cases) {
        const SymbolParse p = parseSymbols(c.line);
        EXPECT_TRUE(p.errors.empty()) << c.line << ": " << (p.errors.empty() ? "" : p.errors[0]);
        // ASSERT rather than EXPECT, because nameAt is dereferenced further down.
        ASSERT_EQ(p.symbols.find(c.name), std::optional<uint16_t>(c.address)) << c.line;
        ASSERT_NE(p.symbols.nameAt(c.address), nullptr) << c.line;
        EXPECT_EQ(*p.symbols.nameAt(c.address), c.name);
    }
}

TEST(Symbols, BadLinesAreReportedAndTheRestKept) {
    const SymbolParse p = parseSymbols(
        "; a label file\n"
        "\n"
        "[labels]\n"
        "GOOD EQU $8000\n"
        "what is this line\n"
        "BIG EQU $12345\n"
        "9bad EQU 1\n"
        "HEX EQU $12G4\n"
        "ALSO: $8003\n");
    ASSERT_EQ(p.errors.size(), 4u);
    EXPECT_EQ(p.errors[0], "line 5: not a symbol definition: what is this line");
    // $12345 needs more than 16 bits; it is refused, not cut down to 2345.
    EXPECT_EQ(p.errors[1], "line 6: bad address for BIG: $12345");
    EXPECT_EQ(p.errors[2], "line 7: bad symbol name: 9bad");
    EXPECT_EQ(p.errors[3], "line 8: bad address for HEX: $12G4");
    EXPECT_EQ(p.symbols.size(), 2u);
    // The lookup ignores case: GOOD is found as "good".
    EXPECT_EQ(p.symbols.find("good"), std::optional<uint16_t>(0x8000));
    EXPECT_EQ(p.symbols.find("ALSO"), std::optional<uint16_t>(0x8003));
}

TEST(Symbols, FirstNameOfAnAddressIsShownAndBinaryInputIsHarmless) {
    SymbolParse p = parseSymbols("A1 EQU 10h\nA2 EQU 10h\n");
    EXPECT_EQ(*p.symbols.nameAt(0x10), "A1");
    EXPECT_EQ(p.symbols.find("A2"), std::optional<uint16_t>(0x10));
    // The length is given because the text starts with a zero byte, which would otherwise end the
    // string at once.
    const std::string junk("\x00\xff\x01:\n\x80\x90 \x7f\n", 10);
    p = parseSymbols(junk);
    EXPECT_TRUE(p.symbols.empty());
    EXPECT_EQ(p.errors.size(), 2u);
}

}  // namespace vexo::test
