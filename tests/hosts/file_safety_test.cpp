// The program's files in and out, as a user and a hostile one would give
// them: no output replaces an input, a failed or killed write leaves the old
// file whole, streams are written as streams, and inputs over their limit
// are refused by name.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "tape_builders.h"

extern char** environ;

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

class FileSafety : public Program {
protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // The names in the folder other than the runner's own stdout and stderr files.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout.txt" && name != "stderr.txt") found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

// A .mzt of `count` files of `size` program bytes each, every file's bytes its own.
std::string multiFileMzt(int count, uint16_t size) {
    std::string mzt;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> header = tapeHeaderBytes(1, size, 0x1200, 0x1200);
        mzt.append(header.begin(), header.end());
        for (uint16_t b = 0; b < size; ++b) mzt.push_back(static_cast<char>((b * 7 + i * 13) & 0xFF));
    }
    return mzt;
}

// Every output option naming an input, by its own name, a symbolic link or a
// second hard link: refused at start (exit 2), the input untouched.
TEST_F(FileSafety, AnOutputNamingAnyInputIsRefusedAndTheInputStays) {
    const std::string input = "RUN\n";  // a key script, typeable text and a debugger script alike
    write("in.wav", input);
    fs::create_symlink(folder / "in.wav", folder / "link.wav");
    fs::create_hard_link(folder / "in.wav", folder / "hard.wav");
    const char* outputs[] = {
        "--text", "--screenshot", "--screenshot-at 0:", "--save-snapshot", "--record-wav", "--tape-out"};
    const char* inputs[] = {"in.wav",
                            "--tape in.wav",
                            "--basic in.wav",
                            "--keys-file in.wav",
                            "--type-file in.wav",
                            "--debug-script in.wav",
                            "--disk 1 in.wav",
                            "--keys '{TAPE in.wav}'",
                            "--keys '{DISK 1 in.wav}'"};
    const char* names[] = {"in.wav", "link.wav", "hard.wav"};
    int turn = 0;
    for (const char* output : outputs) {
        for (const char* in : inputs) {
            const std::string name = names[turn++ % 3];
            const std::string out = std::string(output) + (std::string(output).ends_with(':') ? "" : " ") + name;
            const std::string args = "--headless --turbo --run-for 0.1 " + out + " " + in;
            const ProgramRun r = runProgram(args, folder);
            EXPECT_EQ(r.exitCode, 2) << args << ": " << r.err;
            EXPECT_NE(r.err.find(name + " is the "), std::string::npos) << args << ": " << r.err;
            ASSERT_EQ(readFile(folder / "in.wav"), input) << args;
        }
    }
    for (const char* tool : {"--encode-tape in.wav --out hard.wav", "--decode-tape in.wav --out link.wav"}) {
        const ProgramRun r = runProgram(tool, folder);
        EXPECT_EQ(r.exitCode, 2) << tool << ": " << r.err;
        EXPECT_EQ(readFile(folder / "in.wav"), input) << tool;
    }
}

// The debugger's trace is an output too: it never replaces a tape, a
// {TAPE} script's tape or a label file the run reads.
TEST_F(FileSafety, TheDebuggersTraceNeverReplacesAnInput) {
    const std::string tape = readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt");
    write("start.mzt", tape);  // the debugger stops at the start of a program
    write("t.mzt", tape);
    write("k.mzt", tape);
    write("labels.sym", "START EQU 1200H\n");
    write("dbg.txt", "symbols labels.sym\ntrace t.mzt\ntrace k.mzt\ntrace labels.sym\ntrace fine.txt\nquit\n");
    const ProgramRun r = runProgram(
        "--headless --turbo --run-for 0.2 --tape t.mzt --keys '{TAPE k.mzt}' --debug-script dbg.txt start.mzt", folder);
    EXPECT_EQ(readFile(folder / "t.mzt"), tape);
    EXPECT_EQ(readFile(folder / "k.mzt"), tape);
    EXPECT_EQ(readFile(folder / "labels.sym"), "START EQU 1200H\n");
    for (const char* said :
         {"t.mzt: it is an input of this run (tape (--tape))", "k.mzt: it is an input of this run (tape of {TAPE})",
          "labels.sym: it is an input of this run (label file)"}) {
        EXPECT_NE(r.out.find(said), std::string::npos) << said << " in " << r.out;
    }
    EXPECT_TRUE(fs::exists(folder / "fine.txt")) << r.out;
}

