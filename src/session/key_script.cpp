/*
 * Turns script text into a list of key steps in a single pass from left to right. Parser::run
 * calls next until the text is used up; next handles plain characters, line ends and escapes
 * itself and hands each brace group to braces, which passes keys on to keyCombination. One
 * CharSteps object serves the whole parse, so keys pressed by name are reported to it as well, and
 * its finish comes after the last item. The first error ends the parse.
 */
#include "session/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "formats/host_text.h"
#include "machine/key_chars.h"
#include "session/char_steps.h"

namespace vexo {

namespace {

// Names are stored in upper case because keysOfName compares them with an upper-cased name.
struct NamedKey {
    const char* name;
    MzKey key;
    bool shift;
};

// The named machine keys; INS is SHIFT with INST/DEL, CLR SHIFT with CLR/HOME.
constexpr NamedKey namedKeys[] = {
    {"ENTER", MzKey::cr, false},    {"BREAK", MzKey::breakKey, false}, {"SHIFT", MzKey::shift, false},
    {"GRPH", MzKey::grph, false},   {"KANA", MzKey::kana, false},      {"SFTLOCK", MzKey::sftLock, false},
    {"UP", MzKey::up, false},       {"DOWN", MzKey::down, false},      {"LEFT", MzKey::left, false},
    {"RIGHT", MzKey::right, false}, {"HOME", MzKey::clrHome, false},   {"CLR", MzKey::clrHome, true},
    {"DEL", MzKey::instDel, false}, {"INS", MzKey::instDel, true},     {"SPACE", MzKey::space, false},
    {"TAB", MzKey::tab, false},     {"F1", MzKey::f1, false},          {"F2", MzKey::f2, false},
    {"F3", MzKey::f3, false},       {"F4", MzKey::f4, false},          {"F5", MzKey::f5, false},
    {"F6", MzKey::f6, false},       {"F7", MzKey::f7, false},          {"F8", MzKey::f8, false},
    {"F9", MzKey::f9, false},       {"F10", MzKey::f10, false},
};

// The window's Alt commands a script may give: pause, information screen,
// sound mode, IPL SW., colour/green and RESET.
struct AltKey {
    const char* name;
    PcKey key;
};
constexpr AltKey altKeys[] = {{"F1", PcKey::f1}, {"F2", PcKey::f2},   {"F3", PcKey::f3},
                              {"F5", PcKey::f5}, {"F11", PcKey::f11}, {"F12", PcKey::f12}};

// What scripts of earlier versions named CTRL is GRPH, row 11 bit 0.
constexpr const char* noCtrl =
    "the machine has no CTRL key: {CTRL} was row 11 bit 0, which is GRPH ({GRPH} switches graphic mode on and off)";

std::string upper(std::string s) {
    // The cast matters for bytes of 80 and above: toupper is undefined for negative values, which
    // a signed char would give.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole text must be a number: "1.5" passes, "1.5s" does not, as strtod stops at the s. Empty
// text needs its own check, since strtod would leave end on the terminator and yield 0. The range
// test also refuses NaN and infinity. The output may be written even when the result is false.
bool parseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == 0 && seconds >= 0 && seconds < 1e6;
}

// The one machine code of a character written in the script; nothing when
// it has none or more than one.
std::optional<uint8_t> singleCode(const std::string& name) {
    char32_t c;
    // utf8At gives the character's length in bytes, so comparing it with the size refuses a name
    // of two or more characters, such as "AB".
    if (name.empty() || utf8At(name, 0, c) != name.size()) return std::nullopt;
    const std::string codes = machineCodesOf(c);
    if (codes.size() != 1) return std::nullopt;
    return static_cast<uint8_t>(codes[0]);
}

// The keys of a key name or of a one-character name (its key as it is, with
// SHIFT where the character needs it), or nothing.
std::optional<std::vector<MzKey>> keysOfName(const std::string& name) {
    // Only the table lookup ignores case, so {enter} works. singleCode gets the name as written,
    // because a letter's case decides its code.
    const std::string key = upper(name);
    for (const NamedKey& k : namedKeys) {
        if (key != k.name) continue;
        // SHIFT comes first because a step lists modifiers before the key, and the typer takes the
        // last entry as the key.
        if (k.shift) return std::vector<MzKey>{MzKey::shift, k.key};
        return std::vector<MzKey>{k.key};
    }
    const std::optional<uint8_t> code = singleCode(name);
    if (!code) return std::nullopt;
    if (*code == 0x20) return std::vector<MzKey>{MzKey::space};
    const std::optional<CharKey> charKey = keyOfCode(*code);
    if (!charKey) return std::nullopt;
    if (charKey->shift) return std::vector<MzKey>{MzKey::shift, charKey->key};
    return std::vector<MzKey>{charKey->key};
}

// Good for one script: run moves pos to the end and nothing sets it back. The step list is passed
// by reference through the methods, which append to it.
class Parser {
public:
    explicit Parser(std::string text) : text(std::move(text)) {}

