// Key scripts: characters to keys (with SHIFT where the machine needs it),
// named keys, waits, and errors with their place.
#include "session/key_script.h"

#include <gtest/gtest.h>

#include "session/text_to_keys.h"

namespace vexo::test {
namespace {

using Keys = std::vector<MzKey>;
constexpr MzKey shift = MzKey::shift;

// Parses a script that must consist of exactly one key step and returns that step's keys. The
// comparison made with the result is ordered, so SHIFT has to come before the key it modifies.
Keys only(const std::string& script) {
    const KeyScript s = parseKeyScript(script);
    // The streamed text is evaluated only when the check fails, so the error is not read when
    // there is none.
    EXPECT_FALSE(s.error) << script << ": " << s.error->describe(false);
    EXPECT_EQ(s.steps.size(), 1u) << script;
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so this return keeps steps[0] from being read in an empty list.
    if (s.steps.size() != 1) return {};
    EXPECT_EQ(s.steps[0].kind, KeyStep::Kind::keys);
    return s.steps[0].keys;
}

TEST(KeyScript, CharactersTypeTheirKeys) {
    // An unshifted letter key gives the capital, hence SHIFT for "a" and none for "Z". A doubled
    // backslash here is a single one in the script. In "{SHIFT++}" the first plus joins and the
    // second is the key. A kana inside braces names only its key, 3, without the KANA presses that
    // a bare kana brings.
    const struct {
        const char* script;
        Keys keys;
    } cases[] = {
        {"a", {shift, MzKey::a}},
        {"Z", {MzKey::z}},
        {"7", {MzKey::digit7}},
        {" ", {MzKey::space}},
        {"\\n", {MzKey::cr}},
        {"\n", {MzKey::cr}},
        {"/", {MzKey::slash}},
        {".", {MzKey::period}},
        {",", {MzKey::comma}},
        {"-", {MzKey::minus}},
        {":", {MzKey::colon}},
        {";", {MzKey::semicolon}},
        {"@", {MzKey::at}},
        {"_", {shift, MzKey::digit0}},
        {"\\\\", {MzKey::backslash}},
        {"\"", {shift, MzKey::digit2}},
        {"!", {shift, MzKey::digit1}},
        {"(", {shift, MzKey::digit8}},
        {")", {shift, MzKey::digit9}},
        {"=", {shift, MzKey::minus}},
        {"+", {MzKey::padPlus}},
        {"*", {shift, MzKey::colon}},
        {"?", {MzKey::question}},
        {"<", {shift, MzKey::comma}},
        {">", {shift, MzKey::period}},
        {"$", {shift, MzKey::digit4}},
        {"'", {shift, MzKey::digit7}},
        {"\\{", {shift, MzKey::leftBracket}},
        {"\\}", {shift, MzKey::rightBracket}},
        {"{ENTER}", {MzKey::cr}},
        {"{break}", {MzKey::breakKey}},
        {"{F1}", {MzKey::f1}},
        {"{F10}", {MzKey::f10}},
        {"{UP}", {MzKey::up}},
        {"{DOWN}", {MzKey::down}},
        {"{LEFT}", {MzKey::left}},
        {"{RIGHT}", {MzKey::right}},
        {"{HOME}", {MzKey::clrHome}},
        {"{DEL}", {MzKey::instDel}},
        {"{INS}", {shift, MzKey::instDel}},
        {"{SHIFT}", {shift}},
        {"{SFTLOCK}", {MzKey::sftLock}},
        {"{GRPH}", {MzKey::grph}},
        {"{TAB}", {MzKey::tab}},
        {"{KANA}", {MzKey::kana}},
        {"{a}", {shift, MzKey::a}},
        {"{\xEF\xBD\xB1}", {MzKey::digit3}},
        {"{HOLD shift+C 0.5}", {shift, MzKey::c}},
        {"{SHIFT+F2}", {shift, MzKey::f2}},
        {"{SHIFT++}", {shift, MzKey::padPlus}},
        {"{CLR}", {shift, MzKey::clrHome}},
    };
    for (const auto& c : cases) EXPECT_EQ(only(c.script), c.keys) << c.script;
}

TEST(KeyScript, BasicLineIsOneStepPerCharacter) {
    const KeyScript s = parseKeyScript("10 PRINT \"A+B\";(2*3)\\n");
    ASSERT_FALSE(s.error);
    // Nine steps for the line number, PRINT and their two spaces, eleven from the first quote to
    // the closing bracket, and one for the escape, whose two characters make a single key: 21.
    ASSERT_EQ(s.steps.size(), 21u);
    EXPECT_EQ(s.steps[9].keys, (Keys{shift, MzKey::digit2}));  // "
    EXPECT_EQ(s.steps[11].keys, (Keys{MzKey::padPlus}));       // +
    EXPECT_EQ(s.steps[14].keys, (Keys{MzKey::semicolon}));     // ;
    EXPECT_EQ(s.steps[17].keys, (Keys{shift, MzKey::colon}));  // *
    EXPECT_EQ(s.steps.back().keys, (Keys{MzKey::cr}));
}

TEST(KeyScript, WaitsAndWaitText) {
    const KeyScript s = parseKeyScript("{WAITTEXT Ready}DIR{wait 1.5}\r\n{TAPE my tapes/Side A.wav}{BLANKTAPE}");
    ASSERT_FALSE(s.error);
    // The three letters of DIR are steps 1 to 3, and CR LF is the single step 5, which gives eight
    // in all. The names in braces work in small letters too, as {wait 1.5} shows.
    ASSERT_EQ(s.steps.size(), 8u);
    EXPECT_EQ(s.steps[7].kind, KeyStep::Kind::blankTape);
    EXPECT_EQ(s.steps[6].kind, KeyStep::Kind::tape);
    EXPECT_EQ(s.steps[6].text, "my tapes/Side A.wav") << "the path as written, spaces and case kept";
    EXPECT_EQ(s.steps[0].kind, KeyStep::Kind::waitText);
    EXPECT_EQ(s.steps[0].text, "Ready");
    EXPECT_EQ(s.steps[4].kind, KeyStep::Kind::wait);
    EXPECT_DOUBLE_EQ(s.steps[4].seconds, 1.5);
    EXPECT_EQ(s.steps[5].keys, (Keys{MzKey::cr}));
}

// The steps as key names: keys pressed together joined by "+", steps by spaces.
std::string named(const std::vector<KeyStep>& steps) {
    std::string out;
    for (const KeyStep& s : steps) {
        if (!out.empty()) out += ' ';
        for (size_t i = 0; i < s.keys.size(); ++i) out += (i ? "+" : "") + std::string(mzKeyName(s.keys[i]));
    }
    return out;
}

// Kana switch KANA on before them and off before the next character of
// normal mode; a line end ends the mode, so the next line switches it on
// again; the three kana only GRPH + SHIFT types go through GRPH mode.
TEST(KeyScript, KanaSwitchTheirModeOnAndOff) {
    // A space is typed without leaving KANA mode, so in the first row KANA goes off only before
    // the A. After a line end no KANA press is needed to leave the mode, and the end of the script
    // closes a mode still open. GRPH is entered only after KANA is off. A {KANA} written out
    // switches the mode as well, so a following plain A turns it off again, while {A} in braces
    // between two {GRPH} adds no switch.
    const struct {
        const char* script;
        const char* steps;
    } cases[] = {
        {"\xEF\xBD\xB1\xEF\xBD\xB2 A", "KANA 3 E SPACE KANA A"},                                // ｱｲ A
        {"\xEF\xBD\xB1\n\xEF\xBD\xB3", "KANA 3 CR KANA 4 KANA"},                                // ｱ, line end, ｳ
        {"\xEF\xBD\xA7\xEF\xBD\xA6", "KANA SHIFT+3 \\ KANA"},                                   // ｧｦ
        {"\xEF\xBD\xB1\xEF\xBD\xB0\xEF\xBD\xB2", "KANA 3 KANA GRPH SHIFT+Y GRPH KANA E KANA"},  // ｱｰｲ
        {"\xE3\x81\x8C", "KANA T @ KANA"},                                                      // が: ｶ and ﾞ
        {"\xE3\x83\x91", "KANA F [ KANA"},                                                      // パ: ﾊ and ﾟ
        {"\xEF\xBC\xA1\xEF\xBD\x82", "A SHIFT+B"},                                              // full-width Ａｂ
        {"\xC2\xA5", "\\"},                                                                     // ¥
        {"\x83\x41\x81\x42", "KANA 3 SHIFT+. KANA"},                                            // Shift-JIS ア。
        {"{GRPH+A}{KANA+SHIFT+3}", "GRPH A GRPH KANA SHIFT+3 KANA"},
        {"{KANA}A", "KANA KANA A"},
        {"{GRPH}{A}{GRPH}", "GRPH A GRPH"},
    };
    for (const auto& c : cases) {
        const KeyScript s = parseKeyScript(c.script);
        ASSERT_FALSE(s.error) << c.script << ": " << s.error->message;
        // The whole sequence is compared, so a mode key too many or too few fails as surely as a
        // wrong letter.
        EXPECT_EQ(named(s.steps), c.steps) << c.script;
    }
}

TEST(KeyScript, HoldDiskAndEject) {
    const KeyScript s = parseKeyScript("{HOLD SPACE 1.5}{DISK 2 my disks/A b.d88}{eject 4}");
    ASSERT_FALSE(s.error) << s.error->message;
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].keys, Keys{MzKey::space});
    // The hold time travels in the key step itself, not as a separate wait step, so three commands
    // give three steps.
    EXPECT_DOUBLE_EQ(s.steps[0].seconds, 1.5);
    EXPECT_EQ(s.steps[1].kind, KeyStep::Kind::disk);
    // Scripts number drives from 1 and steps from 0: drive 2 is stored as 1, and drive 4 below as
    // 3.
    EXPECT_EQ(s.steps[1].drive, 1);
    EXPECT_EQ(s.steps[1].text, "my disks/A b.d88");
    EXPECT_EQ(s.steps[2].kind, KeyStep::Kind::eject);
    EXPECT_EQ(s.steps[2].drive, 3);
}

