// loadFile and the per-kind loaders.
#include "boot/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "boot/loader_steps.h"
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
#include "snapshot/snapshot_format.h"
#include "system/port_tables.h"
#include "video/colour_table.h"

namespace vexo {

namespace {

constexpr uint16_t selectedDriveAddress = 0x7FEC;
constexpr std::size_t tapeProgramPrefix = tapeHeaderSize + 0xFFFF;  // header and the largest program

// A file read and checked before anything of the running machine is
// touched: what the per-kind step below places once the machine is cleared.
struct PreparedFile {
    FileKind kind = FileKind::notLoadable;
    std::vector<uint8_t> bytes;
    std::optional<TapeProgram> tape;  // .mzt, .mtw: spans into bytes
    std::FILE* tapeFile = nullptr;    // .mtw, .mti: the tape the deck plays on
    IntelHexImage hex;
    DiskImageFile disk;
    int drive = 0;

    PreparedFile() = default;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;
    ~PreparedFile() {
        if (tapeFile) std::fclose(tapeFile);
    }
    // Hands the open tape over to the deck.
    std::FILE* takeTape() { return std::exchange(tapeFile, nullptr); }
};

// A header of zeros (no file type, no name, no size, no addresses) is no
// tape file at all, as in a file of zeros: loading it would only clear the
// machine. A named file of size 0 still loads (and starts) as it says.
bool isEmptyHeader(const TapeHeader& header) {
    return header.attribute == 0 && header.programSize == 0 && header.loadAddress == 0 && header.execAddress == 0 &&
           std::all_of(header.name.begin(), header.name.end(), [](uint8_t c) { return c == 0; });
}
const std::string emptyHeaderText = "the header is empty (no file type, name or size)";

// Reads and checks a file of a known kind; the message when it cannot be used.
std::string prepare(MachineContext& m, const std::string& path, PreparedFile& file) {
    switch (file.kind) {
        case FileKind::memoryImage: {
            // A memory image fills at most the 64 KB of memory: a larger file is no memory image.
            LimitedRead read = readLimitedFile(path, memoryImageMaxSize, "a memory image");
            if (read.tooLarge) return read.problem;
            auto& bytes = read.bytes;
            if (!bytes) return "DAT Open Error";
            if (bytes->empty()) return "DAT file is empty: " + path;
            file.bytes = std::move(*bytes);
            return {};
        }
        case FileKind::tapeFile: {
            auto bytes = readFileBytes(path, tapeProgramPrefix);
            if (!bytes) return "MZT Open Error";
            file.bytes = std::move(*bytes);
            const auto tape = parseTapeFile(file.bytes);
            if (!tape) return "MZT file unusable: " + tape.error().message;
            if (isEmptyHeader(tape->header)) return "MZT file unusable: " + emptyHeaderText;
            file.tape = tape.value();
            return {};
        }
        case FileKind::tapeFileWithWave: {
            file.tapeFile = openRegularFile(path);
            if (!file.tapeFile) return "MTW Open Error";
            file.bytes = readBytes(file.tapeFile, tapeProgramPrefix);
            const auto tape = parseTapeFileWithWave(file.bytes);
            if (!tape) return "MTW file unusable: " + tape.error().message;
            if (isEmptyHeader(tape->header)) return "MTW file unusable: " + emptyHeaderText;
            file.tape = tape.value();
            // The tape plays on from just behind the program.
            if (std::fseek(file.tapeFile, static_cast<long>(tape->tapeOffset), SEEK_SET) != 0) return "MTW Open Error";
            return {};
        }
        case FileKind::directTapeImage: {
            file.tapeFile = openRegularFile(path);
            if (!file.tapeFile) return "MTI Open Error";
            uint8_t first[4] = {};
            const std::size_t got = std::fread(first, 1, sizeof first, file.tapeFile);
            file.bytes.assign(first, first + got);
            std::rewind(file.tapeFile);  // the settings bytes play as samples too
            return {};
        }
        case FileKind::snapshot: {
            // Never more than a version 1.1 file; a longer one, or any with
            // bytes behind its version's size, is no snapshot of this program.
            auto bytes = readFileBytes(path, snapshotFileSize(snapshotVersion11) + 1);
            if (!bytes) return snapshotOpenErrorText;
            file.bytes = std::move(*bytes);
            if (const int version = checkSnapshotHeader(file.bytes);
                version != snapshotUnknown && file.bytes.size() > snapshotFileSize(version))
                return path + " has bytes behind its snapshot (at most " + sizeText(snapshotFileSize(version)) +
                       "): not loaded";
            return snapshotProblem(file.bytes);
        }
        case FileKind::intelHex: {
            LimitedRead read = readLimitedFile(path, intelHexMaxFileSize, "an Intel HEX file");
            if (read.tooLarge) return read.problem;
            auto& bytes = read.bytes;
            if (!bytes) return "DAT Open Error";
            file.hex = parseIntelHex(*bytes);
            if (file.hex.records.empty()) {
                const auto damaged =
                    std::find_if(file.hex.diagnostics.begin(), file.hex.diagnostics.end(), [](const HexDiagnostic& d) {
                        return d.problem == HexProblem::malformedRecord || d.problem == HexProblem::truncatedRecord;
                    });
                if (damaged != file.hex.diagnostics.end())
                    return "HEX file has no usable record (" + hexDiagnosticText(*damaged) + ")";
                // Empty, blank or no HEX text at all: nothing would be loaded.
                return "HEX file has no data record: " + path;
            }
            return {};
        }
        case FileKind::d88DiskImage:
        case FileKind::raw2dDiskImage: {
            file.drive = m.diskDrives->selectedDrive.load() & 3;
            file.disk = readDiskImageFile(path, file.kind == FileKind::d88DiskImage);
            if (!file.disk.problem.empty()) return file.disk.problem;
            return masterDiskProblem(m, file.disk);
        }
        default:
            return "Not a loadable file: " + path;
    }
}

}  // namespace

namespace loading {

void report(MachineContext& m, const std::string& text) { m.host().messageBox(loaderCaption, text, MessageIcon::none); }

// Places a tape program as its header says; machine-code programs loaded
// above 0x0002 with an execution address get a jump to it at 0x0000.
void placeTapeProgram(MachineContext& m, const TapeProgram& tape, const char* kindName) {
    uint8_t* ram = m.mainRam;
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
        report(m, text);
    }
}

void storeHex(MachineContext& m, const IntelHexImage& image) {
    storeIntelHex(image, std::span<uint8_t>(m.mainRam, mainRamSize));
    // The debug log lists the first diagnostics; a badly damaged file would flood it.
    constexpr std::size_t listedDiagnostics = 100;
    int skipped = 0;
    const HexDiagnostic* first = nullptr;
    for (std::size_t i = 0; i < image.diagnostics.size(); ++i) {
        const HexDiagnostic& d = image.diagnostics[i];
        if (i < listedDiagnostics) m.host().debugLog("HEX " + hexDiagnosticText(d) + "\n");
        if (d.problem == HexProblem::malformedRecord || d.problem == HexProblem::truncatedRecord) {
            if (!first) first = &d;
            ++skipped;
        }
    }
    if (image.diagnostics.size() > listedDiagnostics) {
        m.host().debugLog("HEX " + std::to_string(image.diagnostics.size() - listedDiagnostics) +
                          " more diagnostics not listed\n");
    }
    if (first) {
        report(m, "HEX file: " + std::to_string(skipped) + " damaged record(s) not loaded (" +
                      hexDiagnosticText(*first) + ")");
    }
}

// Puts a prepared file into the cleared machine.
void place(MachineContext& m, const std::string& path, PreparedFile& file) {
    switch (file.kind) {
        case FileKind::memoryImage: {
            m.tapePitch.store(defaultTapePitch);
            m.tapeThreshold.store(defaultTapeThreshold);
            const MemoryImage image = parseMemoryImage(file.bytes);
            std::copy(image.program.begin(), image.program.end(), m.mainRam);
            closeTape(m);
            break;
        }
        case FileKind::tapeFile:
            m.tapePitch.store(defaultTapePitch);
            m.tapeThreshold.store(defaultTapeThreshold);
            placeTapeProgram(m, *file.tape, "MZT");
            closeTape(m);
            break;
        case FileKind::tapeFileWithWave:
            if (file.tape->tapeSettings) {
                m.tapePitch.store(file.tape->tapeSettings->pitch);
                m.tapeThreshold.store(file.tape->tapeSettings->threshold);
            }
            placeTapeProgram(m, *file.tape, "MTW");
            setTapeFile(m, file.takeTape());
            break;
        case FileKind::snapshot:
            restoreSnapshotFile(m, path, file.bytes);  // reports a short file itself
            m.host().postCommand(commandMachineStateChanged);
            closeTape(m);
            break;
        case FileKind::intelHex:
            storeHex(m, file.hex);
            closeTape(m);
            break;
        case FileKind::d88DiskImage:
        case FileKind::raw2dDiskImage:
            insertCheckedImage(m, file.drive, file.disk, path);
            m.diskDrives->bootDrive = file.drive;
            // The image was found bootable; should it fail all the same, the drives start empty.
            if (!bootSector(m)) resetDrives(m);
            m.mainRam[selectedDriveAddress] = static_cast<uint8_t>(file.drive);
            break;
        default:
            break;
    }
}

void rememberCurrentFile(MachineContext& m, const std::string& path) {
    const std::size_t length = std::min(path.size(), static_cast<std::size_t>(currentFileSize - 1));
    std::memcpy(m.currentFile, path.data(), length);
    m.currentFile[length] = 0;
}

// The reset every program load performs: processor held and reset, memory and
// video cleared, the mode's ports and an all-RAM map installed.
void resetForProgram(MachineContext& m) {
    holdProcessor(m);
    requestReset(m.cpu);
    clearVideoState(m);
    updateColourTable(m);
    clearMainRam(m);
    if (m.machineMode.load() == modeMz2000)
        installMz2000Mode(m);
    else
        installMz80bMode(m);
    mapAllRam(m);
}

}  // namespace loading

