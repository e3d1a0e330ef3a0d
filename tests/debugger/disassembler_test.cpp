// The disassembler against Debian's z80dasm over every opcode of every
// prefix, and against the Z80's own decoding for the forms z80dasm leaves out.
#include "debugger/disassembler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vexo::test {

namespace {

// Lower case, single spaces, no space after commas, every number as decimal;
// z80dasm's "$+7" becomes the target address.
std::string normalise(std::string s, uint16_t address) {
    // Built once: thousands of lines pass through here (and a regex is slow to build, the more so under ASan).
    static const std::regex blanks(R"(\s+)"), ends(R"(^ | $)"), commaSpace(R"(, )");
    static const std::regex number(R"(\$([+-])(\d+)|\$([0-9a-f]+)|\b([0-9][0-9a-f]*)h\b|\b(\d+)\b)");
    static const std::regex bitCopy(R"((bit .*) & ld .*)"), registerCopy(R"((.*) & ld ([a-z]),.*)");
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s = std::regex_replace(s, blanks, " ");
    s = std::regex_replace(s, ends, "");
    s = std::regex_replace(s, commaSpace, ",");
    std::string out;
    auto begin = std::sregex_iterator(s.begin(), s.end(), number);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out += s.substr(last, static_cast<size_t>(m.position()) - last);
        long v;
        if (m[1].matched)
            v = (address + (m[1] == "+" ? 1 : -1) * std::stol(m[2])) & 0xFFFF;
        else if (m[3].matched)
            v = std::stol(m[3], nullptr, 16);
        else if (m[4].matched)
            v = std::stol(m[4], nullptr, 16);
        else
            v = std::stol(m[5]);
        out += std::to_string(v);
        last = static_cast<size_t>(m.position() + m.length());
    }
    out += s.substr(last);
    // z80dasm writes the DDCB register copies as "rlc (ix+5) & ld b,(ix+5)";
    // for BIT it shows a copy the Z80 does not make.
    std::smatch m;
    if (std::regex_match(out, m, bitCopy)) return m[1];
    if (std::regex_match(out, m, registerCopy)) return std::string(m[1]) + "," + m[2].str();
    return out;
}

struct Listed {
    std::string text;
    int length;
};

#ifdef VEXO_Z80DASM
// Runs z80dasm over bytes placed at 0 and returns its lines by address.
std::map<uint16_t, Listed> runZ80dasm(const std::vector<uint8_t>& bytes) {
    const auto dir = std::filesystem::temp_directory_path() / ("vexo-dasm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto bin = dir / "all.bin";
    const auto lst = dir / "all.lst";
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string command =
        std::string(VEXO_Z80DASM) + " -u -a -t -g 0 -o " + lst.string() + " " + bin.string() + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(lst);
    std::map<uint16_t, Listed> lines;
    const std::regex line(R"(^\t(.*?)\t+;([0-9a-f]{4})\t((?:[0-9a-f]{2} )+))");
    for (std::string s; std::getline(in, s);) {
        std::smatch m;
        if (!std::regex_search(s, m, line)) continue;
        lines[static_cast<uint16_t>(std::stoi(m[2], nullptr, 16))] = {m[1], static_cast<int>(m[3].length() / 3)};
    }
    std::filesystem::remove_all(dir);
    return lines;
}
#endif

Instruction decode(uint16_t address, std::array<uint8_t, 4> bytes, const SymbolTable* symbols = nullptr) {
    return disassemble(address, bytes, symbols);
}

}  // namespace

TEST(Disassembler, MatchesZ80dasmOnEveryOpcodeOfEveryPrefix) {
#ifndef VEXO_Z80DASM
    GTEST_SKIP() << "z80dasm is not installed (scripts/install-deps.sh installs it)";
#else
    // Every opcode with operand bytes 05 34 12 (n = 5, nn = 3405h, d = +5),
    // then four NOPs, so that z80dasm finds its step again after a form it
    // does not decode.
    std::vector<std::vector<uint8_t> > instructions;
    for (const std::vector<uint8_t>& prefix :
         {std::vector<uint8_t>{}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB}, {0xFD, 0xCB}}) {
        for (int op = 0; op < 256; ++op) {
            const bool isPrefix = op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD;
            if ((prefix.empty() || (prefix.size() == 1 && prefix[0] != 0xCB && prefix[0] != 0xED)) && isPrefix)
                continue;
            std::vector<uint8_t> in = prefix;
            if (prefix.size() == 2) {
                in.push_back(0xFB);  // d = -5 for the bit forms
                in.push_back(static_cast<uint8_t>(op));
            } else {
                in.push_back(static_cast<uint8_t>(op));
                in.insert(in.end(), {0x05, 0x34, 0x12});
            }
            instructions.push_back(in);
        }
    }
    std::vector<uint8_t> file;
    std::vector<uint16_t> starts;
    for (const auto& in : instructions) {
        starts.push_back(static_cast<uint16_t>(file.size()));
        file.insert(file.end(), in.begin(), in.end());
        file.insert(file.end(), {0, 0, 0, 0});
    }
    const std::map<uint16_t, Listed> listed = runZ80dasm(file);
    ASSERT_GT(listed.size(), 1000u);
    int compared = 0;
    for (const uint16_t a : starts) {
        const std::array<uint8_t, 4> bytes{file[a], file[a + 1u], file[a + 2u], file[a + 3u]};
        const Instruction in = decode(a, bytes);
        const auto it = listed.find(a);
        const bool z80dasmDecodes = it != listed.end() && it->second.text.rfind("defb", 0) != 0;
        if (!z80dasmDecodes) {
            // z80dasm leaves out the ED mirrors and ED holes, and an index
            // prefix before an opcode it does not change; nothing else.
            const bool edForm = bytes[0] == 0xED;
            const bool plainAfterIndex = (bytes[0] == 0xDD || bytes[0] == 0xFD) &&
                                         in.text() == decode(a + 1, {bytes[1], bytes[2], bytes[3], 0}).text();
            EXPECT_TRUE(edForm || plainAfterIndex) << "z80dasm does not decode " << in.text() << " at " << a;
            continue;
        }
        ++compared;
        EXPECT_EQ(normalise(in.text(), a), normalise(it->second.text, a))
            << "bytes " << hex8(bytes[0]) << " " << hex8(bytes[1]) << " " << hex8(bytes[2]) << " " << hex8(bytes[3]);
        EXPECT_EQ(in.length, it->second.length) << in.text();
    }
    // Main 252, CB 256, ED 78 documented and undocumented, DD/FD 2 x 92 (index forms), DDCB/FDCB 512.
    EXPECT_GE(compared, 1200);
    std::printf("compared %d instructions with z80dasm\n", compared);
