// File kinds: which loader takes a file, decided by the extension alone.
//
// The extension is the text from the last '.' of the file name to its end and
// is compared case-sensitively with the table below: GAME.MZT and game.mzt are
// tape files, GAME.Mzt is not loadable. A dot in the first position of the
// file name (".mzt", a hidden file) does not start an extension.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vexo {

enum class FileKind : int {
    notLoadable = 0,
    memoryImage = 1,       // .dat
    tapeFile = 2,          // .mzt
    tapeFileWithWave = 3,  // .mtw
    directTapeImage = 4,   // .mti
    snapshot = 5,          // .vexo
    intelHex = 6,          // .hex
    d88DiskImage = 7,      // .d88, .d20
    raw2dDiskImage = 8,    // .2d
    tapeRecording = 9,     // .wav: a cassette recording (formats/tape_recording.h)
};

struct FileKindEntry {
    std::string_view extension;  // with its dot, at most 7 characters
    FileKind kind;
};

// The extension table, searched in order; exact case only. One row per line:
// clang-format off
inline constexpr std::array<FileKindEntry, 20> fileKindTable{{
    {".dat", FileKind::memoryImage},
    {".DAT", FileKind::memoryImage},
    {".mzt", FileKind::tapeFile},
    {".MZT", FileKind::tapeFile},
    {".mtw", FileKind::tapeFileWithWave},
    {".MTW", FileKind::tapeFileWithWave},
    {".mti", FileKind::directTapeImage},
    {".MTI", FileKind::directTapeImage},
    {".vexo", FileKind::snapshot},
    {".VEXO", FileKind::snapshot},
    {".hex", FileKind::intelHex},
    {".HEX", FileKind::intelHex},
    {".d88", FileKind::d88DiskImage},
    {".D88", FileKind::d88DiskImage},
    {".d20", FileKind::d88DiskImage},
    {".D20", FileKind::d88DiskImage},
    {".2d", FileKind::raw2dDiskImage},
    {".2D", FileKind::raw2dDiskImage},
    {".wav", FileKind::tapeRecording},
    {".WAV", FileKind::tapeRecording},
}};
// clang-format on

constexpr bool fileKindTableValid() {
    for (const auto& entry : fileKindTable) {
        if (entry.extension.size() < 2 || entry.extension.size() > 7 || entry.extension[0] != '.' ||
            entry.kind == FileKind::notLoadable) {
            return false;
        }
    }
    return true;
}
static_assert(fileKindTableValid(), "every extension is a dot and 1..6 characters, with a loadable kind");

// The extension of a path's file name ("" when there is none): the text from
// the last '.' after the last '/' or '\\', unless that dot opens the name.
constexpr std::string_view fileExtension(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot <= nameStart) {
        return {};
    }
    return path.substr(dot);
}

// The kind named by a path's extension, without touching the file.
constexpr FileKind fileKindFromName(std::string_view path) {
    const std::string_view extension = fileExtension(path);
    for (const auto& entry : fileKindTable) {
        if (entry.extension == extension) {
            return entry.kind;
        }
    }
    return FileKind::notLoadable;
}

// The kind of a file to load: its extension's kind, or notLoadable when the
// file cannot be opened for reading.
FileKind detectFileKind(const std::string& path);

}  // namespace vexo
