#include "session/text_to_keys.h"

namespace vexo {

TextKeys keysForText(const std::string& text) {
    TextKeys result;
    std::string script;
    script.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one line end
            script += '\n';
        } else if (c == '\n') {
            script += '\n';
        } else if (c == '\t') {
            script += ' ';
        } else if (c == '\\' || c == '{' || c == '}') {
            script += '\\';
            script += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            script += static_cast<char>(c);
        } else {
            ++result.skipped;
            // A character of several UTF-8 bytes counts once.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    KeyScript parsed = parseKeyScript(script);
    if (!parsed.error) result.steps = std::move(parsed.steps);
    return result;
}

}  // namespace vexo
