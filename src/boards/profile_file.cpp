// Profile (INI) files: text-level lookups and edits, and the file layer.
#include "boards/profile_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/file_io.h"

namespace vexo {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

// The newline is absent because text is split at '\n' before its lines are trimmed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Folds only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged and accented letters must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

enum class LineType { blank, comment, section, entry };

// One line of the text: where it starts, where its content ends (before the
// line ending) and where the next line starts.
struct Line {
    // For "a=1\r\n" at offset 0 these are begin 0, contentEnd 3 and next 5, so an edit can replace
    // the content and keep the line's own ending. The views below point into the same text, which
    // must outlive the Line.
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t next = 0;
    LineType type = LineType::blank;
    std::string_view name;   // section name or key
    std::string_view value;  // entry value
    bool hasValue = false;   // the entry line has an '='
};

Line classify(std::string_view text, std::size_t begin) {
    Line line;
    line.begin = begin;
    const std::size_t newline = text.find('\n', begin);
    line.next = newline == std::string_view::npos ? text.size() : newline + 1;
    line.contentEnd = newline == std::string_view::npos ? text.size() : newline;
    if (line.contentEnd > begin && text[line.contentEnd - 1] == '\r') --line.contentEnd;
    // A UTF-8 mark opening the file stays in place and is not part of the line.
    if (begin == 0 && text.starts_with(utf8Mark)) line.begin = utf8Mark.size();
    // Trimming first lets indented comments and headers be recognised. Only a leading ';' marks a
    // comment: in "a=1;x" the value is 1;x.
    const std::string_view content = trim(text.substr(line.begin, line.contentEnd - line.begin));
    if (content.empty()) return line;
    if (content.front() == ';') {
        line.type = LineType::comment;
        return line;
    }
    if (content.front() == '[') {
        // The last ']' closes the name, so "[a]b]" names a]b, and text behind it is ignored. A '['
        // line with no ']' falls through and becomes an entry.
        const std::size_t close = content.rfind(']');
        if (close != std::string_view::npos) {
            line.type = LineType::section;
            line.name = trim(content.substr(1, close - 1));
            return line;
        }
    }
    line.type = LineType::entry;
    // The first '=' splits the line, so "path=a=b" gives the key path and the value a=b.
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        line.name = content;
    } else {
        line.name = trim(content.substr(0, equals));
        line.value = trim(content.substr(equals + 1));
        line.hasValue = true;
    }
    return line;
}

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // next lies past the newline or at the end of the text, so each step advances. Text ending in
    // a newline yields no extra empty line, and empty text yields no lines.
    for (std::size_t position = 0; position < text.size();) {
        lines.push_back(classify(text, position));
        position = lines.back().next;
    }
    return lines;
}

// The lines of the first section of a name: [header, end), or nothing.
struct SectionRange {
    std::size_t header = 0;
    std::size_t end = 0;
};

// Takes the first header with the name and runs to the next header of whatever name; a second
// section with the same name is not searched. Entries above the first header belong to no section
// and cannot be found.
std::optional<SectionRange> findSection(const std::vector<Line>& lines, std::string_view section) {
    section = trim(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].type == LineType::section && sameName(lines[i].name, section)) {
            std::size_t end = i + 1;
            while (end < lines.size() && lines[end].type != LineType::section) ++end;
            return SectionRange{i, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionRange& range, std::string_view key) {
    key = trim(key);
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (lines[i].type == LineType::entry && sameName(lines[i].name, key)) return i;
    }
    return std::nullopt;
}

// The first line ending decides for the whole text, so added lines match it; text with no newline
// gets "\r\n".
std::string_view lineEnding(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return "\r\n";
    return (newline > 0 && text[newline - 1] == '\r') ? "\r\n" : "\n";
}

// Copies a list of names as GetPrivateProfileStringA does for a null section or key.
uint32_t copyNameList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    uint32_t room = size - 1;
    char* out = buffer;
    for (const std::string& name : names) {
        // An empty name would read as the end of the list.
        if (name.empty()) continue;
        const uint32_t length = static_cast<uint32_t>(name.size()) + 1;
        // room leaves out the byte for the list's final null. With size 10 and names abc and defg,
        // room starts at 9 and is 5 after abc; defg needs 5, so it takes this path: its 4
        // characters and two nulls fill the buffer and the result is 8, which is size - 2.
        if (length >= room) {
            std::copy_n(name.begin(), room - 1, out);
            out += room - 1;
            *out++ = '\0';
            *out = '\0';
            return size - 2;
        }
        std::copy(name.begin(), name.end(), out);
        out += name.size();
        *out++ = '\0';
        room -= length;
    }
    *out = '\0';
    return static_cast<uint32_t>(out - buffer);
}