// Pasted text types as it stands: braces and backslashes are characters, CR
// LF one line end, a tab a space, kana in KANA mode; what no key types is
// counted and left out.
TEST(KeyScript, TextToTypeKeepsEveryCharacterItCan) {
    // The literal is split before the C because a hex escape takes every hex digit that follows;
    // joined up, \xA2C would be read as one escape. The same holds for \xB1 further down.
    const TextKeys t = keysForText(
        "{A}\\\r\n\tB\xE3\x82\xA2"
        "C\xE2\x82\xAC\x01");
    EXPECT_EQ(t.skipped, 2u) << "the euro sign (three bytes) and a control code";
    // The same text written as a script needs its braces and backslash escaped. It also has a
    // plain newline for CR LF, a space for the tab, and the half-width kana for the full-width
    // one, and must still give equal steps.
    const KeyScript same = parseKeyScript(
        "\\{A\\}\\\\\n B\xEF\xBD\xB1"
        "C");
    ASSERT_FALSE(same.error);
    EXPECT_EQ(t.steps, same.steps);
    EXPECT_EQ(named(t.steps), "SHIFT+[ A SHIFT+] \\ CR SPACE B KANA 3 KANA C");
    // Shift-JIS text: ｱ as a half-width byte, ア and Ａ as two-byte characters.
    EXPECT_EQ(named(keysForText("\xB1\x83\x41\x82\x60").steps), "KANA 3 3 KANA A");
}

