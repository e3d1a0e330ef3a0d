// Key scripts: characters to keys (with SHIFT where the machine needs it),
// named keys, waits, and errors with their place.
#include "session/key_script.h"

#include <gtest/gtest.h>

#include "session/text_to_keys.h"

namespace vexo::test {
namespace {

using Keys = std::vector<MzKey>;
constexpr MzKey shift = MzKey::shift;

Keys only(const std::string& script) {
    const KeyScript s = parseKeyScript(script);
    EXPECT_FALSE(s.error) << script << ": " << s.error->describe(false);
    EXPECT_EQ(s.steps.size(), 1u) << script;
    if (s.steps.size() != 1) return {};
    EXPECT_EQ(s.steps[0].kind, KeyStep::Kind::keys);
    return s.steps[0].keys;
}

TEST(KeyScript, CharactersTypeTheirKeys) {
    const struct {
        const char* script;
        Keys keys;
    } cases[] = {
        {"a", {MzKey::a}},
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
        {"_", {MzKey::question}},
        {"\\\\", {MzKey::backslash}},
        {"\"", {shift, MzKey::digit2}},
        {"!", {shift, MzKey::digit1}},
        {"(", {shift, MzKey::digit8}},
        {")", {shift, MzKey::digit9}},
        {"=", {shift, MzKey::minus}},
        {"+", {shift, MzKey::semicolon}},
        {"*", {shift, MzKey::colon}},
        {"?", {shift, MzKey::slash}},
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
        {"{CTRL}", {MzKey::ctrl}},
        {"{GRPH}", {MzKey::grph}},
        {"{TAB}", {MzKey::tab}},
        {"{KANA}", {MzKey::kana}},
        {"{CTRL+C}", {MzKey::ctrl, MzKey::c}},
        {"{SHIFT+F2}", {shift, MzKey::f2}},
        {"{SHIFT++}", {shift, MzKey::semicolon}},
    };
    for (const auto& c : cases) EXPECT_EQ(only(c.script), c.keys) << c.script;
}

TEST(KeyScript, BasicLineIsOneStepPerCharacter) {
    const KeyScript s = parseKeyScript("10 PRINT \"A+B\";(2*3)\\n");
    ASSERT_FALSE(s.error);
    ASSERT_EQ(s.steps.size(), 21u);
    EXPECT_EQ(s.steps[9].keys, (Keys{shift, MzKey::digit2}));      // "
    EXPECT_EQ(s.steps[11].keys, (Keys{shift, MzKey::semicolon}));  // +
    EXPECT_EQ(s.steps[14].keys, (Keys{MzKey::semicolon}));         // ;
    EXPECT_EQ(s.steps[17].keys, (Keys{shift, MzKey::colon}));      // *
    EXPECT_EQ(s.steps.back().keys, (Keys{MzKey::cr}));
}

TEST(KeyScript, WaitsAndWaitText) {
    const KeyScript s = parseKeyScript("{WAITTEXT Ready}DIR{wait 1.5}\r\n{TAPE my tapes/Side A.wav}{BLANKTAPE}");
    ASSERT_FALSE(s.error);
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

// Pasted text types as it stands: braces and backslashes are keys, CR LF
// one RETURN, a tab a space; what no key types is counted and left out.
TEST(KeyScript, TextToTypeKeepsEveryCharacterItCan) {
    const TextKeys t = keysForText(
        "{A}\\\r\n\tB\xE3\x82\xA2"
        "C");
    EXPECT_EQ(t.skipped, 1u) << "one katakana character, three bytes";
    const KeyScript same = parseKeyScript("\\{A\\}\\\\\n BC");
    ASSERT_FALSE(same.error);
    EXPECT_EQ(t.steps, same.steps);
}

TEST(KeyScript, AltKeysAreTheWindowsCommands) {
    const KeyScript s = parseKeyScript("{ALT+F2}{alt+f12}{ALT+F1}{ALT+F3}{ALT+F5}{ALT+F11}A");
    ASSERT_FALSE(s.error) << s.error->message;
    ASSERT_EQ(s.steps.size(), 7u);
    const PcKey altKeys[] = {PcKey::f2, PcKey::f12, PcKey::f1, PcKey::f3, PcKey::f5, PcKey::f11};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.steps[i].altKey, altKeys[i]) << i;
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
        {"12\n3\xC3\xA9", 2, 2, "byte 0xC3"},
        {"\t", 1, 1, "byte 0x09"},
        {"{META+X}", 1, 1, "unknown modifier META"},
        {"A{ALT+F4}", 1, 2, "{ALT+F4} is not a script command"},
        {"{ALT+X}", 1, 1, "{ALT+X} is not a script command"},
    };
    for (const auto& c : cases) {
        const KeyScript s = parseKeyScript(c.script);
        ASSERT_TRUE(s.error) << c.script;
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
