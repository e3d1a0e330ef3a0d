/*
 * Saves the deck's recording as an MZT or WAV file, with or without dialogs. saveTapeAs does the
 * work and returns a message for success and failure alike; saveTapeWithDialog asks for the path
 * and shows that message. offerToSaveTape asks first whether to save, and its result tells the
 * caller whether to go on.
 */
#include "session/tape_saving.h"

#include <cctype>
#include <filesystem>

#include "base/file_io.h"
#include "formats/tape_rendering.h"
#include "host/platform.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"
#include "session/session.h"

namespace vexo {

namespace {

bool endsWithMzt(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // tolower needs a value in the unsigned char range. "A.MZT" and "a.mzt" both count.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mzt";
}

}  // namespace

TapeSaveResult saveTapeAs(Session& session, const std::string& path) {
    TapeSaveResult result;
    const std::string name = std::filesystem::path(path).filename().string();
    if (!tapeInserted(session.machine)) {
        result.message = "No tape in the deck: nothing to save.";
        return result;
    }
    const DeckRecording tape = tapeOnDeck(session.machine);
    if (tape.samples.empty() && tape.edges.empty()) {
        result.message = "The tape in the deck holds raw samples or nothing: nothing to save.";
        return result;
    }
    std::vector<uint8_t> bytes;
    std::string note;
    // Another extension, or none, gives a WAV file.
    if (endsWithMzt(path)) {
        const DeckTapeFiles files = deckTapeFiles(tape);
        for (const std::string& problem : files.problems) note += " " + problem + ".";
        // Returns before the write, so a file already at the path stays as it is.
        if (files.files == 0) {
            result.message = "No file on the tape passed its checksums: " + name + " was not written." + note;
            return result;
        }
        bytes = files.mzt;
        // The count goes before the problems: two files and a problem X end the message with " (2
        // files). X."
        note = " (" + std::to_string(files.files) + (files.files == 1 ? " file)." : " files).") + note;
    } else {
        bytes = deckTapeWave(tape);
        note += '.';
    }
    const FileWriteResult written = replaceFileBytes(path, bytes);
    if (written != FileWriteResult::ok) {
        result.message = "Cannot write " + path + ": " + lastWriteProblem(path, written);
        return result;
    }
    // Reached only after a successful write; the early returns above leave the tape unmarked.
    markTapeSaved(session.machine);
    result.written = true;
    result.message = "The tape was saved to " + name + note;
    return result;
}

bool saveTapeWithDialog(Session& session) {
    const std::string path = session.host().saveFileDialog(
        "Save Tape As", {{"Tape Recording(*.wav)", "*.wav"}, {"MZ Tape(*.mzt)", "*.mzt"}}, "wav");
    // Without a chosen path it ends with no message.
    if (path.empty()) return false;
    const TapeSaveResult result = saveTapeAs(session, path);
    session.host().messageBox(tapeEndCaption, result.message,
                              result.written ? MessageIcon::information : MessageIcon::warning);
    return result.written;
}

bool offerToSaveTape(Session& session) {
    if (!tapeHasUnsavedRecording(session.machine)) return true;
    const MessageAnswer answer =
        session.host().messageBox(tapeEndCaption, "The tape holds a recording that was not saved. Save it?",
                                  MessageIcon::question, MessageButtons::yesNoCancel);
    if (answer == MessageAnswer::cancel) return false;
    if (answer == MessageAnswer::no) return true;
    // A file dialog left without a path, or a failed write, gives false too, so the caller does
    // not go on with the recording unsaved.
    return saveTapeWithDialog(session);
}

}  // namespace vexo
