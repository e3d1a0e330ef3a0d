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
    uint8_t vk;
    bool shift;
};

// The machine's keyboard follows the JIS layout of the host table: the
// symbols over the digits and over ": ; - ^ @ [ ] \ , . /" need SHIFT.
constexpr CharKey charKeys[] = {
    {' ', 0x20, false}, {'/', 0xBF, false},  {'.', 0xBE, false}, {',', 0xBC, false}, {'-', 0xBD, false},
    {':', 0xBA, false}, {';', 0xBB, false},  {'@', 0xC0, false}, {'[', 0xDB, false}, {']', 0xDD, false},
    {'^', 0xDE, false}, {'\\', 0xDC, false}, {'_', 0xE2, false}, {'!', 0x31, true},  {'"', 0x32, true},
    {'#', 0x33, true},  {'$', 0x34, true},   {'%', 0x35, true},  {'&', 0x36, true},  {'\'', 0x37, true},
    {'(', 0x38, true},  {')', 0x39, true},   {'=', 0xBD, true},  {'~', 0xDE, true},  {'|', 0xDC, true},
    {'`', 0xC0, true},  {'{', 0xDB, true},   {'}', 0xDD, true},  {'+', 0xBB, true},  {'*', 0xBA, true},
    {'<', 0xBC, true},  {'>', 0xBE, true},   {'?', 0xBF, true},
};

struct NamedKey {
    const char* name;
    uint8_t vk;
    bool shift;
};

// Host keys of the named machine keys. GRPH (row 11 bit 3), KANA (row 11
// bit 1) and TAB (row 3 bit 0) are reached through the host keys the key
// table gives those places; the keyboard window names them the same way.
constexpr NamedKey namedKeys[] = {
    {"ENTER", 0x0D, false}, {"BREAK", 0x13, false}, {"SHIFT", 0x10, false}, {"CTRL", 0x11, false},
    {"UP", 0x26, false},    {"DOWN", 0x28, false},  {"LEFT", 0x25, false},  {"RIGHT", 0x27, false},
    {"HOME", 0x24, false},  {"DEL", 0x2E, false},   {"INS", 0x2D, true},    {"GRPH", 0x91, false},
    {"KANA", 0x14, false},  {"SPACE", 0x20, false}, {"TAB", 0x1D, false},   {"F1", 0x70, false},
    {"F2", 0x71, false},    {"F3", 0x72, false},    {"F4", 0x73, false},    {"F5", 0x74, false},
    {"F6", 0x75, false},    {"F7", 0x76, false},    {"F8", 0x77, false},    {"F9", 0x78, false},
    {"F10", 0x79, false},
};

// The window's Alt commands a script may give: pause, information screen,
// sound mode, IPL SW., colour/green and RESET.
struct AltKey {
    const char* name;
    uint8_t vk;
};
constexpr AltKey altKeys[] = {{"F1", 0x70}, {"F2", 0x71}, {"F3", 0x72}, {"F5", 0x74}, {"F11", 0x7A}, {"F12", 0x7B}};

constexpr NamedKey modifiers[] = {{"SHIFT", 0x10, false}, {"CTRL", 0x11, false}, {"GRPH", 0x91, false}};

// The keys of one character, or nothing when it has no key.
std::optional<std::vector<uint8_t>> keysOfChar(char c) {
    if (c >= 'a' && c <= 'z') return std::vector<uint8_t>{static_cast<uint8_t>(c - 'a' + 'A')};
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::vector<uint8_t>{static_cast<uint8_t>(c)};
    for (const CharKey& k : charKeys) {
        if (k.c != c) continue;
        if (k.shift) return std::vector<uint8_t>{vkScriptShift, k.vk};
        return std::vector<uint8_t>{k.vk};
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> keysOfName(const std::string& name) {
    for (const NamedKey& k : namedKeys) {
        if (name != k.name) continue;
        if (k.shift) return std::vector<uint8_t>{vkScriptShift, k.vk};
        return std::vector<uint8_t>{k.vk};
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

    static KeyStep keyStep(std::vector<uint8_t> keys) {
        KeyStep s;
        s.keys = std::move(keys);
        return s;
    }

    // ALT+Fn: the window's commands that change the machine's state or post a
    // command, and open no dialog.
    bool addAltKey(size_t at, const std::string& name, std::vector<KeyStep>& steps) {
        for (const AltKey& k : altKeys) {
            if (name != k.name) continue;
            KeyStep s = keyStep({k.vk});
            s.alt = true;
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
            steps.push_back(keyStep({vkScriptEnter}));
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
                steps.push_back(keyStep({vkScriptEnter}));
            } else if (e == '\\' || e == '{' || e == '}') {
                steps.push_back(keyStep(*keysOfChar(e)));
            } else {
                return fail(at, std::string("unknown escape \\") + e + " (\\n, \\\\, \\{ and \\} are known)");
            }
            return true;
        }
        if (c == '{') return braces(steps);
        if (c == '}') return fail(at, "a } without its { (write \\} for the } key)");
        const std::optional<std::vector<uint8_t>> keys = keysOfChar(c);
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
        std::vector<uint8_t> keys;
        std::string name = inner;
        const size_t plus = inner.find('+');
        if (plus != std::string::npos && plus > 0 && plus + 1 < inner.size()) {
            const std::string mod = upper(inner.substr(0, plus));
            if (mod == "ALT") return addAltKey(at, upper(inner.substr(plus + 1)), steps);
            bool known = false;
            for (const NamedKey& m : modifiers) {
                if (mod == m.name) {
                    keys.push_back(m.vk);
                    known = true;
                }
            }
            if (!known) return fail(at, "unknown modifier " + mod + " (SHIFT, CTRL, GRPH and ALT are known)");
            name = inner.substr(plus + 1);
        }
        const std::optional<std::vector<uint8_t>> key = keysOfName(name.size() == 1 ? name : upper(name));
        if (!key) return fail(at, "unknown key {" + inner + "}");
        for (uint8_t vk : *key)
            if (keys.empty() || keys.front() != vk) keys.push_back(vk);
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