    KeyScript run() {
        KeyScript script;
        while (pos < text.size()) {
            if (!next(script.steps)) {
                script.steps.clear();
                script.error = error;
                return script;
            }
        }
        // Kana at the very end have no later character to cause the switch back to normal mode, so
        // finish adds what is still due.
        chars.finish(script.steps);
        return script;
    }

private:
    const std::string text;
    size_t pos = 0;
    int line = 1;
    // Byte offset where the current line begins. It changes together with line, and both serve
    // only error positions.
    size_t lineStart = 0;
    KeyScriptError error;
    CharSteps chars;

    // The result is false in every case, so callers can return it directly. The offset must lie on
    // the current line, as line is taken as it stands. A } after one three-byte kana is at byte 3
    // but is reported as column 2.
    bool fail(size_t at, std::string message) {
        error.line = line;
        // Columns count characters, not the bytes of UTF-8.
        int column = 1;
        for (size_t i = lineStart; i < at; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
        error.column = column;
        error.message = std::move(message);
        return false;
    }

    void pressAsIs(std::vector<MzKey> keys, std::vector<KeyStep>& steps, double hold = 0) {
        // CharSteps has to see the keys before the move below empties the vector.
        chars.pressed(keys);
        KeyStep s = keysStep(std::move(keys));
        s.seconds = hold;
        steps.push_back(std::move(s));
    }

    // ALT+Fn: the window's commands that change the machine's state or post a
    // command, and open no dialog.
    bool addAltKey(size_t at, const std::string& name, std::vector<KeyStep>& steps) {
        for (const AltKey& k : altKeys) {
            if (name != k.name) continue;
            // The step's key list stays empty and CharSteps is not told, as no key of the machine
            // goes down.
            KeyStep s;
            s.altKey = k.key;
            steps.push_back(s);
            return true;
        }
        return fail(at, "{ALT+" + name + "} is not a script command (ALT+F1, F2, F3, F5, F11 and F12 are)");
    }

    // Consumes one item at pos, which must be inside the text, and appends its steps. Success
    // always leaves pos further on, which is what ends the loop in run.
    bool next(std::vector<KeyStep>& steps) {
        const size_t at = pos;
        const char c = text[pos];
        // A CR without LF is not skipped; it reaches the control character check below and is
        // refused as byte 0x0D.
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            ++pos;  // a CR LF line end is one Enter
            return next(steps);
        }
        if (c == '\n') {
            chars.lineEnd(steps);
            ++pos;
            ++line;
            lineStart = pos;
            return true;
        }
        if (c == '\\') {
            if (pos + 1 >= text.size()) return fail(at, "a lone \\ at the end (write \\\\ for the \\ key)");
            const char e = text[pos + 1];
            pos += 2;
            if (e == 'n') {
                // The escape types Enter but leaves line and lineStart alone, since the script's
                // own text continues on the same line.
                chars.lineEnd(steps);
            } else if (e == '\\' || e == '{' || e == '}') {
                chars.type(static_cast<uint8_t>(e), steps);
            } else {
                return fail(at, std::string("unknown escape \\") + e + " (\\n, \\\\, \\{ and \\} are known)");
            }
            return true;
        }
        if (c == '{') return braces(steps);
        if (c == '}') return fail(at, "a } without its { (write \\} for the } key)");
        char32_t character;
        const size_t length = utf8At(text, pos, character);
        // The message gives the first byte in hex because it may not be printable: a tab is
        // reported as 0x09.
        if (length == 0 || character < 0x20 || character == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(c));
            return fail(at, std::string("no key types the byte ") + hex);
        }
        const std::string codes = machineCodesOf(character);
        // A character may need several codes. Collecting them apart lets an empty list stand for
        // both failures: no code at all, or a code that no key types.
        std::vector<KeyStep> typed;
        for (char code : codes) {
            if (!chars.type(static_cast<uint8_t>(code), typed)) {
                typed.clear();
                break;
            }
        }
        if (typed.empty()) return fail(at, "no key types '" + text.substr(pos, length) + "'");
        steps.insert(steps.end(), typed.begin(), typed.end());
        pos += length;
        return true;
    }

