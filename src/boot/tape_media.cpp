// Tapes for the deck: recordings, tape files as tapes, BASIC programs' tapes.
#include "boot/tape_media.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "boot/loader.h"
#include "boot/loader_steps.h"
#include "formats/file_kinds.h"
#include "formats/tape_contents.h"
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"
#include "machine/machine_context.h"
#include "media/tape_deck.h"

namespace vexo {

using namespace loading;

namespace {

// A tape file put in the deck is recorded whole: 16 MB holds hundreds of files.
constexpr std::size_t tapeFileMaxSize = std::size_t{16} << 20;

// Cassette recordings. A recording is decoded and checked completely before
// anything in the machine changes, so a bad one leaves the running machine as
// it was.

// A recording read, decoded and converted for the deck; nullopt after a message.
struct Recording {
    std::string name;  // the file name, for messages and the information screen
    DecodedRecording decoded;
    DeckRecording deck;  // what the deck plays
};

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Booting needs a decoded file; a plain insertion takes any readable recording
// (a program may read blocks of its own format from it).
std::optional<Recording> readRecording(MachineContext& m, const std::string& path, bool needFiles = true) {
    Recording recording;
    recording.name = baseName(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > recordingMaxFileSize) {
        report(m, recording.name + ": recording too large (over 1 GB)");
        return std::nullopt;
    }
    const auto bytes = readFileBytes(path, recordingMaxFileSize);
    if (!bytes) {
        report(m, "WAV Open Error");
        return std::nullopt;
    }
    auto reading = readTapeRecording(*bytes);
    if (!reading) {
        report(m, recording.name + ": " + reading.error().message);
        return std::nullopt;
    }
    recording.decoded = std::move(reading->decoded);
    recording.deck = std::move(reading->deck);
    if (needFiles && recording.decoded.files.empty()) {
        report(m, "no MZ tape signal found in " + recording.name);
        return std::nullopt;
    }
    return recording;
}

std::string failedBlockText(const Recording& recording, const char* block, double seconds) {
    char at[32];
    std::snprintf(at, sizeof at, "%.1f", seconds);
    return recording.name + ": " + block + " checksum failed at " + at + " s in both copies";
}

void insertRecording(MachineContext& m, Recording& recording, double fromSeconds) {
    m.tapePitch.store(defaultTapePitch);
    m.tapeThreshold.store(defaultTapeThreshold);
    const auto start = static_cast<std::size_t>(std::max(0.0, fromSeconds) * deckSampleRate);
    setTapeRecording(m, std::move(recording.deck), recording.name, start);
    setTapeContents(m, describeRecording(recording.decoded));
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

std::string basicHelpText(const std::string& tapeName, const std::string& fileName) {
    return tapeName + ": \"" + fileName +
           "\" is BASIC text; name a BASIC interpreter first (Tape > BASIC Interpreter... in the window, "
           "--basic PATH headless). The tape is inserted at its start.";
}

// A BASIC program's tape: the interpreter boots, the tape goes into the deck
// at its start, and the session types LOAD and RUN.
bool startBasicProgram(MachineContext& m, const std::string& path, Recording& recording) {
    const std::string interpreter = basicInterpreter(m);
    const std::string fileName = tapeFileName(recording.decoded.files.front().header);
    if (interpreter.empty() || m.bootingInterpreter.load()) {
        // No interpreter, or the interpreter's own tape begins with BASIC text.
        insertRecording(m, recording, 0);
        report(m, m.bootingInterpreter.load()
                      ? recording.name + ": \"" + fileName + "\" is BASIC text, not a BASIC interpreter that boots"
                      : basicHelpText(recording.name, fileName));
        return false;
    }
    if (sameFile(interpreter, path)) {
        report(m, recording.name + ": the BASIC interpreter named is this program's own tape");
        return false;
    }
    m.bootingInterpreter.store(true);
    const bool booted = loadFileChecked(m, interpreter) == LoadResult::loaded;
    m.bootingInterpreter.store(false);
    if (!booted) return false;  // the interpreter's load said why
    stopDeck(m);
    insertRecording(m, recording, 0);
    rememberCurrentFile(m, path);
    m.basicStarted.store(true);
    return true;
}

// A tape file's files as the standard recording of them, ready for the deck.
std::optional<Recording> recordingOfTapeFile(MachineContext& m, const std::string& path) {
    const std::string name = baseName(path);
    const auto bytes = readFileBytes(path, tapeFileMaxSize + 1);
    if (!bytes) {
        report(m, "MZT Open Error");
        return std::nullopt;
    }
    if (bytes->size() > tapeFileMaxSize) {
        report(m, name + ": tape file too large (over 16 MB)");
        return std::nullopt;
    }
    const auto wav = encodeTapeRecording(*bytes);
    if (!wav) {
        report(m, name + ": " + wav.error().message);
        return std::nullopt;
    }
    Recording recording;
    recording.name = name;
    auto reading = readTapeRecording(*wav);
    if (!reading || reading->decoded.files.empty()) {
        report(m, name + ": no complete tape file in it");
        return std::nullopt;
    }
    recording.decoded = std::move(reading->decoded);
    recording.deck = std::move(reading->deck);
    return recording;
}

// Boots a recording as the boot ROM boots a tape: its first file is placed and
// started, and the tape stays in the deck behind that file.
bool startRecording(MachineContext& m, const std::string& path) {
    auto recording = readRecording(m, path);
    if (!recording) return false;
    const DecodedTapeFile& first = recording->decoded.files.front();
    if (!first.headerBlock.ok) {
        report(m, failedBlockText(*recording, "header", first.headerBlock.seconds));
        return false;
    }
    const std::string fileName = tapeFileName(first.header);
    if (first.header.attribute == tapeAttributeBasicText) return startBasicProgram(m, path, *recording);
    if (first.header.attribute != tapeAttributeMachineCode) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s: \"%s\" (attribute %02X) is not a machine-code program. The tape is inserted at its start.",
                      recording->name.c_str(), fileName.c_str(), first.header.attribute);
        insertRecording(m, *recording, 0);
        report(m, text);
        return false;
    }
    if (!first.dataBlock.ok) {
        report(m, failedBlockText(*recording, "data", first.dataBlock.seconds));
        return false;
    }
    const std::vector<uint8_t> mzt = first.mztBytes();
    const auto program = parseTapeFile(mzt);
    if (!program) {
        report(m, recording->name + ": " + program.error().message);
        return false;
    }
    rememberCurrentFile(m, path);
    resetTapeBuffer(m);
    resetForProgram(m);
    placeTapeProgram(m, program.value(), "WAV");
    insertRecording(m, *recording, first.endSeconds);
    startLoadedProgram(m);
    return true;
}

}  // namespace