// A full disk (here: the file size limit of the shell, every write past 512
// bytes failing) while each kind of output is written, over a plain file and
// over one with a second hard link: exit 1 with the system's reason, both
// names keep the old bytes, no temporary file stays.
TEST_F(FileSafety, AFullDiskLeavesEveryOldFileWholeAndNoTemporaryFile) {
    const std::string tape = readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt");
    write("demo.mzt", tape);
    const std::string full = "trap '' XFSZ; ulimit -f 1; ";
    const std::string run = "--headless --turbo --run-for 0.3 ";
    const struct {
        const char* args;  // OUT is the output
        const char* out;
    } cases[] = {
        {"--text OUT", "out.txt"},
        {"--screenshot OUT", "out.png"},
        {"--screenshot-at 0.1:OUT", "out.png"},
        {"--save-snapshot OUT", "out.vexo"},
        {"--record-wav OUT", "out.wav"},
        {"--tape demo.mzt --tape-out OUT", "out.wav"},
        {"--tape demo.mzt --tape-out OUT", "out.mzt"},
    };
    const std::string old(300, 'o');
    for (bool linked : {false, true}) {
        for (const auto& c : cases) {
            std::string args = c.args;
            args.replace(args.find("OUT"), 3, c.out);
            SCOPED_TRACE(args + (linked ? " (hard-linked)" : ""));
            write(c.out, old);
            if (linked) fs::create_hard_link(folder / c.out, folder / "second");
            const ProgramRun r = runProgram(run + args, folder, full);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
            EXPECT_EQ(readFile(folder / c.out), old);
            std::vector<std::string> expected = {"demo.mzt", c.out};
            if (linked) {
                EXPECT_EQ(readFile(folder / "second"), old);
                expected.push_back("second");
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names(), expected);
            fs::remove(folder / c.out);
            fs::remove(folder / "second");
        }
    }
    // The tape tools write the same way.
    write("out.wav", old);
    ProgramRun r = runProgram("--encode-tape demo.mzt --out out.wav", folder, full);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(folder / "out.wav"), old);
    EXPECT_EQ(names(), (std::vector<std::string>{"demo.mzt", "out.wav"}));
}

// Killed at any moment while --tape-out writes a long recording, the
// target holds the old bytes or the whole new recording, never a part.
TEST_F(FileSafety, AKillDuringTapeOutNeverLeavesATornFile) {
    write("long.mzt", multiFileMzt(6, 8000));
    ASSERT_EQ(runProgram("--encode-tape long.mzt --out long.wav", folder).exitCode, 0);
    const std::string args = "--headless --turbo --run-for 0.05 --tape long.wav --tape-out out.wav";
    ASSERT_EQ(runProgram(args, folder).exitCode, 0);
    const std::string whole = readFile(folder / "out.wav");
    ASSERT_GT(whole.size(), 1000000u);
    const std::string old = "the old recording";
    const std::string program = std::string(VEXO_BIN_DIR) + "/vexotrun";
    std::vector<std::string> words = {program,  "--headless", "--turbo",    "--run-for", "0.05",
                                      "--tape", "long.wav",   "--tape-out", "out.wav"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    int oldSeen = 0, newSeen = 0;
    for (int trial = 0; trial < 30; ++trial) {
        write("out.wav", old);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        // From the start to well past the writing, spread over the trials.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + trial * 12));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = readFile(folder / "out.wav");
        EXPECT_TRUE(now == old || now == whole) << "trial " << trial << ": " << now.size() << " bytes";
        (now == old ? oldSeen : newSeen)++;
    }
    fs::current_path(here);
    EXPECT_GT(oldSeen, 0);
}

// /dev/stdout is the process's own output, whatever a shell put behind it:
// a log opened for appending keeps its lines, and the recording follows them.
TEST_F(FileSafety, RecordingToStandardOutputAppendsToTheLog) {
    write("log.txt", "an earlier line\n");
    const std::string command = "cd '" + folder.string() + "' && '" + VEXO_BIN_DIR +
                                "/vexotrun' --headless --turbo --run-for 0.3 --record-wav /dev/stdout >> log.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string log = readFile(folder / "log.txt");
    ASSERT_TRUE(log.starts_with("an earlier line\nRIFF")) << log.substr(0, 40);
    EXPECT_GT(log.size(), 10000u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "log.txt")));
}

