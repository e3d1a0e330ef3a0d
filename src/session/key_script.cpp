#include "session/key_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "session/session.h"

namespace vexo {

namespace {

struct CharKey {
    char c;
    MzKey key;
    bool shift;
};

// The machine's keys of the characters: the symbols over the digits and over
// ": ; - ^ @ [ ] \ , . /" need SHIFT.
constexpr CharKey charKeys[] = {
    {' ', MzKey::space, false},        {'/', MzKey::slash, false},    {'.', MzKey::period, false},
    {',', MzKey::comma, false},        {'-', MzKey::minus, false},    {':', MzKey::colon, false},
    {';', MzKey::semicolon, false},    {'@', MzKey::at, false},       {'[', MzKey::leftBracket, false},
    {']', MzKey::rightBracket, false}, {'^', MzKey::caret, false},    {'\\', MzKey::backslash, false},
    {'_', MzKey::question, false},     {'!', MzKey::digit1, true},    {'"', MzKey::digit2, true},
    {'#', MzKey::digit3, true},        {'$', MzKey::digit4, true},    {'%', MzKey::digit5, true},
    {'&', MzKey::digit6, true},        {'\'', MzKey::digit7, true},   {'(', MzKey::digit8, true},
    {')', MzKey::digit9, true},        {'=', MzKey::minus, true},     {'~', MzKey::caret, true},
    {'|', MzKey::backslash, true},     {'`', MzKey::at, true},        {'{', MzKey::leftBracket, true},
    {'}', MzKey::rightBracket, true},  {'+', MzKey::semicolon, true}, {'*', MzKey::colon, true},
    {'<', MzKey::comma, true},         {'>', MzKey::period, true},    {'?', MzKey::slash, true},
};

struct NamedKey {
    const char* name;
    MzKey key;
    bool shift;
};

// The named machine keys; INS is SHIFT with INST DEL.
constexpr NamedKey namedKeys[] = {
    {"ENTER", MzKey::cr, false},    {"BREAK", MzKey::breakKey, false}, {"SHIFT", MzKey::shift, false},
    {"CTRL", MzKey::ctrl, false},   {"UP", MzKey::up, false},          {"DOWN", MzKey::down, false},
    {"LEFT", MzKey::left, false},   {"RIGHT", MzKey::right, false},    {"HOME", MzKey::clrHome, false},
    {"DEL", MzKey::instDel, false}, {"INS", MzKey::instDel, true},     {"GRPH", MzKey::grph, false},
    {"KANA", MzKey::kana, false},   {"SPACE", MzKey::space, false},    {"TAB", MzKey::tab, false},
    {"F1", MzKey::f1, false},       {"F2", MzKey::f2, false},          {"F3", MzKey::f3, false},
    {"F4", MzKey::f4, false},       {"F5", MzKey::f5, false},          {"F6", MzKey::f6, false},
    {"F7", MzKey::f7, false},       {"F8", MzKey::f8, false},          {"F9", MzKey::f9, false},
    {"F10", MzKey::f10, false},
};

// The window's Alt commands a script may give: pause, information screen,
// sound mode, IPL SW., colour/green and RESET.
struct AltKey {
    const char* name;
    PcKey key;
};
constexpr AltKey altKeys[] = {{"F1", PcKey::f1}, {"F2", PcKey::f2},   {"F3", PcKey::f3},
                              {"F5", PcKey::f5}, {"F11", PcKey::f11}, {"F12", PcKey::f12}};

constexpr NamedKey modifiers[] = {
    {"SHIFT", MzKey::shift, false}, {"CTRL", MzKey::ctrl, false}, {"GRPH", MzKey::grph, false}};

// The letters and the digits each lie in one run of the matrix.
static_assert(static_cast<int>(MzKey::z) - static_cast<int>(MzKey::a) == 25);
static_assert(static_cast<int>(MzKey::digit9) - static_cast<int>(MzKey::digit0) == 9);

MzKey offsetKey(MzKey first, int offset) { return static_cast<MzKey>(static_cast<int>(first) + offset); }

// The keys of one character, or nothing when it has no key.
std::optional<std::vector<MzKey>> keysOfChar(char c) {
    if (c >= 'a' && c <= 'z') return std::vector<MzKey>{offsetKey(MzKey::a, c - 'a')};
    if (c >= 'A' && c <= 'Z') return std::vector<MzKey>{offsetKey(MzKey::a, c - 'A')};
    if (c >= '0' && c <= '9') return std::vector<MzKey>{offsetKey(MzKey::digit0, c - '0')};
    for (const CharKey& k : charKeys) {
        if (k.c != c) continue;
        if (k.shift) return std::vector<MzKey>{MzKey::shift, k.key};
        return std::vector<MzKey>{k.key};
    }
    return std::nullopt;
}

std::optional<std::vector<MzKey>> keysOfName(const std::string& name) {
    for (const NamedKey& k : namedKeys) {
        if (name != k.name) continue;
        if (k.shift) return std::vector<MzKey>{MzKey::shift, k.key};
        return std::vector<MzKey>{k.key};
    }
    if (name.size() == 1) return keysOfChar(name[0]);
    return std::nullopt;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool parseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    seconds = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == 0 && seconds >= 0 && seconds < 1e6;
}

class Parser {
public:
    explicit Parser(const std::string& text) : text(text) {}