TEST(KeyScript, AltKeysAreTheWindowsCommands) {
    const KeyScript s = parseKeyScript("{ALT+F2}{alt+f12}{ALT+F1}{ALT+F3}{ALT+F5}{ALT+F11}A");
    ASSERT_FALSE(s.error) << s.error->message;
    ASSERT_EQ(s.steps.size(), 7u);
    // In the order of the script, so that index i matches step i.
    const PcKey altKeys[] = {PcKey::f2, PcKey::f12, PcKey::f1, PcKey::f3, PcKey::f5, PcKey::f11};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.steps[i].altKey, altKeys[i]) << i;
        // A step carries either an ALT command or machine keys, not both: these have no keys, and
        // the plain A after them has PcKey::none.
        EXPECT_TRUE(s.steps[i].keys.empty()) << i;
    }
    EXPECT_EQ(s.steps[6].altKey, PcKey::none);
    EXPECT_EQ(s.steps[6].keys, Keys{MzKey::a});
}

TEST(KeyScript, ErrorsNameTheirColumn) {
    const struct {
        const char* script;
        int line, column;
        const char* part;
    } cases[] = {
        {"AB{NOPE}", 1, 3, "unknown key {NOPE}"},
        {"{WAIT}", 1, 1, "{WAIT S}"},
        {"{WAIT -1}", 1, 1, "{WAIT S}"},
        {"{WAIT x}", 1, 1, "{WAIT S}"},
        {"{WAITTEXT}", 1, 1, "{WAITTEXT TEXT}"},
        {"A{TAPE}", 1, 2, "{TAPE PATH} needs the path"},
        {"A{ENTER", 1, 2, "without its }"},
        {"A}", 1, 2, "without its {"},
        {"\\q", 1, 1, "unknown escape"},
        {"ok\\", 1, 3, "lone"},
        {"12\n3\xC3\xA9", 2, 2, "no key types '\xC3\xA9'"},
        {"\xE3\x81\x82\xFF", 1, 2, "byte 0xFF"},
        {"\t", 1, 1, "byte 0x09"},
        {"{META+X}", 1, 1, "unknown modifier META"},
        {"A{CTRL+C}", 1, 2, "no CTRL key: {CTRL} was row 11 bit 0, which is GRPH"},
        {"{CTRL}", 1, 1, "no CTRL key"},
        {"{HOLD SPACE}", 1, 1, "{HOLD KEY S}"},
        {"{HOLD SPACE 0}", 1, 1, "{HOLD KEY S}"},
        {"{HOLD NOPE 1}", 1, 1, "unknown key {NOPE}"},
        {"{DISK 5 a.d88}", 1, 1, "{DISK N PATH}"},
        {"{DISK 1}", 1, 1, "{DISK N PATH}"},
        {"{EJECT}", 1, 1, "{EJECT N}"},
        {"{EJECT 2 x}", 1, 1, "{EJECT N}"},
        {"A{ALT+F4}", 1, 2, "{ALT+F4} is not a script command"},
        {"{ALT+X}", 1, 1, "{ALT+X} is not a script command"},
    };
    for (const auto& c : cases) {
        const KeyScript s = parseKeyScript(c.script);
        // Has to stop the test here, as the lines below read through the error.
        ASSERT_TRUE(s.error) << c.script;
        // An error discards the steps already parsed, such as the A and B before {NOPE}, so a
        // faulty script types nothing at all.
        EXPECT_TRUE(s.steps.empty());
        EXPECT_EQ(s.error->line, c.line) << c.script;
        EXPECT_EQ(s.error->column, c.column) << c.script;
        EXPECT_NE(s.error->message.find(c.part), std::string::npos) << c.script << ": " << s.error->message;
    }
    EXPECT_EQ(parseKeyScript("A{XY}").error->describe(false), "column 2: unknown key {XY}");
    EXPECT_EQ(parseKeyScript("\nA{XY}").error->describe(true), "line 2, column 2: unknown key {XY}");
}

}  // namespace
}  // namespace vexo::test