// Leaves a place for the null: "hello" with size 4 stores hel and returns 3.
uint32_t copyValue(std::string_view value, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const std::size_t length = std::min<std::size_t>(value.size(), size - 1);
    std::copy_n(value.begin(), length, buffer);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace

// Returns a copy, so the result stays valid when the text was a temporary, as in readProfileText.
// A key line without '=' counts as not found, even if a later line repeats the key with a value.
std::optional<std::string> findProfileValue(std::string_view text, std::string_view section, std::string_view key) {
    const auto lines = splitLines(text);
    const auto range = findSection(lines, section);
    if (!range) return std::nullopt;
    const auto index = findKey(lines, *range, key);
    if (!index || !lines[*index].hasValue) return std::nullopt;
    return std::string(lines[*index].value);
}

std::vector<std::string> profileSectionNames(std::string_view text) {
    std::vector<std::string> names;
    for (const Line& line : splitLines(text)) {
        if (line.type != LineType::section) continue;
        // Case is ignored and the first spelling kept: [Main] and [MAIN] give one name, Main.
        // profileKeyNames, by contrast, lists repeated keys each time.
        const bool seen =
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, line.name); });
        if (!seen) names.emplace_back(line.name);
    }
    return names;
}

std::vector<std::string> profileKeyNames(std::string_view text, std::string_view section) {
    std::vector<std::string> names;
    const auto lines = splitLines(text);
    const auto range = findSection(lines, section);
    if (!range) return names;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (lines[i].type == LineType::entry) names.emplace_back(lines[i].name);
    }
    return names;
}

// Edits by cutting and joining the text, so lines it does not touch keep their bytes, comments and
// endings. A missing section is appended with its entry, a known key has its line replaced, and a
// new key goes inside the section.
std::string setProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
    const auto lines = splitLines(text);
    const std::string_view eol = lineEnding(text);
    const std::string_view name = trim(key);
    std::string result;
    const auto range = findSection(lines, section);
    if (!range) {
        result = text;
        if (!result.empty() && result.back() != '\n') result += eol;
        result += "[" + std::string(trim(section)) + "]" + std::string(eol);
        result += std::string(name) + "=" + std::string(value) + std::string(eol);
        return result;
    }
    if (const auto index = findKey(lines, *range, key)) {
        // The key keeps the file's spelling, but indentation and the blanks around '=' go: "
        // Speed = 4\r\n" set to 8 becomes "Speed=8\r\n". Copying on from contentEnd keeps the old
        // line ending.
        const Line& line = lines[*index];
        result = text.substr(0, line.begin);
        result += std::string(line.name) + "=" + std::string(value);
        result += text.substr(line.contentEnd);
        return result;
    }
    // Behind the section's last non-blank line (its header at least).
    std::size_t last = range->header;
    // Passing over trailing blank lines keeps the gap before the next section: with [a], x=1, a
    // blank line and [b], a new y=2 lands right after x=1.
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (lines[i].type != LineType::blank) last = i;
    }
    const Line& after = lines[last];
    result = text.substr(0, after.next);
    if (after.next == 0 || text[after.next - 1] != '\n') result += eol;  // the last line had no line ending
    result += std::string(name) + "=" + std::string(value) + std::string(eol);
    result += text.substr(after.next);
    return result;
}

std::string deleteProfileKey(std::string_view text, std::string_view section, std::string_view key) {
    const auto lines = splitLines(text);
    const auto range = findSection(lines, section);
    if (!range) return std::string(text);
    const auto index = findKey(lines, *range, key);
    if (!index) return std::string(text);
    // Cuts from begin to next, so the line ending goes too. On the first line begin lies behind a
    // UTF-8 mark, which therefore stays.
    return std::string(text.substr(0, lines[*index].begin)) + std::string(text.substr(lines[*index].next));
}

std::string deleteProfileSection(std::string_view text, std::string_view section) {
    const auto lines = splitLines(text);
    const auto range = findSection(lines, section);
    if (!range) return std::string(text);
    // Everything up to the next header goes, comments and blank lines included. Only the first
    // section of the name is removed.
    const std::size_t from = lines[range->header].begin;
    const std::size_t to = range->end < lines.size() ? lines[range->end].begin : text.size();
    return std::string(text.substr(0, from)) + std::string(text.substr(to));
}

// Reads the leading number and ignores what follows: "12abc" gives 12, "0x1F" 31, "0b101" 5 and
// "010" 10, since a leading zero alone does not select octal. Text with no digits gives 0.
uint32_t profileIntFromText(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    uint32_t base = 10;
    if (i + 1 < value.size() && value[i] == '0') {
        const char prefix = lower(value[i + 1]);
        if (prefix == 'x') base = 16;
        if (prefix == 'o') base = 8;
        if (prefix == 'b') base = 2;
        if (base != 10) i += 2;
    }
    uint32_t result = 0;
    for (; i < value.size(); ++i) {
        const char c = lower(value[i]);
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            break;
        }
        if (digit >= base) break;
        result = result * base + digit;
    }
    // Unsigned arithmetic wraps modulo 2^32, so "-5" becomes 4294967291, whose bits are those of
    // the int -5.
    return negative ? 0u - result : result;
}

