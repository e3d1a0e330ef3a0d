// The safe replacement of files: links, permissions, failures.
#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vexo {
namespace {

namespace fs = std::filesystem;

// Runs replaceFileBytes on real files in a scratch folder. For a regular file the new bytes go to
// a temporary file beside the target, are flushed, and then take the target's name by a rename, so
// a failure at any tested point leaves the old contents. Devices and pipes are written in place
// instead. Tests compare the bytes, the permissions and the exact list of names in the folder. The
// write fault and the sync hook are set through free functions and outlast a test, so they have to
// be reset.
class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // -1 turns the fault off. It is done here as well as in TearDown, so that a test doesn't
        // depend on what ran before it.
        setFileWriteFaultAfter(-1);
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("vexo-base-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        setFileWriteFaultAfter(-1);
        // With an error code remove_all reports a failure instead of throwing, so a failed
        // clean-up doesn't fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void writeAll(const fs::path& file, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // caller finds the bytes in the file at once.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that can't be opened gives an empty vector, not an error. A comparison with non-empty
    // bytes therefore also proves that the file was readable.
    static std::vector<uint8_t> readAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
        // A directory iterator has no fixed order, so the names are sorted before they are
        // compared with a literal list. A leftover temporary file shows up as an extra name.
        std::sort(result.begin(), result.end());
        return result;
    }

    fs::path folder;
    // The contents a target starts with; finding them again proves that a refused or failed write
    // changed nothing.
    const std::vector<uint8_t> old = {1, 2, 3};
};

TEST_F(FileIoTest, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
    fs::create_directories(folder / "real");
    writeAll(folder / "real" / "disk.d88", old);
    fs::create_symlink("real/disk.d88", folder / "near");  // relative to the link's folder
    fs::create_symlink(folder / "near", folder / "far");   // a link to a link
    const std::vector<uint8_t> fresh = {9, 8, 7, 6};

    // The path has to be followed from far to near to real/disk.d88, the relative link being
    // resolved against its own folder. A rename onto the path as given would put a regular file in
    // place of the link.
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
    // The second mode has the owner's execute bit, which a newly created data file doesn't get by
    // itself, so the mode must be carried over from the old file. The third has no read bit: being
    // writable is enough for a file to be replaced.
    const fs::perms modes[] = {p::owner_read | p::owner_write,
                               p::owner_read | p::owner_write | p::group_read | p::others_read | p::owner_exec,
                               p::owner_write};
    for (fs::perms mode : modes) {
        // The trace prints the mode in decimal: owner read and write, octal 600, appears as 384.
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

// As a shell redirect would: a file that may not be written is refused,
// whoever runs the program (root too), and stays as it was.
TEST_F(FileIoTest, ReadOnlyFilesAreRefusedAndStayAsTheyWere) {
    using p = fs::perms;
    // None of these modes has a write bit; the last one forbids reading too.
    for (fs::perms mode : {p::owner_read | p::group_read | p::others_read, p::owner_read, p::none}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path file = folder / "disk.d88";
        writeAll(file, old);
        // The mode is set after the contents, since an ordinary user could not write the file once
        // the write bit is gone.
        fs::permissions(file, mode);
        EXPECT_TRUE(isReadOnlyFile(file.string()));
        // A rename needs write permission on the folder, not on the file it replaces. Without a
        // check of the file's own mode the replacement would succeed here.
        EXPECT_EQ(replaceFileBytes(file.string(), std::vector<uint8_t>{4, 5}), FileWriteResult::permissionDenied);
        EXPECT_EQ(fileWriteProblem(FileWriteResult::permissionDenied), std::string("Permission denied"));
        EXPECT_EQ(fs::status(file).permissions(), mode);
        EXPECT_EQ(names(), std::vector<std::string>{"disk.d88"});
        // Reading comes after the permissions are restored: with no read bit readAll would return
        // nothing for an ordinary user.
        fs::permissions(file, p::owner_all);
        EXPECT_EQ(readAll(file), old);
        fs::remove(file);
    }
}

// A device or a named pipe is written where it is: /dev/null stays a
// device, the pipe's reader gets the bytes. A file with a second name is
// replaced as any other (written in place, a failure would tear both
// names): the name written gets the new bytes, the other keeps the old.
TEST_F(FileIoTest, DevicesAndPipesAreWrittenInPlaceAHardLinkedFileIsReplaced) {
    const std::vector<uint8_t> fresh = {7, 7, 7};
    ASSERT_EQ(replaceFileBytes("/dev/null", fresh), FileWriteResult::ok);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Not every system has /dev/full. Where it exists, each write to it fails as on a full disk,
    // so the error must be noticed although the open succeeds.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(replaceFileBytes("/dev/full", fresh), FileWriteResult::writeError) << "a full disk is seen";
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }

    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::vector<uint8_t> received;
    // Opening a named pipe for writing waits until a reader has opened it, so the reader needs a
    // thread of its own.
    std::thread reader([&] { received = readAll(pipe); });
    EXPECT_EQ(replaceFileBytes(pipe.string(), fresh), FileWriteResult::ok);
    // The join comes before the comparison because the other thread fills the vector; the reader
    // ends once the writer closes the pipe.
    reader.join();
    EXPECT_EQ(received, fresh);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));

    const fs::path first = folder / "a.d88", second = folder / "b.d88";
    writeAll(first, old);
    fs::create_hard_link(first, second);
    ASSERT_EQ(replaceFileBytes(first.string(), fresh), FileWriteResult::ok);
    EXPECT_EQ(readAll(first), fresh);
    EXPECT_EQ(readAll(second), old);
    // The rename gave this name a new file, so its link count drops from 2 to 1 and the two names
    // no longer lead to the same file.
    EXPECT_EQ(fs::hard_link_count(first), 1u);
    EXPECT_FALSE(fs::equivalent(first, second));
}

