/*
 * Stands in for a window by keeping the last picture in memory and answering message boxes and
 * dialogs at once, on the calling thread. Commands, repaints and the quit are handed to the
 * session's UI queue, whose pointer is used unchecked, so setUiQueue must come before any of them.
 * One mutex guards the picture, its colours and the pointer to the open sound device; the counters
 * and flags are atomics.
 */
#include "hosts/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>

#include "hosts/headless/headless_sound.h"
#include "session/ui_queue.h"
#include "session/window_events.h"

namespace vexo {

namespace {
constexpr int frameWidthPixels = 640, frameHeightPixels = 400;
}  // namespace

// The size set here stays fixed: showFrame copies this many bytes, 640 * 400 = 256000, from its
// caller's buffer.
HeadlessPlatform::HeadlessPlatform() : frame(static_cast<size_t>(frameWidthPixels) * frameHeightPixels, 0) {}

HeadlessPlatform::~HeadlessPlatform() = default;

MessageAnswer HeadlessPlatform::messageBox(const std::string& caption, const std::string& text, MessageIcon,
                                           MessageButtons buttons) {
    const bool question = buttons == MessageButtons::yesNo || buttons == MessageButtons::yesNoCancel;
    // The stored value is the answer plus one, since MessageAnswer::ok is itself 0: "no" (3) is
    // kept as 4. Such a question returns before anything is printed.
    if (question && quietAnswer.load() != 0) return static_cast<MessageAnswer>(quietAnswer.load() - 1);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (!question && std::find(countedCaptions.begin(), countedCaptions.end(), caption) != countedCaptions.end())
        messages.fetch_add(1);
    switch (buttons) {
        case MessageButtons::yesNo:
        case MessageButtons::yesNoCancel:
            return MessageAnswer::no;
        case MessageButtons::ok:
        case MessageButtons::okCancel:
            return MessageAnswer::ok;
    }
    return MessageAnswer::ok;
}

std::string HeadlessPlatform::openFileDialog(const std::string&, const std::vector<FileFilter>&, const std::string&) {
    return {};  // cancelled
}

int HeadlessPlatform::runDialog(DialogModel& model) {
    model.ok();  // every dialog's default button
    return 1;
}

void HeadlessPlatform::postCommand(Command command) { uiQueue.load()->postCommand(command); }
void HeadlessPlatform::sendCommand(Command command) { uiQueue.load()->sendCommand(command); }

// Nothing shows a title, menu or cursor here.
void HeadlessPlatform::setWindowTitle(const std::string&) {}
void HeadlessPlatform::setMenuChecked(Command, bool) {}
void HeadlessPlatform::setMenuEnabled(Command, bool) {}
void HeadlessPlatform::setFullScreen(bool) {}
void HeadlessPlatform::showCursor(bool) {}
void HeadlessPlatform::showWindow() {}
void HeadlessPlatform::acceptDroppedFiles(bool) {}
void HeadlessPlatform::quit(int exitCode) { uiQueue.load()->post({UiMessageKind::quit, exitCode, {}}); }

void HeadlessPlatform::showFrame(const uint8_t* pixels, const uint32_t* colourTable) {
    std::lock_guard lock(mutex);
    std::copy(pixels, pixels + frame.size(), frame.begin());
    std::copy(colourTable, colourTable + 256, colours.begin());
}

// Both buffers are whole frames indexed alike; right and bottom are exclusive. Clipping makes left
// -5, right 10 copy columns 0 to 9. The colour table is replaced whole, even for an empty
// rectangle.
void HeadlessPlatform::showFrameRect(const uint8_t* pixels, const uint32_t* colourTable, int left, int top, int right,
                                     int bottom) {
    std::lock_guard lock(mutex);
    for (int y = std::max(top, 0); y < std::min(bottom, frameHeightPixels); ++y) {
        const size_t row = static_cast<size_t>(y) * frameWidthPixels;
        for (int x = std::max(left, 0); x < std::min(right, frameWidthPixels); ++x) frame[row + x] = pixels[row + x];
    }
    std::copy(colourTable, colourTable + 256, colours.begin());
}

void HeadlessPlatform::requestRepaint() { uiQueue.load()->post({UiMessageKind::paint, 0, {}}); }

SoundOutput* HeadlessPlatform::openSoundOutput(int bufferBytes, int sampleRate) {
    if (wavPath.empty()) return nullptr;  // no sound device
    auto* output = new HeadlessSoundOutput(bufferBytes, sampleRate, wavPath);
    // The output is returned even when its file failed; the flag is never cleared, so runHeadless
    // still sees the failure after the close.
    if (!output->healthy()) soundFailed.store(true);
    std::lock_guard lock(mutex);
    sound = output;
    return output;
}

void HeadlessPlatform::closeSoundOutput(SoundOutput* output) {
    {
        // The device is withdrawn before it is finished and deleted, so soundOutput() stops
        // handing it out. The lock ends here and does not cover finish().
        std::lock_guard lock(mutex);
        if (output == sound) sound = nullptr;
    }
    if (auto* own = dynamic_cast<HeadlessSoundOutput*>(output); own != nullptr && !own->finish())
        soundFailed.store(true);
    delete output;
}

// The lock covers reading the pointer, not its use: it is valid only until closeSoundOutput.
HeadlessSoundOutput* HeadlessPlatform::soundOutput() const {
    std::lock_guard lock(mutex);
    return sound;
}

// Returns a copy. Pixels and colours are locked separately, so they match only if no frame is
// shown between the two calls.
std::vector<uint8_t> HeadlessPlatform::framePixels() const {
    std::lock_guard lock(mutex);
    return frame;
}

std::array<uint32_t, 256> HeadlessPlatform::frameColours() const {
    std::lock_guard lock(mutex);
    return colours;
}

}  // namespace vexo
