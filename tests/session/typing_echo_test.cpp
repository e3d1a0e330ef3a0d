// Typing through the script engine into a stand-in for the machine's BASIC
// (programs/keyecho.asm, its code tables the measured matrix): every
// character of chars.tsv, typed as a script, comes out as the code the
// machine's BASIC took for it, in order, kana modes switched on and off.
#include <fstream>
#include <iterator>

#include "cpu/processor.h"
#include "keyboard_facts.h"
#include "session/emulation_loop.h"
#include "session/key_typer.h"
#include "session/text_to_keys.h"
#include "session_fixture.h"

namespace vexo::test {
namespace {

constexpr uint16_t tables = 0x4000, buffer = 0x8000, next = 0x7FF0;
constexpr uint64_t echoRate = 4000000;  // T-states per emulated second

class TypingEcho : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        std::ifstream in(std::string(SESSION_PROGRAM_DIR) + "/keyecho.bin", std::ios::binary);
        const std::vector<uint8_t> code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(code.empty());
        std::copy(code.begin(), code.end(), m->mainRam);
        // The code BASIC types for each key in each mode, from the measured matrix.
        const char* modes[] = {"plain", "SHIFT",      "KANA",     "KANA+SHIFT",
                               "GRPH",  "GRPH+SHIFT", "SFT LOCK", "SFT LOCK+SHIFT"};
        std::fill(m->mainRam + tables, m->mainRam + tables + 8 * 96, 0);
        for (const FactRow& r : keyboardFacts("matrix.tsv")) {
            if (r[4].size() != 2) continue;  // acts, nothing, or two codes (pad 00)
            const int table = static_cast<int>(std::find(std::begin(modes), std::end(modes), r[3]) - modes);
            ASSERT_LT(table, 8) << r[3];
            m->mainRam[tables + table * 96 + std::stoi(r[0]) * 8 + std::stoi(r[1])] =
                static_cast<uint8_t>(std::stoi(r[4], nullptr, 16));
        }
        requestReset(m->cpu);
    }

    // Runs the program while the typer types the script; the codes it wrote.
    std::vector<uint8_t> typed(const std::string& script) {
        const KeyScript parsed = parseKeyScript(script);
        EXPECT_FALSE(parsed.error) << parsed.error->message;
        KeyTyper typer(session);
        typer.append(parsed.steps);
        runFor(echoRate / 10);  // the program starts
        while (typer.busy()) {
            typer.advance(getTotalTStates(m->cpu), echoRate, false);
            runUntil(typer.due());
        }
        runFor(echoRate / 10);
        const uint16_t end = static_cast<uint16_t>(m->mainRam[next] | m->mainRam[next + 1] << 8);
        return {m->mainRam + buffer, m->mainRam + std::max<uint16_t>(end, buffer)};
    }

    void runUntil(uint64_t t) {
        while (getTotalTStates(m->cpu) < t) step(m->cpu);
    }
    void runFor(uint64_t t) { runUntil(getTotalTStates(m->cpu) + t); }
};

TEST_F(TypingEcho, EveryCharacterComesOutAsTheMeasuredCode) {
    std::string ascii, kana;
    std::vector<uint8_t> asciiCodes, kanaCodes;
    for (const FactRow& r : keyboardFacts("chars.tsv")) {
        const auto code = static_cast<uint8_t>(std::stoi(r[1], nullptr, 16));
        const std::string character = r[0] == "SPACE" ? " " : r[0];
        if (code < 0x80) {
            if (character == "\\" || character == "{" || character == "}") ascii += '\\';
            ascii += character;
            asciiCodes.push_back(code);
        } else {
            kana += character;
            kanaCodes.push_back(code);
        }
    }
    ASSERT_EQ(asciiCodes.size(), 95u);
    ASSERT_EQ(kanaCodes.size(), 63u);
    // ASCII, a kana line, then kana after the line end (KANA is off again there)
    // and ASCII after them.
    std::vector<uint8_t> expected = asciiCodes;
    expected.push_back(0x0D);
    expected.insert(expected.end(), kanaCodes.begin(), kanaCodes.end());
    expected.push_back(0x0D);
    expected.insert(expected.end(), {0xB1, 0x20, 0xB2, 0x41, 0x61});
    EXPECT_EQ(typed(ascii + "\n" + kana +
                    "\n\xEF\xBD\xB1 \xEF\xBD\xB2"
                    "Aa"),
              expected);
}