// --encode-tape takes every file of a .mzt, however long: thirty files
// (more than 64 KB) come back as thirty files with their own bytes.
TEST_F(FileSafety, AThirtyFileTapeEncodesAndDecodesWhole) {
    constexpr int files = 30;
    constexpr uint16_t size = 2300;
    const std::string mzt = multiFileMzt(files, size);
    ASSERT_GT(mzt.size(), 65536u);
    write("thirty.mzt", mzt);
    ProgramRun r = runProgram("--encode-tape thirty.mzt --out thirty.wav", folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = runProgram("--decode-tape thirty.wav --out back", folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> decoded;
    for (const auto& entry : fs::directory_iterator(folder / "back")) decoded.push_back(entry.path().filename());
    std::sort(decoded.begin(), decoded.end());
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(files));
    const std::size_t each = 128 + size;
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(readFile(folder / "back" / decoded[static_cast<std::size_t>(i)]),
                  mzt.substr(static_cast<std::size_t>(i) * each, each))
            << decoded[static_cast<std::size_t>(i)];
    }
}

// Inputs over the size their reader takes are refused with a message that
// names the file and the limit, never loaded in part.
TEST_F(FileSafety, InputsOverTheirLimitAreRefusedByName) {
    const auto sized = [&](const std::string& name, std::uintmax_t bytes, char fill) {
        std::ofstream(folder / name, std::ios::binary) << std::string(64, fill);
        fs::resize_file(folder / name, bytes);
    };
    // An Intel HEX file whose last record lies past 1 MB.
    std::string hex = ":0100000000FF\n";
    hex.append(1024 * 1024, '\n');
    hex += ":00000001FF\n";
    write("big.hex", hex);
    sized("big.dat", 65537, 'D');
    sized("big.sym", 16 * 1024 * 1024 + 1, '\n');
    sized("big.mzt", 16 * 1024 * 1024 + 1, '\0');
    ASSERT_EQ(runProgram("--headless --turbo --run-for 0.3 --save-snapshot good.vexo", folder).exitCode, 0);
    write("long.vexo", readFile(folder / "good.vexo") + std::string(1024 * 1024, 'x'));
    write("dbg.txt", "symbols big.sym\nquit\n");
    write("start.mzt", readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt"));
    const struct {
        const char* args;
        int code;
        const char* said;  // stderr, or stdout for the debugger
    } cases[] = {
        {"--headless --turbo --run-for 0.2 big.hex", 3, "big.hex is larger than 1 MB"},
        {"--headless --turbo --run-for 0.2 big.dat", 3, "big.dat is larger than 64 KB"},
        {"--headless --turbo --run-for 0.2 long.vexo", 3, "long.vexo has bytes behind its snapshot"},
        {"--headless --turbo --run-for 0.2 --debug-script dbg.txt start.mzt", 0, "big.sym is larger than 16 MB"},
        {"--encode-tape big.mzt --out big.wav", 1, "big.mzt is larger than 16 MB"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runProgram(c.args, folder);
        EXPECT_EQ(r.exitCode, c.code) << c.args << ": " << r.err;
        EXPECT_NE((r.err + r.out).find(c.said), std::string::npos) << c.args << ": " << r.err << r.out;
    }
    EXPECT_FALSE(fs::exists(folder / "big.wav"));
}

// A link loop is named with the system's reason, as a shell names it; the link stays.
TEST_F(FileSafety, AnOutputThroughALinkLoopFailsWithTheSystemsReason) {
    fs::create_symlink(folder / "b", folder / "a");
    fs::create_symlink(folder / "a", folder / "b");
    write("demo.mzt", readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt"));
    for (const char* output : {"--text a", "--record-wav a", "--tape demo.mzt --tape-out a.wav"}) {
        if (std::string(output).ends_with(".wav")) {
            fs::create_symlink(folder / "a", folder / "a.wav");
        }
        const ProgramRun r = runProgram(std::string("--headless --turbo --run-for 0.2 ") + output, folder);
        EXPECT_EQ(r.exitCode, 1) << output << ": " << r.err;
        EXPECT_NE(r.err.find("Too many levels of symbolic links"), std::string::npos) << output << ": " << r.err;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "a")));
    }
}

}  // namespace
}  // namespace vexo::test
