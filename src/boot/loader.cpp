// loadFile and the per-kind loaders.
#include "boot/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "cpu/processor.h"
#include "formats/intel_hex.h"
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"
#include "host/platform.h"
#include "host/ui_commands.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "machine/processor_hold.h"
#include "media/disk_drives.h"
#include "media/tape_deck.h"
#include "snapshot/snapshot_file.h"
#include "system/port_tables.h"
#include "video/colour_table.h"

namespace vexo {

namespace {

constexpr uint16_t selectedDriveAddress = 0x7FEC;
constexpr std::size_t tapeProgramPrefix = tapeHeaderSize + 0xFFFF;  // header and the largest program

void report(const std::string& text) { platform().messageBox(loaderCaption, text, MessageIcon::none); }

// Opens a file for reading; folders do not count as files.
std::FILE* openForReading(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

// Places a tape program as its header says; machine-code programs loaded
// above 0x0002 with an execution address get a jump to it at 0x0000.
void placeTapeProgram(const TapeProgram& tape, const char* kindName) {
    uint8_t* ram = machine().mainRam;
    const std::size_t room = mainRamSize - tape.loadAddress;
    std::copy_n(tape.program.begin(), std::min(tape.program.size(), room), ram + tape.loadAddress);
    if (tape.usesHeaderAddresses && tape.loadAddress >= 3 && tape.startAddress != 0) {
        ram[0] = 0xC3;  // JP nn
        ram[1] = static_cast<uint8_t>(tape.startAddress & 0xFF);
        ram[2] = static_cast<uint8_t>(tape.startAddress >> 8);
    }
    if (tape.program.size() < tape.header.programSize) {
        char text[160];
        if (tape.usesHeaderAddresses && tape.loadAddress + std::size_t{tape.header.programSize} > mainRamSize) {
            std::snprintf(text, sizeof text, "%s program does not fit below 0x10000: %u of %u bytes loaded", kindName,
                          static_cast<unsigned>(tape.program.size()), static_cast<unsigned>(tape.header.programSize));
        } else {
            std::snprintf(text, sizeof text, "%s file ends early: %u of %u program bytes loaded", kindName,
                          static_cast<unsigned>(tape.program.size()), static_cast<unsigned>(tape.header.programSize));
        }
        report(text);
    }
}

void loadMemoryImage(const std::string& path) {
    const auto bytes = readFileBytes(path, memoryImageMaxSize);
    if (!bytes) {
        report("DAT Open Error");
    } else {
        const MemoryImage image = parseMemoryImage(*bytes);
        std::copy(image.program.begin(), image.program.end(), machine().mainRam);
    }
    closeTape();
}

void loadTapeFile(const std::string& path) {
    const auto bytes = readFileBytes(path, tapeProgramPrefix);
    if (!bytes) {
        report("MZT Open Error");
    } else if (const auto tape = parseTapeFile(*bytes); !tape) {
        report("MZT file unusable: " + tape.error().message);
    } else {
        placeTapeProgram(tape.value(), "MZT");
    }
    closeTape();
}

void loadTapeFileWithWave(const std::string& path) {
    std::FILE* file = openForReading(path);
    if (!file) {
        report("MTW Open Error");
        return;  // the old tape stays
    }
    const std::vector<uint8_t> prefix = readBytes(file, tapeProgramPrefix);
    const auto tape = parseTapeFileWithWave(prefix);
    if (!tape) {
        std::fclose(file);
        report("MTW file unusable: " + tape.error().message);
        return;
    }
    if (tape->tapeSettings) {
        machine().tapePitch.store(tape->tapeSettings->pitch);
        machine().tapeThreshold.store(tape->tapeSettings->threshold);
    }
    placeTapeProgram(tape.value(), "MTW");
    // The tape plays on from just behind the program.
    std::fseek(file, static_cast<long>(tape->tapeOffset), SEEK_SET);
    setTapeFile(file);
}

void loadDirectTapeImage(const std::string& path) {
    std::FILE* file = openForReading(path);
    if (!file) {
        report("MTI Open Error");
        return;  // the old tape stays
    }
    closeTape();
    MachineContext& m = machine();
    uint8_t first[4] = {};
    const std::size_t got = std::fread(first, 1, sizeof first, file);
    const DirectTapeImage image = parseDirectTapeImage(std::span<const uint8_t>(first, got));
    m.tapePitch.store(image.tapeSettings.pitch);
    m.tapeThreshold.store(image.tapeSettings.threshold);
    std::rewind(file);  // the settings bytes play as samples too
    setTapeFile(file);
}

void loadIntelHex(const std::string& path) {
    const auto bytes = readFileBytes(path, intelHexMaxFileSize + 1);
    if (!bytes) {
        report("DAT Open Error");
        closeTape();
        return;
    }
    const IntelHexImage image = parseIntelHex(*bytes);
    storeIntelHex(image, std::span<uint8_t>(machine().mainRam, mainRamSize));
    // The debug log lists the first diagnostics; a badly damaged file would flood it.
    constexpr std::size_t listedDiagnostics = 100;
    int skipped = 0;
    const HexDiagnostic* first = nullptr;
    for (std::size_t i = 0; i < image.diagnostics.size(); ++i) {
        const HexDiagnostic& d = image.diagnostics[i];
        if (i < listedDiagnostics) platform().debugLog("HEX " + hexDiagnosticText(d) + "\n");
        if (d.problem == HexProblem::malformedRecord || d.problem == HexProblem::truncatedRecord) {
            if (!first) first = &d;
            ++skipped;
        }
    }
    if (image.diagnostics.size() > listedDiagnostics) {
        platform().debugLog("HEX " + std::to_string(image.diagnostics.size() - listedDiagnostics) +
                            " more diagnostics not listed\n");
    }
    if (first) {
        report("HEX file: " + std::to_string(skipped) + " damaged record(s) not loaded (" + hexDiagnosticText(*first) +
               ")");
    }
    closeTape();
}

// Cassette recordings. A recording is decoded and checked completely before
// anything in the machine changes, so a bad one leaves the running machine as
// it was.

// A recording read, decoded and converted for the deck; nullopt after a message.
struct Recording {
    std::string name;  // the file name, for messages and the information screen
    DecodedRecording decoded;
    std::vector<uint8_t> deck;  // the deck's stream
};

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Booting needs a decoded file; a plain insertion takes any readable recording
// (a program may read blocks of its own format from it).
std::optional<Recording> readRecording(const std::string& path, bool needFiles = true) {
    Recording recording;
    recording.name = baseName(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > recordingMaxFileSize) {
        report(recording.name + ": recording too large (over 1 GB)");
        return std::nullopt;
    }
    const auto bytes = readFileBytes(path, recordingMaxFileSize);
    if (!bytes) {
        report("WAV Open Error");
        return std::nullopt;
    }
    auto decoded = decodeTapeRecording(*bytes);
    if (!decoded) {
        report(recording.name + ": " + decoded.error().message);
        return std::nullopt;
    }
    recording.decoded = std::move(decoded.value());
    if (needFiles && recording.decoded.files.empty()) {
        report("no MZ tape signal found in " + recording.name);
        return std::nullopt;
    }
    recording.deck = deckSamples(*bytes, recording.decoded.inverted);
    return recording;
}

std::string failedBlockText(const Recording& recording, const char* block, double seconds) {
    char at[32];
    std::snprintf(at, sizeof at, "%.1f", seconds);
    return recording.name + ": " + block + " checksum failed at " + at + " s in both copies";
}

void insertRecording(Recording& recording, double fromSeconds) {
    MachineContext& m = machine();
    m.tapePitch.store(defaultTapePitch);
    m.tapeThreshold.store(defaultTapeThreshold);
    const auto start = static_cast<std::size_t>(std::max(0.0, fromSeconds) * deckSampleRate);
    setTapeRecording(std::move(recording.deck), recording.name, start);
}

void noteCurrentFile(const std::string& path) {
    MachineContext& m = machine();
    const std::size_t length = std::min(path.size(), static_cast<std::size_t>(currentFileSize - 1));
    std::memcpy(m.currentFile, path.data(), length);
    m.currentFile[length] = 0;
}

// The reset every program load performs: processor held and reset, memory and
// video cleared, the mode's ports and an all-RAM map installed.
void resetForRecording() {
    MachineContext& m = machine();
    holdProcessor();
    requestReset();
    clearVideoState();
    updateColourTable();
    clearMainRam();
    if (m.machineMode.load() == modeMz2000)
        installMz2000Mode();
    else
        installMz80bMode();
    mapAllRam();
}

// Boots a recording as the boot ROM boots a tape: its first file is placed and
// started, and the tape stays in the deck behind that file.
bool startRecording(const std::string& path) {
    auto recording = readRecording(path);
    if (!recording) return false;
    const DecodedTapeFile& first = recording->decoded.files.front();
    if (!first.headerBlock.ok) {
        report(failedBlockText(*recording, "header", first.headerBlock.seconds));
        return false;
    }
    const std::string fileName = tapeFileName(first.header);
    if (first.header.attribute != tapeAttributeMachineCode) {
        char text[200];
        if (first.header.attribute == tapeAttributeBasicText) {
            std::snprintf(
                text, sizeof text,
                "%s: \"%s\" is BASIC text; load a BASIC interpreter first. The tape is inserted at its start.",
                recording->name.c_str(), fileName.c_str());
        } else {
            std::snprintf(
                text, sizeof text,
                "%s: \"%s\" (attribute %02X) is not a machine-code program. The tape is inserted at its start.",
                recording->name.c_str(), fileName.c_str(), first.header.attribute);
        }
        insertRecording(*recording, 0);
        report(text);
        return false;
    }
    if (!first.dataBlock.ok) {
        report(failedBlockText(*recording, "data", first.dataBlock.seconds));
        return false;
    }
    const std::vector<uint8_t> mzt = first.mztBytes();
    const auto program = parseTapeFile(mzt);
    if (!program) {
        report(recording->name + ": " + program.error().message);
        return false;
    }
    noteCurrentFile(path);
    resetTapeBuffer();
    resetForRecording();
    placeTapeProgram(program.value(), "WAV");
    insertRecording(*recording, first.endSeconds);
    startLoadedProgram();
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

bool bootTapeRecording(const std::string& path) { return startRecording(path); }

bool insertTapeRecording(const std::string& path) {
    auto recording = readRecording(path, false);
    if (!recording) return false;
    insertRecording(*recording, 0);
    return true;
}

void startLoadedProgram() {
    MachineContext& m = machine();
    // The output switches are plain fields the processor thread's renderers
    // read: set them while the processor is still held, so that the release
    // below publishes them.
    m.graphicsOut = 1;
    m.textOut = 1;
    m.processorHeld.store(0);
    m.iplMenuActive.store(0);
    copyPaletteTemplate();
    setClock(m.cpuClockKhz.load());
    m.textDirty.store(1);
    m.plane1Dirty.store(1);
    m.plane2Dirty.store(1);
    m.plane3Dirty.store(1);
    m.frameChanged.store(1);
    m.refreshRequest.store(1);
    m.repaintRequest.store(1);
}

bool loadFile(const std::string& path) {
    const FileKind kind = detectFileKind(path);
    if (kind == FileKind::notLoadable) return false;
    if (isTapeRecording(path)) {
        bootTapeRecording(path);
        return true;
    }
    MachineContext& m = machine();
    const std::size_t length = std::min(path.size(), static_cast<std::size_t>(currentFileSize - 1));
    std::memcpy(m.currentFile, path.data(), length);
    m.currentFile[length] = 0;
    resetTapeBuffer();

    if (kind == FileKind::directTapeImage) {
        loadDirectTapeImage(path);
        m.processorHeld.store(0);
        return true;
    }

    holdProcessor();
    requestReset();
    clearVideoState();
    updateColourTable();
    clearMainRam();
    if (m.machineMode.load() == modeMz2000)
        installMz2000Mode();
    else
        installMz80bMode();
    mapAllRam();

    switch (kind) {
        case FileKind::memoryImage:
            m.tapePitch.store(defaultTapePitch);
            m.tapeThreshold.store(defaultTapeThreshold);
            loadMemoryImage(path);
            break;
        case FileKind::tapeFile:
            m.tapePitch.store(defaultTapePitch);
            m.tapeThreshold.store(defaultTapeThreshold);
            loadTapeFile(path);
            break;
        case FileKind::tapeFileWithWave:
            loadTapeFileWithWave(path);
            break;
        case FileKind::snapshot:
            loadSnapshot(path);  // reports its own failures
            platform().postCommand(commandMachineStateChanged);
            closeTape();
            break;
        case FileKind::intelHex:
            loadIntelHex(path);
            break;
        case FileKind::d88DiskImage:
        case FileKind::raw2dDiskImage: {
            const int drive = selectedDrive.load() & 3;
            insertAndBoot(drive, path, kind == FileKind::d88DiskImage);
            m.mainRam[selectedDriveAddress] = static_cast<uint8_t>(drive);
            break;
        }
        default:
            break;
    }
    startLoadedProgram();
    return true;
}

bool chooseTapeFile(std::string& path) {
    path = platform().openFileDialog("MZ-2000 TAPE File",
                                     {{"memory DATa(*.dat)", "*.dat"},
                                      {"MZ Tape(*.mzt)", "*.mzt"},
                                      {"Mz Tape with Wave(*.mtw)", "*.mtw"},
                                      {"Intel Hex(*.hex)", "*.hex"},
                                      {"Tape Recording(*.wav *.mti)", "*.wav;*.mti"}},
                                     "dat");
    return !path.empty();
}

bool chooseDiskFile(std::string& path) {
    path = platform().openFileDialog(
        "MZ-2000 FD File", {{"Disk Image(*.d88 *.D20)", "*.d88;*.D20"}, {"Disk Image 2D(*.2D)", "*.2D"}}, "dat");
    return !path.empty();
}

bool chooseSnapshotFile(std::string& path) {
    path = platform().openFileDialog("MZ-2000 State Save File", {{"State Save Data(*.vexo)", "*.vexo"}}, "dat");
    return !path.empty();
}

}  // namespace vexo