TEST_F(FileIoTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path file = folder / "state.vexo";
    writeAll(file, old);
    const std::vector<uint8_t> fresh(150000, 0xE5);
    // The fault points cover nothing written, one byte, 65536 bytes and one more, and all but the
    // last of the 150000 bytes. The result must be the same however much had already been written.
    for (long long fault : {0LL, 1LL, 65536LL, 65537LL, 149999LL}) {
        SCOPED_TRACE(fault);
        setFileWriteFaultAfter(fault);
        EXPECT_EQ(replaceFileBytes(file.string(), fresh), FileWriteResult::writeError);
        EXPECT_EQ(readAll(file), old);
        // A single name in the folder means that the partly written temporary file was removed.
        EXPECT_EQ(names(), std::vector<std::string>{"state.vexo"});
    }
    setFileWriteFaultAfter(150000);  // the fault lies past the last byte
    EXPECT_EQ(replaceFileBytes(file.string(), fresh), FileWriteResult::ok);
    EXPECT_EQ(readAll(file), fresh);
    EXPECT_EQ(names(), std::vector<std::string>{"state.vexo"});
}

// Folders on the way are not created, as the empty listing at the end shows. An empty path gives
// the same open error.
TEST_F(FileIoTest, AMissingFolderFailsToOpen) {
    EXPECT_EQ(replaceFileBytes((folder / "no" / "such" / "x.dat").string(), old), FileWriteResult::openError);
    EXPECT_EQ(replaceFileBytes("", old), FileWriteResult::openError);
    EXPECT_TRUE(names().empty());
}

// What the sync hook saw: the temporary file's bytes at the time of the
// flush, and whether the target still held the old contents then.
struct SyncRecord {
    int calls = 0;
    std::vector<uint8_t> flushed;
    // Holds the old contents as long as the rename has not happened yet.
    std::vector<uint8_t> targetThen;
    fs::path target;
    // When set, the hook returns false, which the writer takes as a failed flush.
    bool fail = false;
};
// The hook is a plain function that receives only a stream, so what it needs and what it finds are
// kept in this global. A test resets it before use.
SyncRecord syncRecord;