// Text as a user has it (UTF-8 full-width and hiragana, a voiced kana as its
// two codes) reaches the program as the machine's codes.
TEST_F(TypingEcho, HostTextComesOutAsTheMachinesCodes) {
    // "ﾃﾞｰﾀ" written as full-width katakana, then hiragana "がっこう", "¥" and "?_".
    const std::vector<uint8_t> expected = {0xC3, 0xDE, 0xB0, 0xC0, 0x20, 0xB6, 0xDE,
                                           0xAF, 0xBA, 0xB3, 0x5C, 0x3F, 0x5F, 0x0D};
    EXPECT_EQ(
        typed("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xE3\x81\x8C\xE3\x81\xA3\xE3\x81\x93\xE3\x81\x86\xC2\xA5?_\n"),
        expected);
}

// A BASIC listing of about 300 keys, pasted as Edit > Paste Text and
// --type-file type it, through the machine's loop driven in three host
// rhythms: 10 ms ticks, a host that stalls for 2 s at a time, and 250x
// turbo (2.5 s of emulated time in one 10 ms tick). The program receives
// every key once, in order, each time: typing happens in emulated time.
TEST_F(TypingEcho, AListingTypedThroughTheLoopArrivesWholeInEveryHostRhythm) {
    const std::string listing =
        "10 REM SAVED BY VEXO\n"
        "20 PRINT \"SAVED BY VEXO\"\n"
        "30 FOR I=1 TO 10:PRINT I;:NEXT I\n"
        "40 PRINT\n"
        "50 A$=\"HELLO\":B=LEN(A$)*2+1\n"
        "60 IF B>10 THEN PRINT \"LONG\" ELSE PRINT \"SHORT\"\n"
        "70 DATA 1,2,3,4,5,6,7,8,9\n"
        "80 READ X:PRINT X+100:IF X<5 THEN 80\n"
        "90 PRINT \"a?_\";TAB(5);CHR$(65)\n"
        "100 GOTO 20\n"
        "110 REM THE MACHINE TYPES EVERY KEY ONCE\n";
    std::vector<uint8_t> expected;
    for (char c : listing) expected.push_back(c == '\n' ? 0x0D : static_cast<uint8_t>(c));
    const TextKeys keys = keysForText(listing);
    ASSERT_EQ(keys.skipped, 0u);
    ASSERT_GE(keys.steps.size(), 300u);

    for (const uint64_t chunk : {echoRate / 100, 2 * echoRate, 250 * echoRate / 100}) {
        SCOPED_TRACE(chunk);
        // The program afresh: its buffer empty, the processor at its start.
        std::fill(m->mainRam + buffer, m->mainRam + buffer + 0x1000, 0);
        requestReset(m->cpu);
        m->processorHeld.store(0);
        EmulationLoop loop(session, nullptr);
        loop.typer().append(keys.steps);
        const uint64_t end = keys.steps.size() * echoRate / 4;  // more than the typing takes
        for (uint64_t t = 0; t < end; t += chunk) loop.run(chunk);
        EXPECT_FALSE(loop.typer().busy());
        const uint16_t last = static_cast<uint16_t>(m->mainRam[next] | m->mainRam[next + 1] << 8);
        const std::vector<uint8_t> got(m->mainRam + buffer, m->mainRam + std::max<uint16_t>(last, buffer));
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
}  // namespace vexo::test
