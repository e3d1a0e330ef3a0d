// The safe replacement of files: links, permissions, failures.
#include "base/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vexo {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        setFileWriteFaultAfter(-1);
        folder = fs::temp_directory_path() / ("vexo-base-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        setFileWriteFaultAfter(-1);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void writeAll(const fs::path& file, const std::vector<uint8_t>& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<uint8_t> readAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    fs::path folder;
    const std::vector<uint8_t> old = {1, 2, 3};
};

TEST_F(FileIoTest, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
    fs::create_directories(folder / "real");
    writeAll(folder / "real" / "disk.d88", old);
    fs::create_symlink("real/disk.d88", folder / "near");  // relative to the link's folder
    fs::create_symlink(folder / "near", folder / "far");   // a link to a link
    const std::vector<uint8_t> fresh = {9, 8, 7, 6};

    ASSERT_EQ(replaceFileBytes((folder / "far").string(), fresh), FileWriteResult::ok);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "far")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "near")));
    EXPECT_EQ(fs::read_symlink(folder / "near"), "real/disk.d88");
    EXPECT_EQ(readAll(folder / "real" / "disk.d88"), fresh);
    EXPECT_EQ(names(), (std::vector<std::string>{"far", "near", "real"}));
    EXPECT_EQ(fs::directory_iterator(folder / "real")->path().filename(), "disk.d88");  // the only file there
}

TEST_F(FileIoTest, AnExistingFileKeepsItsPermissions) {
    using p = fs::perms;
    const fs::perms modes[] = {p::owner_read | p::owner_write,
                               p::owner_read | p::owner_write | p::group_read | p::others_read | p::owner_exec,
                               p::owner_read | p::group_read};  // read-only: the folder decides, not the file
    for (fs::perms mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path file = folder / "board.ini";
        writeAll(file, old);
        fs::permissions(file, mode);
        ASSERT_EQ(replaceFileBytes(file.string(), std::vector<uint8_t>{4, 5}), FileWriteResult::ok);
        EXPECT_EQ(fs::status(file).permissions(), mode);
        EXPECT_EQ(readAll(file), (std::vector<uint8_t>{4, 5}));
        fs::permissions(file, p::owner_all);
        fs::remove(file);
    }
}

TEST_F(FileIoTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path file = folder / "state.vexo";
    writeAll(file, old);
    const std::vector<uint8_t> fresh(150000, 0xE5);
    for (long long fault : {0LL, 1LL, 65536LL, 65537LL, 149999LL}) {
        SCOPED_TRACE(fault);
        setFileWriteFaultAfter(fault);
        EXPECT_EQ(replaceFileBytes(file.string(), fresh), FileWriteResult::writeError);
        EXPECT_EQ(readAll(file), old);
        EXPECT_EQ(names(), std::vector<std::string>{"state.vexo"});
    }
    setFileWriteFaultAfter(150000);  // the fault lies past the last byte
    EXPECT_EQ(replaceFileBytes(file.string(), fresh), FileWriteResult::ok);
    EXPECT_EQ(readAll(file), fresh);
    EXPECT_EQ(names(), std::vector<std::string>{"state.vexo"});
}

TEST_F(FileIoTest, AMissingFolderFailsToOpen) {
    EXPECT_EQ(replaceFileBytes((folder / "no" / "such" / "x.dat").string(), old), FileWriteResult::openError);
    EXPECT_EQ(replaceFileBytes("", old), FileWriteResult::openError);
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace vexo
