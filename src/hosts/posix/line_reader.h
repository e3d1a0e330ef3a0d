// Lines from a file descriptor (standard input, a script) read without ever
// blocking for good: between short waits for input the caller is asked
// whether to give up, so a stop signal or the wall limit ends a wait on a
// terminal or a pipe that sends nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vexo {

class LineReader {
public:
    void setInput(int fd) { input = fd; }
    // The next line without its line end; a last line without one counts.
    // Nothing at the end of the input, on a read error or when giveUp says so.
    std::optional<std::string> next(const std::function<bool()>& giveUp);

private:
    int input = -1;
    std::string pending;  // read, not yet handed out
    bool ended = false;
};

}  // namespace vexo
