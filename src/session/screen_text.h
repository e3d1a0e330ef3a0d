// The text the screen shows, as key scripts wait for it and --text writes it.
#pragma once

#include <string>

namespace vexo {

struct Session;

// The 25 text rows as the screen shows them (80 or 40 columns by port E8 bit 5;
// the information page's 80 columns while it is up), printable ASCII as is and
// every other code as ".", each row ending with "\n".
std::string textScreenDump(Session& session);

// True when the text is anywhere on the 25 rows.
bool screenShows(Session& session, const std::string& text);

}  // namespace vexo