    // KEY or MOD+KEY (SHIFT held; GRPH or KANA switch their mode on for the
    // key and off after it) as steps; false after fail().
    bool keyCombination(size_t at, const std::string& inner, std::vector<KeyStep>& steps, double hold) {
        bool shift = false;
        KeyMode mode = KeyMode::normal;
        std::string name = inner;
        // Strips modifiers from the left. A + at either end of the name is the key itself, so {+}
        // is the plus key and {SHIFT++} leaves "+" after SHIFT is taken off.
        for (size_t plus = name.find('+'); plus != std::string::npos && plus > 0 && plus + 1 < name.size();
             plus = name.find('+')) {
            const std::string mod = upper(name.substr(0, plus));
            // ALT ends the loop: the rest is looked up as one name, so ALT+SHIFT+F1 is refused.
            if (mod == "ALT") {
                if (hold > 0) return fail(at, "{HOLD} holds the machine's keys, not the window's Alt commands");
                return addAltKey(at, upper(name.substr(plus + 1)), steps);
            }
            if (mod == "CTRL") return fail(at, noCtrl);
            if (mod == "SHIFT")
                shift = true;
            else if (mod == "GRPH" && mode == KeyMode::normal)
                mode = KeyMode::grph;
            else if (mod == "KANA" && mode == KeyMode::normal)
                mode = KeyMode::kana;
            else
                return fail(at, "unknown modifier " + mod + " (SHIFT, GRPH, KANA and ALT are known)");
            name = name.substr(plus + 1);
        }
        // The loop sees CTRL only in front of a +; this gives the same explanation for CTRL as the
        // key.
        if (upper(name) == "CTRL") return fail(at, noCtrl);
        std::optional<std::vector<MzKey>> keys = keysOfName(name);
        if (!keys) return fail(at, "unknown key {" + inner + "}");
        // INS and CLR already bring their own SHIFT, so {SHIFT+INS} must not list it twice.
        if (shift && keys->front() != MzKey::shift) keys->insert(keys->begin(), MzKey::shift);
        if (mode == KeyMode::normal) {
            pressAsIs(*keys, steps, hold);
            return true;
        }
        // GRPH and KANA are switched, not held, so they become steps of their own around the key,
        // and a hold time applies to the key alone.
        chars.toMode(mode, steps);
        pressAsIs(*keys, steps, hold);
        chars.toMode(KeyMode::normal, steps);
        return true;
    }