bool isTapeRecording(const std::string& path) {
    const FileKind kind = fileKindFromName(path);
    if (kind == FileKind::tapeRecording) return true;
    if (kind != FileKind::directTapeImage) return false;
    const auto start = readFileBytes(path, 4);
    return start && looksLikeRecording(*start);
}

bool bootTapeRecording(MachineContext& m, const std::string& path) { return startRecording(m, path); }

bool insertTapeRecording(MachineContext& m, const std::string& path) {
    auto recording = readRecording(m, path, false);
    if (!recording) return false;
    insertRecording(m, *recording, 0);
    return true;
}

bool insertTapeMedium(MachineContext& m, const std::string& path) {
    const std::string name = baseName(path);
    // Whatever becomes of it, a tape the user named is no place for an output of the run.
    noteInputFile(path, "a tape put in the deck");
    if (isTapeRecording(path)) {
        auto recording = readRecording(m, path, false);
        if (!recording) return false;
        stopDeck(m);
        insertRecording(m, *recording, 0);
        return true;
    }
    switch (detectFileKind(path)) {
        case FileKind::tapeFile: {
            auto recording = recordingOfTapeFile(m, path);
            if (!recording) return false;
            stopDeck(m);
            insertRecording(m, *recording, 0);
            return true;
        }
        case FileKind::tapeFileWithWave:
        case FileKind::directTapeImage: {
            const bool withWave = detectFileKind(path) == FileKind::tapeFileWithWave;
            std::FILE* file = openRegularFile(path);
            if (!file) {
                report(m, withWave ? "MTW Open Error" : "MTI Open Error");
                return false;
            }
            const std::vector<uint8_t> head = readBytes(file, tapeHeaderSize + 0x10000);
            long start = 0;
            TapeSettings settings{defaultTapePitch, defaultTapeThreshold};
            if (withWave) {
                const auto tape = parseTapeFileWithWave(head);
                if (!tape) {
                    std::fclose(file);
                    report(m, "MTW file unusable: " + tape.error().message);
                    return false;
                }
                start = static_cast<long>(tape->tapeOffset);
                if (tape->tapeSettings) settings = *tape->tapeSettings;
            } else {
                settings = parseDirectTapeImage(head).tapeSettings;
            }
            if (std::fseek(file, start, SEEK_SET) != 0) {
                std::fclose(file);
                report(m, withWave ? "MTW Open Error" : "MTI Open Error");
                return false;
            }
            stopDeck(m);
            closeTape(m);
            resetTapeBuffer(m);
            m.tapePitch.store(settings.pitch);
            m.tapeThreshold.store(settings.threshold);
            setTapeFile(m, file);
            return true;
        }
        default:
            report(m, name + ": not a tape (a .wav recording, .mzt, .mtw or .mti file)");
            return false;
    }
}

bool startBasicTapeFile(MachineContext& m, const std::string& path) {
    auto recording = recordingOfTapeFile(m, path);
    if (!recording) return false;
    return startBasicProgram(m, path, *recording);
}

void setBasicInterpreter(MachineContext& m, const std::string& path) {
    std::lock_guard<std::mutex> lock(m.interpreterMutex);
    m.interpreterPath = path;
}

std::string basicInterpreter(MachineContext& m) {
    std::lock_guard<std::mutex> lock(m.interpreterMutex);
    return m.interpreterPath;
}

bool takeBasicProgramStarted(MachineContext& m) { return m.basicStarted.exchange(false); }

}  // namespace vexo
