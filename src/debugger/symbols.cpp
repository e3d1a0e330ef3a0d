/*
 * Keeps the symbol table and fills it from label text. parseSymbols cuts the text into lines,
 * recognises the form of each by its word count and markers, and passes the value to parseNumber
 * with the base that form implies. A good line goes into the table and a bad one adds a message,
 * so one error does not stop the rest. The table holds two maps, name to address and address to
 * shown name, which add must update together.
 */
#include "debugger/symbols.h"

#include <algorithm>
#include <cctype>

#include "debugger/command_text.h"

namespace vexo {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool validName(std::string_view n) {
    // A leading digit is refused, which keeps a plain number from passing as a name.
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n.front()))) return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '?' || c == '$';
    });
}

// "NAME" or "NAME:" -> NAME.
std::string_view stripColon(std::string_view n) {
    if (!n.empty() && n.back() == ':') n.remove_suffix(1);
    return n;
}

}  // namespace

void SymbolTable::add(const std::string& name, uint16_t address) {
    if (const auto old = byName_.find(name); old != byName_.end()) {
        const auto shown = byAddress_.find(old->second);
        // A name that moves must stop being shown at its old address, but the entry there stays if
        // it belongs to another name.
        if (shown != byAddress_.end() && shown->second == name) byAddress_.erase(shown);
    }
    byName_[name] = address;
    // emplace leaves an existing entry alone, which is how the first name given to an address
    // remains the one shown.
    byAddress_.emplace(address, name);
}

const std::string* SymbolTable::nameAt(uint16_t address) const {
    const auto it = byAddress_.find(address);
    return it == byAddress_.end() ? nullptr : &it->second;
}

std::optional<uint16_t> SymbolTable::find(std::string_view name) const {
    if (const auto it = byName_.find(name); it != byName_.end()) return it->second;
    // The fallback scans in map order and takes the first match: with LOOP and Loop stored, "loop"
    // finds LOOP.
    for (const auto& [n, a] : byName_)
        if (equalsNoCase(n, name)) return a;
    return std::nullopt;
}

void SymbolTable::clear() {
    byAddress_.clear();
    byName_.clear();
}

// At most one base marker is stripped, and it overrides plainBase. The h suffix counts only after
// a leading digit, so 0FFh gives 255 while FFh is refused.
std::optional<uint16_t> parseNumber(std::string_view t, int plainBase) {
    t = trimBlanks(t);
    int base = plainBase;
    if (t.size() > 1 && (t[0] == '$' || t[0] == '#')) {
        t.remove_prefix(1), base = 16;
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t.remove_prefix(2), base = 16;
    } else if (t.size() > 2 && t[0] == '&' && (t[1] == 'h' || t[1] == 'H')) {
        t.remove_prefix(2), base = 16;
    } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H') &&
               std::isdigit(static_cast<unsigned char>(t.front()))) {
        t.remove_suffix(1), base = 16;
    }
    if (t.empty()) return std::nullopt;
    uint32_t v = 0;
    for (const char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Catches hexadecimal letters in a decimal number, such as 1F in base 10.
        if (d >= base) return std::nullopt;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        // Checking after every digit keeps v small enough that the next multiplication cannot
        // overflow 32 bits, however long the input is.
        if (v > 0xFFFF) return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

SymbolParse parseSymbols(std::string_view text) {
    SymbolParse out;
    int lineNo = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNo;
        // The comment is cut first so that an '=' inside it is not taken for a definition.
        if (const size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
        line = trimBlanks(line);
        if (line.empty() || line.front() == '[') continue;
        std::vector<std::string_view> w = splitWords(line);
        // "NAME=VALUE" and "NAME =VALUE": split at '='.
        if (const size_t eq = line.find('='); eq != std::string_view::npos) {
            // An empty side is kept as an empty word, so "NAME=" is reported below as a bad
            // address.
            w = {trimBlanks(line.substr(0, eq)), "=", trimBlanks(line.substr(eq + 1))};
        }
        std::string_view name, value;
        int base = 10;
        // This form is tested before the "al" one, so "al equ 5" defines a symbol named al.
        if (w.size() == 3 && (equalsNoCase(w[1], "equ") || equalsNoCase(w[1], "defl") || w[1] == "=")) {
            name = stripColon(w[0]), value = w[2];
        } else if (w.size() == 2 && w[0].size() > 1 && w[0].back() == ':' && validName(stripColon(w[0]))) {
            // Plain digits are hexadecimal here too: "loop: 1234" gives 0x1234.
            name = stripColon(w[0]), value = w[1], base = 16;
        } else if (w.size() == 3 && equalsNoCase(w[0], "al")) {
            value = w[1], name = w[2], base = 16;
            // "C:1234" becomes "1234"; what stands before the colon is dropped.
            if (const size_t colon = value.find(':'); colon != std::string_view::npos) value = value.substr(colon + 1);
            if (!name.empty() && name.front() == '.') name.remove_prefix(1);
        } else if (w.size() == 2) {
            value = w[0], name = w[1], base = 16;
            if (const size_t colon = value.find(':'); colon != std::string_view::npos) value = value.substr(colon + 1);
        } else {
            out.errors.push_back("line " + std::to_string(lineNo) + ": not a symbol definition: " + std::string(line));
            continue;
        }
        // sjasmplus writes 32-bit values (0x00001234): drop leading zeros past four digits.
        std::string v(value);
        if (v.size() > 6 && (v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0)) {
            // 0x00001234 becomes 0x1234. An all-zero value keeps one 0, since parseNumber refuses
            // a bare "0x".
            const size_t nz = v.find_first_not_of('0', 2);
            v = "0x" + (nz == std::string::npos ? std::string("0") : v.substr(nz));
        }
        const std::optional<uint16_t> address = parseNumber(v, base);
        // The name is checked first, so a line with both parts bad yields one message.
        if (!validName(name)) {
            out.errors.push_back("line " + std::to_string(lineNo) + ": bad symbol name: " + std::string(name));
        } else if (!address) {
            out.errors.push_back("line " + std::to_string(lineNo) + ": bad address for " + std::string(name) + ": " +
                                 std::string(value));
        } else {
            out.symbols.add(std::string(name), *address);
        }
    }
    return out;
}

}  // namespace vexo