    bool braces(std::vector<KeyStep>& steps) {
        const size_t at = pos;
        const size_t close = text.find('}', pos + 1);
        const size_t lineEnd = text.find('\n', pos);
        // The closing brace must be on the same line; otherwise a forgotten one would swallow the
        // following lines up to some later }.
        if (close == std::string::npos || (lineEnd != std::string::npos && lineEnd < close))
            return fail(at, "a { without its } (write \\{ for the { key)");
        const std::string inner = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        const size_t space = inner.find(' ');
        // Only the first space splits, and only the word is upper-cased: {WAITTEXT Ready now}
        // waits for "Ready now", and paths keep their case.
        const std::string word = upper(inner.substr(0, space));
        const std::string argument = space == std::string::npos ? "" : inner.substr(space + 1);
        if (word == "WAIT") {
            KeyStep s;
            s.kind = KeyStep::Kind::wait;
            if (!parseSeconds(argument, s.seconds))
                return fail(at, "{WAIT S} needs a number of emulated seconds, such as {WAIT 1.5}");
            steps.push_back(s);
            return true;
        }
        if (word == "WAITTEXT") {
            if (argument.empty()) return fail(at, "{WAITTEXT TEXT} needs the text to wait for");
            KeyStep s;
            s.kind = KeyStep::Kind::waitText;
            s.text = argument;
            steps.push_back(s);
            return true;
        }
        if (word == "BLANKTAPE" && space == std::string::npos) {
            KeyStep s;
            s.kind = KeyStep::Kind::blankTape;
            steps.push_back(s);
            return true;
        }
        if (word == "TAPE") {
            if (argument.empty()) return fail(at, "{TAPE PATH} needs the path of a tape file or recording");
            KeyStep s;
            s.kind = KeyStep::Kind::tape;
            s.text = argument;
            steps.push_back(s);
            return true;
        }
        if (word == "HOLD") {
            // The last space splits off the time: "SPACE 1.5" gives SPACE and 1.5. Zero is refused
            // because in a step it means the typer's own hold.
            const size_t last = argument.rfind(' ');
            double seconds = 0;
            if (last == std::string::npos || last == 0 || !parseSeconds(argument.substr(last + 1), seconds) ||
                seconds <= 0)
                return fail(at, "{HOLD KEY S} needs a key and a number of emulated seconds, such as {HOLD SPACE 1.5}");
            return keyCombination(at, argument.substr(0, last), steps, seconds);
        }
        if (word == "DISK" || word == "EJECT") {
            const size_t gap = argument.find(' ');
            const std::string number = argument.substr(0, gap);
            const std::string path = gap == std::string::npos ? "" : argument.substr(gap + 1);
            const bool disk = word == "DISK";
            // The number must be a single digit, which is stored from 0: {DISK 2 my disk} gives
            // drive 1 and the path "my disk". EJECT accepts nothing after the number.
            if (number.size() != 1 || number[0] < '1' || number[0] > '4' || (disk ? path.empty() : !path.empty()))
                return fail(at, disk ? "{DISK N PATH} needs a drive number 1-4 and the path of a disk image"
                                     : "{EJECT N} needs a drive number 1-4");
            KeyStep s;
            s.kind = disk ? KeyStep::Kind::disk : KeyStep::Kind::eject;
            s.drive = number[0] - '1';
            s.text = path;
            steps.push_back(s);
            return true;
        }
        // A lone space in braces also splits here, yet it names the space key and has to get
        // through.
        if (space != std::string::npos && inner != " ") return fail(at, "unknown key {" + inner + "}");
        return keyCombination(at, inner, steps, 0);
    }
};

}  // namespace

std::string KeyScriptError::describe(bool multiLine) const {
    std::string where = multiLine ? "line " + std::to_string(line) + ", column " + std::to_string(column)
                                  : "column " + std::to_string(column);
    return where + ": " + message;
}

// Conversion comes first because the parser reads characters and counts columns in UTF-8.
KeyScript parseKeyScript(const std::string& text) { return Parser(utf8FromHost(text)).run(); }

}  // namespace vexo