#endif
}

TEST(Disassembler, UndocumentedFormsDecodeAsTheZ80RunsThem) {
    struct Case {
        std::array<uint8_t, 4> bytes;
        int length;
        const char* text;
    };
    const Case cases[] = {
        {{0xED, 0x4C}, 2, "neg"},
        {{0xED, 0x7C}, 2, "neg"},
        {{0xED, 0x55}, 2, "retn"},
        {{0xED, 0x5D}, 2, "retn"},
        {{0xED, 0x4D}, 2, "reti"},
        {{0xED, 0x66}, 2, "im 0"},
        {{0xED, 0x6E}, 2, "im 0"},
        {{0xED, 0x76}, 2, "im 1"},
        {{0xED, 0x7E}, 2, "im 2"},
        {{0xED, 0x63, 0x34, 0x12}, 4, "ld ($1234),hl"},
        {{0xED, 0x6B, 0x34, 0x12}, 4, "ld hl,($1234)"},
        {{0xED, 0x70}, 2, "in f,(c)"},
        {{0xED, 0x71}, 2, "out (c),0"},
        {{0xED, 0x00}, 2, "defb $ED,$00"},
        {{0xED, 0x77}, 2, "defb $ED,$77"},
        {{0xED, 0xDD}, 1, "defb $ED"},
        {{0xDD, 0x00}, 2, "nop"},
        {{0xDD, 0xEB}, 2, "ex de,hl"},
        {{0xFD, 0xC3, 0x00, 0x80}, 4, "jp $8000"},
        {{0xDD, 0xDD, 0x21}, 1, "defb $DD"},
        {{0xDD, 0x66, 0xFE}, 3, "ld h,(ix-$02)"},
        {{0xFD, 0x65}, 2, "ld iyh,iyl"},
        {{0xDD, 0x36, 0x80, 0x41}, 4, "ld (ix-$80),$41"},
        {{0xFD, 0xCB, 0x7F, 0x16}, 4, "rl (iy+$7F)"},
        {{0xDD, 0xCB, 0x01, 0x87}, 4, "res 0,(ix+$01),a"},
        {{0xCB, 0x36}, 2, "sli (hl)"},
        {{0xDD, 0x18, 0xFE}, 3, "jr $1001"},
    };
    for (const Case& c : cases) {
        const Instruction in = decode(0x1000, c.bytes);
        EXPECT_EQ(in.text(), c.text);
        EXPECT_EQ(in.length, c.length) << c.text;
    }
}

TEST(Disassembler, SymbolsNameAddressesAndTargets) {
    SymbolTable symbols;
    symbols.add("PRINT", 0x0012);
    symbols.add("LOOP", 0x8000);
    symbols.add("VRAM", 0xD000);
    struct Case {
        std::array<uint8_t, 4> bytes;
        const char* text;
        bool stepsOver;
    };
    const Case cases[] = {
        {{0xCD, 0x12, 0x00}, "call PRINT", true},
        {{0x18, 0xFE}, "jr LOOP", false},
        {{0x21, 0x00, 0xD0}, "ld hl,VRAM", false},
        {{0x32, 0x00, 0xD0}, "ld (VRAM),a", false},
        {{0xD7}, "rst $10", true},
        {{0xED, 0xB0}, "ldir", true},
        {{0xED, 0xA0}, "ldi", false},
        {{0xC4, 0x01, 0xD0}, "call nz,$D001", true},
        {{0x3E, 0x12}, "ld a,$12", false},
    };
    for (const Case& c : cases) {
        const Instruction in = decode(0x8000, c.bytes, &symbols);
        EXPECT_EQ(in.text(), c.text);
        EXPECT_EQ(in.stepsOver, c.stepsOver) << c.text;
    }
    // Reading through a function wraps at the top of memory.
    const Instruction wrapped = disassembleAt(0xFFFF, [](uint16_t a) -> uint8_t {
        return a == 0xFFFF ? 0xC3 : a == 0 ? 0x34 : 0x12;
    });
    EXPECT_EQ(wrapped.text(), "jp $1234");
    EXPECT_EQ(wrapped.length, 3);
}

}  // namespace vexo::test
