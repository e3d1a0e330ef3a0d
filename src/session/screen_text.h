// The text the screen shows, as key scripts wait for it and --text writes it.
#pragma once

#include <string>

namespace vexo {

struct Session;

// The 25 text rows as the screen shows them (80 or 40 columns by port E8 bit 5;
// the information page's 80 columns while it is up), in UTF-8: the machine's
// character set (JIS X 0201, "¥" at 5C, "‾" at 7E, half-width katakana) as
// its characters, control codes and graphics as ".", each row ending with "\n".
std::string textScreenDump(Session& session);

// Host text as the dump shows the machine's characters ("\\" as "¥", "~" as "‾").
std::string asScreenText(const std::string& text);
// True when the dump holds the text as it is or as the machine shows it.
bool dumpShows(const std::string& dump, const std::string& text);

// True when the text is anywhere on the 25 rows (ASCII "\\" and "~" find
// the machine's "¥" and "‾").
bool screenShows(Session& session, const std::string& text);

}  // namespace vexo