    KeyScript run() {
        KeyScript script;
        while (pos < text.size()) {
            if (!next(script.steps)) {
                script.steps.clear();
                script.error = error;
                return script;
            }
        }
        return script;
    }

private:
    const std::string& text;
    size_t pos = 0;
    int line = 1;
    size_t lineStart = 0;
    KeyScriptError error;

    bool fail(size_t at, std::string message) {
        error.line = line;
        error.column = static_cast<int>(at - lineStart) + 1;
        error.message = std::move(message);
        return false;
    }

    static KeyStep keyStep(std::vector<MzKey> keys) {
        KeyStep s;
        s.keys = std::move(keys);
        return s;
    }

    // ALT+Fn: the window's commands that change the machine's state or post a
    // command, and open no dialog.
    bool addAltKey(size_t at, const std::string& name, std::vector<KeyStep>& steps) {
        for (const AltKey& k : altKeys) {
            if (name != k.name) continue;
            KeyStep s;
            s.altKey = k.key;
            steps.push_back(s);
            return true;
        }
        return fail(at, "{ALT+" + name + "} is not a script command (ALT+F1, F2, F3, F5, F11 and F12 are)");
    }

    bool next(std::vector<KeyStep>& steps) {
        const size_t at = pos;
        const char c = text[pos];
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            ++pos;  // a CR LF line end is one Enter
            return next(steps);
        }
        if (c == '\n') {
            steps.push_back(keyStep({MzKey::cr}));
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
                steps.push_back(keyStep({MzKey::cr}));
            } else if (e == '\\' || e == '{' || e == '}') {
                steps.push_back(keyStep(*keysOfChar(e)));
            } else {
                return fail(at, std::string("unknown escape \\") + e + " (\\n, \\\\, \\{ and \\} are known)");
            }
            return true;
        }
        if (c == '{') return braces(steps);
        if (c == '}') return fail(at, "a } without its { (write \\} for the } key)");
        const std::optional<std::vector<MzKey>> keys = keysOfChar(c);
        if (!keys) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", u);
                return fail(at, std::string("no key types the byte ") + hex);
            }
            return fail(at, std::string("no key types '") + c + "'");
        }
        steps.push_back(keyStep(*keys));
        ++pos;
        return true;
    }

    bool braces(std::vector<KeyStep>& steps) {
        const size_t at = pos;
        const size_t close = text.find('}', pos);
        const size_t lineEnd = text.find('\n', pos);
        if (close == std::string::npos || (lineEnd != std::string::npos && lineEnd < close))
            return fail(at, "a { without its } (write \\{ for the { key)");
        const std::string inner = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        const size_t space = inner.find(' ');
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
        if (space != std::string::npos) return fail(at, "unknown key {" + inner + "}");
        // MOD+KEY: the modifier is held with the key.
        std::vector<MzKey> keys;
        std::string name = inner;
        const size_t plus = inner.find('+');
        if (plus != std::string::npos && plus > 0 && plus + 1 < inner.size()) {
            const std::string mod = upper(inner.substr(0, plus));
            if (mod == "ALT") return addAltKey(at, upper(inner.substr(plus + 1)), steps);
            bool known = false;
            for (const NamedKey& m : modifiers) {
                if (mod == m.name) {
                    keys.push_back(m.key);
                    known = true;
                }
            }
            if (!known) return fail(at, "unknown modifier " + mod + " (SHIFT, CTRL, GRPH and ALT are known)");
            name = inner.substr(plus + 1);
        }
        const std::optional<std::vector<MzKey>> key = keysOfName(name.size() == 1 ? name : upper(name));
        if (!key) return fail(at, "unknown key {" + inner + "}");
        for (MzKey k : *key)
            if (keys.empty() || keys.front() != k) keys.push_back(k);
        steps.push_back(keyStep(keys));
        return true;
    }
};

}  // namespace

std::string KeyScriptError::describe(bool multiLine) const {
    std::string where = multiLine ? "line " + std::to_string(line) + ", column " + std::to_string(column)
                                  : "column " + std::to_string(column);
    return where + ": " + message;
}

KeyScript parseKeyScript(const std::string& text) { return Parser(text).run(); }

}  // namespace vexo
