/*
 * Checks how a path is mapped to a kind of file, first by its name alone and then with the file
 * system involved. The name cases and the table checks touch no disk, while the detection test
 * builds a temporary folder and removes it at the end. Together they separate a name with a known
 * extension from a file that can really be loaded.
 */
#include "formats/file_kinds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

namespace vexo {
namespace {

struct NameCase {
    const char* path;
    FileKind kind;
    // Puts the path in quotes, so that the empty name and the one with a trailing space can be
    // told apart in the test output.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }
};

class FileKindFromName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileKindFromName, DecidesByTheLastDotExactCase) {
    EXPECT_EQ(fileKindFromName(GetParam().path), GetParam().kind) << GetParam().path;
}

// Extensions match in all lower or all upper case, not mixed. A dot that starts the file name
// begins no extension, after either kind of slash, and a dot in a folder name does not count.
// Nothing is trimmed: "x.mzt " with its space is unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileKindFromName,
    ::testing::Values(NameCase{"GAME.dat", FileKind::memoryImage}, NameCase{"GAME.DAT", FileKind::memoryImage},
                      NameCase{"GAME.Dat", FileKind::notLoadable}, NameCase{"game.mzt", FileKind::tapeFile},
                      NameCase{"GAME.MZT", FileKind::tapeFile}, NameCase{"GAME.Mzt", FileKind::notLoadable},
                      NameCase{"a.mtw", FileKind::tapeFileWithWave}, NameCase{"a.MTI", FileKind::directTapeImage},
                      NameCase{"s.vexo", FileKind::snapshot}, NameCase{"s.VEXO", FileKind::snapshot},
                      NameCase{"p.hex", FileKind::intelHex}, NameCase{"p.HEX", FileKind::intelHex},
                      NameCase{"d.d88", FileKind::d88DiskImage}, NameCase{"d.D20", FileKind::d88DiskImage},
                      NameCase{"d.2d", FileKind::raw2dDiskImage}, NameCase{"d.2D", FileKind::raw2dDiskImage},
                      NameCase{"archive.tar.mzt", FileKind::tapeFile},
                      NameCase{"archive.mzt.tar", FileKind::notLoadable}, NameCase{".mzt", FileKind::notLoadable},
                      NameCase{"/home/u/.mzt", FileKind::notLoadable},
                      NameCase{"C:\\games\\.dat", FileKind::notLoadable},
                      NameCase{"C:\\games\\x.DAT", FileKind::memoryImage},
                      NameCase{"dir.mzt/readme", FileKind::notLoadable}, NameCase{"noextension", FileKind::notLoadable},
                      NameCase{"", FileKind::notLoadable}, NameCase{"trailing.", FileKind::notLoadable},
                      NameCase{"x.mzt ", FileKind::notLoadable}, NameCase{"x.d8", FileKind::notLoadable}));

// Sets drop duplicates, so 20 distinct extensions in 20 rows means that none is listed twice.
// Kinds do repeat, as with .dat and .DAT.
TEST(FileKindTable, HasTwentyRowsCoveringEveryLoadableKindOnce) {
    std::set<int> kinds;
    std::set<std::string_view> extensions;
    for (const auto& entry : fileKindTable) {
        kinds.insert(static_cast<int>(entry.kind));
        extensions.insert(entry.extension);
    }
    EXPECT_EQ(fileKindTable.size(), 20u);
    EXPECT_EQ(extensions.size(), 20u);
    // These are the numeric values of FileKind, so renumbering the enum fails here.
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    static_assert(fileKindFromName("x.MTW") == FileKind::tapeFileWithWave);  // usable at compile time
}

TEST(DetectFileKind, NeedsAFileThatOpens) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vexo_kinds_" + std::to_string(std::random_device{}()));
    // A folder with a tape file's name: the extension matches, but it must still be refused below.
    std::filesystem::create_directories(folder / "folder.mzt");
    const auto present = folder / "present.MZT";
    std::ofstream(present) << "x";

    EXPECT_EQ(detectFileKind(present.string()), FileKind::tapeFile);
    EXPECT_EQ(detectFileKind((folder / "missing.mzt").string()), FileKind::notLoadable);
    EXPECT_EQ(detectFileKind((folder / "folder.mzt").string()), FileKind::notLoadable);
    // The opposite case: the file opens, but its extension is unknown.
    std::ofstream(folder / "present.txt") << "x";
    EXPECT_EQ(detectFileKind((folder / "present.txt").string()), FileKind::notLoadable);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vexo