// Stands in for the flush to disk and looks at the folder at that moment. It returns true for a
// flush that worked.
bool recordSync(std::FILE*) {
    ++syncRecord.calls;
    // Cleared first, so that bytes of an earlier call don't pass for this one's when no temporary
    // file is found.
    syncRecord.flushed.clear();
    // The temporary file is open for writing only: it is read by name.
    for (const auto& entry : fs::directory_iterator(syncRecord.target.parent_path())) {
        // The bytes of the last matching file are kept, so the test's folder should hold one
        // temporary file at most.
        if (entry.path().extension() == ".tmp") {
            std::ifstream in(entry.path(), std::ios::binary);
            syncRecord.flushed = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    std::ifstream in(syncRecord.target, std::ios::binary);
    syncRecord.targetThen = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !syncRecord.fail;
}

TEST_F(FileIoTest, TheNewBytesReachTheDiskBeforeTheRename) {
    const fs::path file = folder / "card.bin";
    writeAll(file, old);
    syncRecord = {};
    // The target must be known before the hook runs, because the hook searches the target's
    // folder.
    syncRecord.target = file;
    setFileSyncHook(recordSync);
    const std::vector<uint8_t> fresh = {7, 7, 7, 7};
    EXPECT_EQ(replaceFileBytes(file.string(), fresh), FileWriteResult::ok);
    EXPECT_EQ(syncRecord.calls, 1);
    // The hook reads through a second stream, which can't see bytes still held in the writer's own
    // buffer. Equality therefore shows that the buffer was emptied before the hook was called.
    EXPECT_EQ(syncRecord.flushed, fresh) << "every byte written before the flush";
    EXPECT_EQ(syncRecord.targetThen, old) << "the flush comes before the rename";
    EXPECT_EQ(readAll(file), fresh);

    // A failed flush (the disk is full after all) keeps the old file.
    syncRecord.fail = true;
    EXPECT_EQ(replaceFileBytes(file.string(), std::vector<uint8_t>{1}), FileWriteResult::writeError);
    EXPECT_EQ(readAll(file), fresh);
    EXPECT_EQ(names(), std::vector<std::string>{"card.bin"});
    // TearDown resets only the write fault, so the hook is taken out here; otherwise later tests
    // would still call it.
    setFileSyncHook(nullptr);
}

TEST_F(FileIoTest, LeftoversOfCrashedWritesAreRemovedOnceOld) {
    const fs::path file = folder / "disk.d88";
    writeAll(file, old);
    // An hour is old enough to count as a crashed write, while a file written just now may belong
    // to a writer still at work.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        bool stale;  // written an hour ago
        bool removed;
    } entries[] = {
        {"disk.d88.0123abcd.tmp", true, true},    // a crashed writer's leftover
        {"disk.d88.89abcdef.tmp", false, false},  // another writer at work right now
        {"disk.d88.tmp", true, false},            // not our name pattern
        {"other.d88.0123abcd.tmp", true, false},  // another file's
        {"disk.d88.0123ABCD.tmp", true, false},   // upper-case digits are never written
        {"disk.d88.0123abcd.tmp.keep", true, false},
    };
    for (const auto& e : entries) {
        writeAll(folder / e.name, {1});
        // The time is set after the contents, since writing would bring it back to the present.
        if (e.stale) fs::last_write_time(folder / e.name, hourAgo);
    }
    // The clean-up is part of an ordinary replacement: writing disk.d88 removes stale files that
    // carry its own name, eight lower-case hex digits and .tmp.
    ASSERT_EQ(replaceFileBytes(file.string(), std::vector<uint8_t>{5}), FileWriteResult::ok);
    for (const auto& e : entries) EXPECT_EQ(fs::exists(folder / e.name), !e.removed) << e.name;
    EXPECT_EQ(readAll(file), std::vector<uint8_t>{5});
}

TEST_F(FileIoTest, OnlyRegularFilesAreRead) {
    writeAll(folder / "plain.dat", old);
    fs::create_directory(folder / "sub.dat");
    const fs::path pipe = folder / "pipe.dat";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("plain.dat", folder / "link.dat");
    // A link is judged by what it leads to, so link.dat counts as a regular file.
    const struct {
        const char* name;
        FileType type;
        std::string problem;
    } cases[] = {
        {"plain.dat", FileType::regular, ""},
        {"link.dat", FileType::regular, ""},
        {"sub.dat", FileType::folder, " is a folder"},
        {"pipe.dat", FileType::other, " is not a regular file"},
        {"none.dat", FileType::missing, "File not found: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        EXPECT_EQ(fileTypeOf(path), c.type);
        const std::string problem = fileTypeProblem(path);
        if (c.type == FileType::missing) {
            // The message for a missing file ends with the path, whereas the others begin with it.
            EXPECT_EQ(problem, c.problem + path);
        } else {
            EXPECT_EQ(problem, c.problem.empty() ? "" : path + c.problem);
        }
        // A pipe without a writer would block an open for good: it is never opened.
        const auto bytes = readFileBytes(path, 100);
        // Whatever is not a regular file gives an empty optional, which differs from a regular
        // file that holds no bytes.
        EXPECT_EQ(bytes.has_value(), c.type == FileType::regular);
        if (bytes) {
            EXPECT_EQ(*bytes, old);
        }
    }
}

}  // namespace
}  // namespace vexo