using namespace loading;

void startLoadedProgram(MachineContext& m) {
    // The output switches are plain fields the processor thread's renderers
    // read: set them while the processor is still held, so that the release
    // below publishes them.
    m.graphicsOut = 1;
    m.textOut = 1;
    m.processorHeld.store(0);
    m.iplMenuActive.store(0);
    copyPaletteTemplate(m);
    setClock(m.cpu, m.cpuClockKhz.load());
    m.textDirty.store(1);
    m.plane1Dirty.store(1);
    m.plane2Dirty.store(1);
    m.plane3Dirty.store(1);
    m.frameChanged.store(1);
    m.refreshRequest.store(1);
    m.repaintRequest.store(1);
}

LoadResult loadFileChecked(MachineContext& m, const std::string& path) {
    const FileKind kind = detectFileKind(path);
    if (kind == FileKind::notLoadable) return LoadResult::notLoadable;
    if (isTapeRecording(path)) return bootTapeRecording(m, path) ? LoadResult::loaded : LoadResult::refused;

    // Everything is read and checked first: a file that cannot be used
    // leaves the machine, its drives and its tape as they were.
    PreparedFile file;
    file.kind = kind;
    if (const std::string problem = prepare(m, path, file); !problem.empty()) {
        const bool disk = kind == FileKind::d88DiskImage || kind == FileKind::raw2dDiskImage;
        m.host().messageBox(disk ? diskCaption : loaderCaption, problem, MessageIcon::warning);
        return LoadResult::refused;
    }
    // A modified image in the target drive is written back (or dropped) as the user says.
    if ((kind == FileKind::d88DiskImage || kind == FileKind::raw2dDiskImage) &&
        !confirmReplacingModifiedImage(m, file.drive)) {
        return LoadResult::refused;
    }

    // A BASIC program's tape file needs its interpreter.
    if (kind == FileKind::tapeFile && file.tape->header.attribute == tapeAttributeBasicText)
        return startBasicTapeFile(m, path) ? LoadResult::loaded : LoadResult::refused;

    rememberCurrentFile(m, path);
    resetTapeBuffer(m);
    if (kind == FileKind::directTapeImage) {
        // Only the tape changes; the running program goes on.
        closeTape(m);
        const DirectTapeImage image = parseDirectTapeImage(file.bytes);
        m.tapePitch.store(image.tapeSettings.pitch);
        m.tapeThreshold.store(image.tapeSettings.threshold);
        setTapeFile(m, file.takeTape());
        m.processorHeld.store(0);
        return LoadResult::loaded;
    }

    resetForProgram(m);
    place(m, path, file);
    startLoadedProgram(m);
    return LoadResult::loaded;
}

bool loadFile(MachineContext& m, const std::string& path) { return loadFileChecked(m, path) == LoadResult::loaded; }

bool chooseTapeFile(MachineContext& m, std::string& path) {
    path = m.host().openFileDialog("MZ-2000 TAPE File",
                                   {{"memory DATa(*.dat)", "*.dat"},
                                    {"MZ Tape(*.mzt)", "*.mzt"},
                                    {"Mz Tape with Wave(*.mtw)", "*.mtw"},
                                    {"Intel Hex(*.hex)", "*.hex"},
                                    {"Tape Recording(*.wav *.mti)", "*.wav;*.mti"}},
                                   "dat");
    return !path.empty();
}

bool chooseDiskFile(MachineContext& m, std::string& path) {
    path = m.host().openFileDialog(
        "MZ-2000 FD File", {{"Disk Image(*.d88 *.D20)", "*.d88;*.D20"}, {"Disk Image 2D(*.2D)", "*.2D"}}, "dat");
    return !path.empty();
}

bool chooseSnapshotFile(MachineContext& m, std::string& path) {
    path = m.host().openFileDialog("MZ-2000 State Save File", {{"State Save Data(*.vexo)", "*.vexo"}}, "dat");
    return !path.empty();
}

}  // namespace vexo
