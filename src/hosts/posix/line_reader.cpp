// Lines read between polls of the input.
#include "hosts/posix/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vexo {

namespace {

constexpr int pollMs = 50;  // how often a silent input lets the caller look at its signals
constexpr std::size_t chunk = 4096;

}  // namespace

std::optional<std::string> LineReader::next(const std::function<bool()>& giveUp) {
    for (;;) {
        // Buffered lines go out before giveUp is asked or the input polled: after reading
        // "a\nb\nc", two calls return a and b at once, while c waits for its line end or the
        // input's end.
        if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        if (ended || input < 0) {
            if (pending.empty()) return std::nullopt;
            return std::exchange(pending, {});
        }
        if (giveUp()) return std::nullopt;
        pollfd waiting{input, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, pollMs);
        if (ready < 0 && errno != EINTR) ended = true;
        // A timeout or a signal goes round to giveUp again; a failed poll has set ended, so the
        // next turn hands out what is left in pending, then nothing.
        if (ready <= 0) continue;
        char buffer[chunk];
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            ended = true;
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace vexo
