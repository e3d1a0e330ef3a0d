/*
 * Runs the program without a window: frames, title and menu states are kept in memory for reading
 * back, and questions get fixed answers. Commands, repaints and the quit request go through the UI
 * queue, which runUiLoop drains until it yields an exit code. A separate thread calls the timer
 * function about every 10 ms, so that function must be fit to run outside the UI thread. One mutex
 * guards the picture, palette, title and menu maps; simple switches are atomic.
 */
#include "platform/headless/headless_platform.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "frontend/ui_queue.h"
#include "frontend/window_procedure.h"
#include "platform/headless/headless_sound.h"

namespace vexo {

namespace {
constexpr int frameWidthPixels = 640, frameHeightPixels = 400;
constexpr int idleWakeMs = 20;
}  // namespace

// One byte a pixel, 256000 in all. showFrame copies exactly this many, so its caller must supply a
// full frame.
HeadlessPlatform::HeadlessPlatform() : frame(static_cast<size_t>(frameWidthPixels) * frameHeightPixels, 0) {}

// The timer thread uses this object, and destroying a std::thread that is still joinable ends the
// process.
HeadlessPlatform::~HeadlessPlatform() { stopTimers(); }

int HeadlessPlatform::runUiLoop(const std::function<void()>& idle) {
    UiQueue& q = uiQueue();
    q.setUiThread();
    for (;;) {
        // An exit code returns at once, without another call of idle.
        if (std::optional<int> code = q.waitAndDrain(idleWakeMs)) return *code;
        if (idle) idle();
    }
}

MessageAnswer HeadlessPlatform::messageBox(const std::string& caption, const std::string& text, MessageIcon,
                                           MessageButtons buttons) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    switch (buttons) {
        // Nobody is there to agree, so a yes/no question is declined, while the other kinds are
        // confirmed.
        case MessageButtons::yesNo: return MessageAnswer::no;
        case MessageButtons::ok:
        case MessageButtons::okCancel: return MessageAnswer::ok;
    }
    // Reached only by a value outside the enumeration.
    return MessageAnswer::ok;
}

std::string HeadlessPlatform::openFileDialog(const std::string&, const std::vector<FileFilter>&,
                                             const std::string&) {
    return {};  // cancelled
}

int HeadlessPlatform::runDialog(DialogModel& model) {
    // Accepts the model with the values it already holds.
    model.ok();  // every dialog's default button
    return 1;
}

void HeadlessPlatform::postCommand(int command) { uiQueue().postCommand(command); }
void HeadlessPlatform::sendCommand(int command) { uiQueue().sendCommand(command); }

void HeadlessPlatform::setWindowTitle(const std::string& t) {
    std::lock_guard lock(mutex);
    title = t;
}

void HeadlessPlatform::setMenuChecked(int command, bool checked) {
    std::lock_guard lock(mutex);
    checks[command] = checked;
}

void HeadlessPlatform::setMenuEnabled(int command, bool enabled) {
    std::lock_guard lock(mutex);
    enables[command] = enabled;
}

void HeadlessPlatform::setFullScreen(bool on) { fullScreenOn.store(on); }
void HeadlessPlatform::showCursor(bool show) { cursorShown.store(show); }
void HeadlessPlatform::showWindow() {}
void HeadlessPlatform::acceptDroppedFiles(bool) {}
// Only queues the request; the loop returns the code once it takes the message out.
void HeadlessPlatform::quit(int exitCode) { uiQueue().post({UiMessageKind::quit, exitCode, {}}); }

void HeadlessPlatform::showFrame(const uint8_t* pixels, const uint32_t* colourTable) {
    std::lock_guard lock(mutex);
    std::copy(pixels, pixels + frame.size(), frame.begin());
    std::copy(colourTable, colourTable + 256, colours.begin());
    // Counts whole frames only; showFrameRect leaves the counter alone.
    frames.fetch_add(1);
}

void HeadlessPlatform::showFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top,
                                     int right, int bottom) {
    std::lock_guard lock(mutex);
    // right and bottom are exclusive, and the rectangle is clipped to the frame: left = -5 and
    // right = 700 copy columns 0 to 639. pixels is a full frame with the same row length, not a
    // cut-out.
    for (int y = std::max(top, 0); y < std::min(bottom, frameHeightPixels); ++y) {
        const size_t row = static_cast<size_t>(y) * frameWidthPixels;
        for (int x = std::max(left, 0); x < std::min(right, frameWidthPixels); ++x) frame[row + x] = pixels[row + x];
    }
    // The whole palette is replaced, so pixels outside the rectangle can change colour too.
    std::copy(colourTable, colourTable + 256, colours.begin());
}

