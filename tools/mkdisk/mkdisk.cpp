// mkdisk: wraps a machine-code program (loaded and started at 0x0000) as a
// tape file and as a bootable master disk.
//   mkdisk [--name NAME] [--tape OUT.mzt] [--disk OUT.d88] PROGRAM.bin
//
// Tape file: a 128-byte header (attribute 0x01, name ended by 0x0D, size,
// load and execution address 0x0000), then the program.
//
// Master disk (D88, two sides, 16 sectors of 256 bytes per track):
//   controller track 0, sector 1 (image track 1): the boot record
//     0x00 0x01 "IPLPRO" (the master mark)   0x07 name, ended by 0x0D
//     0x14 program size   0x16 load address   0x18 execution address
//     0x1E first logical sector of the program
//   logical sectors 16, 17, ...: the program (logical sector d lies on
//     controller track d / 16, sector d % 16 + 1; image track = track XOR 1).
// Every cylinder up to the last one used is formatted with all its sectors.
// Sector bytes are stored complemented, as the controller hands them over.
// The output is the same for the same input: no dates, no random bytes.
//
// Exit 0 on success, 1 when a file cannot be read or written, 2 on bad arguments.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "formats/disk_layout.h"
#include "formats/tape_formats.h"

namespace vexo {
namespace {

constexpr std::size_t sectorSize = 256;
constexpr int sectorsPerTrack = 16;
constexpr int programFirstSector = 16;  // the program starts on controller track 1
constexpr std::size_t maxProgramSize = 0x10000;
constexpr uint8_t masterMark[7] = {0x01, 'I', 'P', 'L', 'P', 'R', 'O'};
constexpr std::size_t bootNameOffset = 0x07;
constexpr std::size_t bootNameSize = 13;  // 0x07-0x13
constexpr std::size_t bootSizeOffset = 0x14;
constexpr std::size_t bootLoadOffset = 0x16;
constexpr std::size_t bootExecOffset = 0x18;
constexpr std::size_t bootStartOffset = 0x1E;

const char* usage = "usage: mkdisk [--name NAME] [--tape OUT.mzt] [--disk OUT.d88] PROGRAM.bin\n";

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes beside the target, then renames over it.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> buildTapeFile(const std::vector<uint8_t>& program, const std::string& name) {
    TapeHeader header;
    header.attribute = tapeAttributeMachineCode;
    header.name.fill(0x0D);
    std::copy_n(name.begin(), std::min(name.size(), tapeNameSize - 1), header.name.begin());
    header.programSize = static_cast<uint16_t>(program.size());
    header.loadAddress = 0x0000;
    header.execAddress = 0x0000;
    const auto head = writeTapeHeader(header);
    std::vector<uint8_t> file(head.size() + program.size());
    std::copy(head.begin(), head.end(), file.begin());
    std::copy(program.begin(), program.end(), file.begin() + static_cast<std::ptrdiff_t>(head.size()));
    return file;
}

std::vector<uint8_t> buildBootRecord(std::size_t programSize, const std::string& name) {
    std::vector<uint8_t> record(sectorSize, 0);
    std::copy(std::begin(masterMark), std::end(masterMark), record.begin());
    std::fill_n(record.begin() + bootNameOffset, bootNameSize, 0x0D);
    std::copy_n(name.begin(), std::min(name.size(), bootNameSize - 1), record.begin() + bootNameOffset);
    writeLe16(record, bootSizeOffset, static_cast<unsigned>(programSize));
    writeLe16(record, bootLoadOffset, 0x0000);
    writeLe16(record, bootExecOffset, 0x0000);
    writeLe16(record, bootStartOffset, programFirstSector);
    return record;
}

std::vector<uint8_t> buildMasterDisk(const std::vector<uint8_t>& program, const std::string& name) {
    // Logical sector -> its 256 bytes as the processor sees them.
    const int programSectors = static_cast<int>((program.size() + sectorSize - 1) / sectorSize);
    const int lastSector = programFirstSector + std::max(programSectors, 1) - 1;
    const int tracks = (lastSector / sectorsPerTrack + 2) / 2 * 2;  // whole cylinders
    std::vector<std::vector<uint8_t>> logical(static_cast<std::size_t>(tracks * sectorsPerTrack),
                                              std::vector<uint8_t>(sectorSize, 0));
    logical[0] = buildBootRecord(program.size(), name);
    for (std::size_t i = 0; i < program.size(); ++i)
        logical[programFirstSector + i / sectorSize][i % sectorSize] = program[i];

    std::vector<D88SectorEntry> sectors;
    for (int imageTrack = 0; imageTrack < tracks; ++imageTrack) {
        const int controllerTrack = imageTrack ^ 1;
        for (int r = 1; r <= sectorsPerTrack; ++r) {
            D88SectorEntry entry;
            entry.cylinder = static_cast<uint8_t>(imageTrack / 2);
            entry.head = static_cast<uint8_t>(imageTrack & 1);
            entry.record = static_cast<uint8_t>(r);
            entry.sizeCode = 1;
            entry.data = logical[static_cast<std::size_t>(controllerTrack * sectorsPerTrack + r - 1)];
            for (uint8_t& byte : entry.data) byte = static_cast<uint8_t>(~byte);
            sectors.push_back(std::move(entry));
        }
    }
    return buildD88Image(sectors, false, name);
}

}  // namespace
}  // namespace vexo

int main(int argc, char** argv) {
    std::string name = "DEMO";
    std::string tapePath;
    std::string diskPath;
    std::string programPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--name" || arg == "--tape" || arg == "--disk") && i + 1 < argc) {
            (arg == "--name" ? name : arg == "--tape" ? tapePath : diskPath) = argv[++i];
        } else if (arg.empty() || arg[0] == '-' || !programPath.empty()) {
            std::fputs(vexo::usage, stderr);
            return 2;
        } else {
            programPath = arg;
        }
    }
    if (programPath.empty() || (tapePath.empty() && diskPath.empty())) {
        std::fputs(vexo::usage, stderr);
        return 2;
    }
    std::vector<uint8_t> program;
    if (!vexo::readFile(programPath, program)) {
        std::fprintf(stderr, "mkdisk: cannot read %s\n", programPath.c_str());
        return 1;
    }
    if (program.empty() || program.size() >= vexo::maxProgramSize) {
        std::fprintf(stderr, "mkdisk: %s: a program of 1 to 65535 bytes is needed\n", programPath.c_str());
        return 1;
    }
    if (!tapePath.empty() && !vexo::writeFile(tapePath, vexo::buildTapeFile(program, name))) {
        std::fprintf(stderr, "mkdisk: cannot write %s\n", tapePath.c_str());
        return 1;
    }
    if (!diskPath.empty() && !vexo::writeFile(diskPath, vexo::buildMasterDisk(program, name))) {
        std::fprintf(stderr, "mkdisk: cannot write %s\n", diskPath.c_str());
        return 1;
    }
    return 0;
}