// With section and key both null the section names are listed, as section is tested first. A key
// present with an empty value returns the empty string, not the default.
uint32_t getProfileStringFromText(std::string_view text, const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size) {
    if (section == nullptr) return copyNameList(profileSectionNames(text), buffer, size);
    if (key == nullptr) return copyNameList(profileKeyNames(text, section), buffer, size);
    if (const auto value = findProfileValue(text, section, key)) return copyValue(*value, buffer, size);
    std::string_view fallback = defaultValue == nullptr ? std::string_view{} : std::string_view{defaultValue};
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return copyValue(fallback, buffer, size);
}

uint32_t getProfileIntFromText(std::string_view text, const char* section, const char* key, int defaultValue) {
    if (section == nullptr || key == nullptr) return static_cast<uint32_t>(defaultValue);
    const auto value = findProfileValue(text, section, key);
    if (!value || value->empty()) return static_cast<uint32_t>(defaultValue);
    return profileIntFromText(*value);
}

namespace {

// The file's text; "" for a missing file, nothing when it exists but cannot be read.
std::optional<std::string> loadText(const std::string& path) {
    std::error_code error;
    // A missing file counts as empty text, which lets the first write create it.
    if (!std::filesystem::exists(path, error)) return std::string();
    // A folder cannot be read, and a named pipe or device would block the read.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    // Tested before the read, so an oversized file is not pulled into memory. error is checked
    // first because the size means nothing after a failure.
    if (const auto size = std::filesystem::file_size(path, error); error || size > profileFileLimit)
        return std::nullopt;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) return std::nullopt;
        return text;
    } catch (const std::exception&) {  // a read error inside the stream buffer
        return std::nullopt;
    }
}

}  // namespace

// Readers see an unreadable file as an empty one and so get their defaults. writeProfileString
// calls loadText itself because it must tell the two apart.
std::string readProfileFileText(const std::string& path) { return loadText(path).value_or(std::string()); }

uint32_t readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                           const std::string& path) {
    return getProfileStringFromText(readProfileFileText(path), section, key, defaultValue, buffer, size);
}

std::string readProfileText(std::string_view section, std::string_view key, std::string_view defaultValue,
                            const std::string& path) {
    const auto value = findProfileValue(readProfileFileText(path), section, key);
    return value ? *value : std::string(defaultValue);
}

uint32_t readProfileInt(const char* section, const char* key, int defaultValue, const std::string& path) {
    return getProfileIntFromText(readProfileFileText(path), section, key, defaultValue);
}

// The refused characters would change how classify reads the line back: a key "a=b" would split at
// its own '=', a key starting with ';' would become a comment, and a line break would start a new
// line. The key is trimmed for the test because setProfileValue writes it trimmed.
bool profileEntryWritable(std::string_view section, std::string_view key, std::string_view value) {
    constexpr std::string_view lineBreaks = "\r\n";
    return section.find_first_of(lineBreaks) == std::string_view::npos && section.find(']') == std::string_view::npos &&
           key.find_first_of(lineBreaks) == std::string_view::npos && key.find('=') == std::string_view::npos &&
           !trim(key).starts_with(';') && !trim(key).starts_with('[') &&
           value.find_first_of(lineBreaks) == std::string_view::npos;
}

// Loads the file, edits the text in memory and replaces the whole file. It takes no lock itself,
// so callers that may write at the same time must hold one around the call.
int writeProfileString(const char* section, const char* key, const char* value, const std::string& path) {
    if (section == nullptr) return 0;
    if (!profileEntryWritable(section, key ? key : "", value ? value : "")) return 0;
    // A file that exists but cannot be read is never overwritten.
    const auto loaded = loadText(path);
    if (!loaded) return 0;
    const std::string& text = *loaded;
    std::string updated;
    if (key == nullptr) {
        updated = deleteProfileSection(text, section);
    } else if (value == nullptr) {
        updated = deleteProfileKey(text, section, key);
    } else {
        updated = setProfileValue(text, section, key, value);
    }
    std::error_code error;
    // An edit that changes nothing succeeds without writing, so deleting a key from a missing file
    // does not create the file. Non-empty text whose file has vanished since the load is still
    // written back.
    if (updated == text && (std::filesystem::exists(path, error) || text.empty())) return 1;  // nothing to change
    const auto* bytes = reinterpret_cast<const uint8_t*>(updated.data());
    return replaceFileBytes(path, std::span<const uint8_t>(bytes, updated.size())) == FileWriteResult::ok ? 1 : 0;
}

// Stored as signed decimal: -1 is written as "-1", which readProfileInt returns as 4294967295.
int writeProfileInt(const char* section, const char* key, int value, const std::string& path) {
    return writeProfileString(section, key, std::to_string(value).c_str(), path);
}

}  // namespace vexo