void HeadlessPlatform::requestRepaint() { uiQueue().post({UiMessageKind::paint, 0, {}}); }

SoundOutput* HeadlessPlatform::openSoundOutput(int bufferBytes, int sampleRate) {
    if (wavPath.empty()) return nullptr;  // no sound device
    // The caller owns the output and gives it back through closeSoundOutput, which deletes it.
    return new HeadlessSoundOutput(bufferBytes, sampleRate, wavPath);
}

void HeadlessPlatform::closeSoundOutput(SoundOutput* output) { delete output; }

void HeadlessPlatform::sleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t HeadlessPlatform::monotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void HeadlessPlatform::startTimers(std::function<void()> tick) {
    stopTimers();
    // Set before the thread starts, or its loop could end at once.
    timersRunning.store(true);
    timerThread = std::thread([this, tick = std::move(tick)] {
        using clock = std::chrono::steady_clock;
        constexpr auto period = std::chrono::milliseconds(10);
        auto next = clock::now() + period;
        while (timersRunning.load()) {
            std::this_thread::sleep_until(next);
            // Looks again after the sleep, so a stop during it brings no further tick.
            if (!timersRunning.load()) break;
            tick();
            // Ticks that were missed are dropped, not caught up in a burst.
            next += period;
            const auto now = clock::now();
            while (next <= now) next += period;
        }
    });
}

void HeadlessPlatform::stopTimers() {
    timersRunning.store(false);
    // Waits for a tick in progress to finish. When the tick itself calls this, joining would be a
    // thread waiting for itself, so only the flag is cleared and the loop ends after the tick
    // returns.
    if (timerThread.joinable() && timerThread.get_id() != std::this_thread::get_id()) timerThread.join();
}

void HeadlessPlatform::raiseThreadPriority() {
    // A higher priority needs privileges most users lack; without them the thread keeps its own.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    const int current = getpriority(PRIO_PROCESS, tid);
    // A lower nice value means a higher priority, so 0 becomes -5. On Linux a thread id given here
    // affects that thread alone.
    setpriority(PRIO_PROCESS, tid, current - 5);
}

// RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
// library's names from serving libraries loaded afterwards.
void* HeadlessPlatform::openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* HeadlessPlatform::findSymbol(void* library, const std::string& name) {
    // With glibc a null handle would make dlsym search the program itself, so it is answered here.
    return library ? dlsym(library, name.c_str()) : nullptr;
}

void HeadlessPlatform::closeLibrary(void* library) {
    if (library) dlclose(library);
}

std::string HeadlessPlatform::programFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to the current folder when the link cannot be read.
    if (ec || !exe.has_parent_path()) return "./";
    std::string folder = exe.parent_path().string();
    // Callers append a file name directly, as the wave port does, so the slash must be there.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void HeadlessPlatform::debugLog(const std::string& text) {
    if (!debugLogOn.load()) return;
    std::fputs(text.c_str(), stderr);
    // Ends the text with one newline if it has none; an empty text gives a blank line.
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

std::vector<uint8_t> HeadlessPlatform::framePixels() const {
    std::lock_guard lock(mutex);
    // Returns a copy made under the lock, so a frame shown meanwhile cannot mix into it.
    return frame;
}

std::array<uint32_t, 256> HeadlessPlatform::frameColours() const {
    std::lock_guard lock(mutex);
    return colours;
}

std::string HeadlessPlatform::windowTitle() const {
    std::lock_guard lock(mutex);
    return title;
}

int HeadlessPlatform::menuChecked(int command) const {
    std::lock_guard lock(mutex);
    auto it = checks.find(command);
    // -1 means the command was never set, as distinct from 0 for unchecked.
    return it == checks.end() ? -1 : it->second ? 1 : 0;
}

int HeadlessPlatform::menuEnabled(int command) const {
    std::lock_guard lock(mutex);
    auto it = enables.find(command);
    return it == enables.end() ? -1 : it->second ? 1 : 0;
}

}  // namespace vexo
