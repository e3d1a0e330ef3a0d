// Windows profile (INI) files: the board configuration file and the boards'
// own settings.
//
// Text level (no files): look a value up, list sections or keys, set or
// delete a key, delete a section, all on the file's text. Sections and keys
// compare case-insensitively (ASCII); keys and values are trimmed of the
// blanks around them and are otherwise kept verbatim (quotes included).
// Lines starting with ';' are comments. Only the first section of a name and
// the first key of a name in it count. Edits keep every other line as it is,
// in the file's own line endings (CR LF for a new file).
//
// File level: the same return values as GetPrivateProfileStringA,
// GetPrivateProfileIntA and WritePrivateProfileStringA. A missing file reads
// as empty; a write replaces the file through a temporary file in the same
// folder and a rename, so a failed write leaves the old file as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// ---- Text level ----

// The value of section/key, or nothing when the section or key is missing or
// the key's line has no '='.
std::optional<std::string> findProfileValue(std::string_view text, std::string_view section, std::string_view key);

// Section names in file order (first occurrences), and the key names of a section.
std::vector<std::string> profileSectionNames(std::string_view text);
std::vector<std::string> profileKeyNames(std::string_view text, std::string_view section);

// Returns the text with section/key set to value: the key's line replaced, or a
// "key=value" line added behind the section's last non-blank line, or the
// section added at the end.
std::string setProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// Returns the text without the key's line / without the section's lines.
std::string deleteProfileKey(std::string_view text, std::string_view section, std::string_view key);
std::string deleteProfileSection(std::string_view text, std::string_view section);

// The integer conversion of GetPrivateProfileIntA: leading blanks, an optional
// sign, an optional 0x / 0o / 0b prefix, then digits up to the first other
// character; no digits gives 0. Wraps like the 32-bit unsigned result.
uint32_t profileIntFromText(std::string_view value);

// GetPrivateProfileStringA over a text. section null: the section names; key
// null: the section's key names (each name zero-terminated, the list ended by
// a second zero, nSize - 2 returned when cut). Otherwise the value, or the
// default (trailing blanks removed; null = ""), cut to size - 1 characters;
// returns the characters copied.
uint32_t getProfileStringFromText(std::string_view text, const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size);

// GetPrivateProfileIntA over a text: the default when the value is missing or empty.
uint32_t getProfileIntFromText(std::string_view text, const char* section, const char* key, int defaultValue);

// False when the names or the value would not read back as one entry: a line
// break anywhere, ']' in the section, '=' in the key, or a key opening with
// ';' or '['. writeProfileString refuses such entries, so that no value can
// add lines (or sections) to the file.
bool profileEntryWritable(std::string_view section, std::string_view key, std::string_view value);

// ---- File level ----

// Reads a whole profile file; a missing or unreadable file gives "".
// The most a profile file is read: a configuration holds a few lines; a
// larger file is taken for no configuration (reading it would take seconds
// and a great deal of memory at every look-up).
inline constexpr std::uintmax_t profileFileLimit = 1024 * 1024;

std::string readProfileFileText(const std::string& path);

// GetPrivateProfileStringA.
uint32_t readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                           const std::string& path);

// The value as a string, or the default.
std::string readProfileText(std::string_view section, std::string_view key, std::string_view defaultValue,
                            const std::string& path);

// GetPrivateProfileIntA.
uint32_t readProfileInt(const char* section, const char* key, int defaultValue, const std::string& path);

// WritePrivateProfileStringA: key null deletes the section, value null deletes
// the key; non-zero on success, 0 when section is null, the entry is not
// writable (profileEntryWritable) or the file cannot be read or written.
int writeProfileString(const char* section, const char* key, const char* value, const std::string& path);

// Writes the value in decimal ("%d", so -5 is "-5").
int writeProfileInt(const char* section, const char* key, int value, const std::string& path);

}  // namespace vexo
