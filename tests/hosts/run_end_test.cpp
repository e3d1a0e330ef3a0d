// How a run ends when it is stopped, blocked or given what it cannot use:
// the exit code a script sees, the line it is told, the outputs still written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"

namespace vexo::test {
namespace {

namespace fs = std::filesystem;

// Runs a whole shell command line in the folder; its exit status.
int runShell(const fs::path& folder, const std::string& line) {
    const std::string command = "cd '" + folder.string() + "' && " + line;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RunEnd : public Program {
protected:
    const std::string program = "'" + std::string(VEXO_BIN_DIR) + "/vexotrun'";
    void SetUp() override {
        Program::SetUp();
        std::ofstream(folder / "demo.mzt", std::ios::binary) << readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt");
        std::ofstream(folder / "-x.mzt", std::ios::binary) << readFile(fs::path(VEXO_SAMPLES_DIR) / "demo.mzt");
    }
};

TEST_F(RunEnd, ExitCodesAndTheirLines) {
    const struct {
        const char* args;
        int code;
        const char* said;
    } cases[] = {
        {"--headless --turbo --run-for 0.3 --basic missing.mzt", 3, "--basic: File not found: "},
        {"--headless --turbo --run-for 0.3 --basic /dev/zero", 3, "/dev/zero is not a regular file"},
        {"--headless --turbo --run-for 0.3 --basic .", 3, "is a folder"},
        {"--headless --turbo --run-for 0.3 --basic stderr.txt", 3, "stderr.txt is no tape file or recording"},
        {"--headless --turbo --run-for 0.3 --keys '{WAIT 5}A'", 1, "the key script was still typing at the end"},
        {"--headless --turbo --run-for 0.3 --keys 'AAAAAAAAAAAAAAAAAAAAAAAA'", 1, "still typing at the end"},
        {"--headless --turbo --run-for 0.3 -- -x.mzt", 0, ""},
        {"--headless --turbo --run-for 0.3 --tape-out out.d88", 2, "the name must end in .wav or .mzt"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = runProgram(c.args, folder);
        EXPECT_EQ(r.exitCode, c.code) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << ": " << r.err;
    }
}

// A full disk or a closed pipe behind standard output is a failed output
// (exit 1), and the other outputs are written all the same.
TEST_F(RunEnd, StandardOutputThatCannotBeWrittenFailsTheRunNotTheOtherOutputs) {
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(runShell(folder, program + " --headless --turbo --run-for 0.3 --frames-hash > /dev/full 2>err.txt"),
                  1);
        EXPECT_NE(readFile(folder / "err.txt").find("No space left on device"), std::string::npos);
    }
    const std::string piped =
        program + " --headless --turbo --run-for 0.5 --record-wav /dev/stdout --save-snapshot s.vexo 2>err.txt";
    EXPECT_EQ(runShell(folder, "bash -c \"" + piped + " | head -c 100 >/dev/null; exit \\${PIPESTATUS[0]}\""), 1);
    EXPECT_NE(readFile(folder / "err.txt").find("Broken pipe"), std::string::npos) << readFile(folder / "err.txt");
    EXPECT_GT(fs::file_size(folder / "s.vexo"), 0u);
}

// Waits that only a kill used to end: the debugger on a standard input that
// sends nothing, an output pipe no reader opens. A stop signal or the wall
// limit ends them, and the outputs are written.
TEST_F(RunEnd, BlockedReadsAndWritesEndOnASignalOrTheWallLimit) {
    // The preserved status of timeout is the program's own.
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    const struct {
        const char* line;  // run by the shell in the folder
        int code;
        const char* written;
    } cases[] = {
        // Standard input stays open and silent: a process that writes nothing for 4 s.
        {"timeout --preserve-status -s TERM 1 $P --headless --debug --text t.txt demo.mzt < <(sleep 4)", 143, "t.txt"},
        {"timeout --preserve-status -s INT 1 $P --headless --debug --text t.txt demo.mzt < <(sleep 4)", 130, "t.txt"},
        {"$P --headless --debug --run-for 5 --wall-limit 1 --text t.txt demo.mzt < <(sleep 4)", 4, "t.txt"},
        {"$P --headless --turbo --run-for 0.2 --wall-limit 1 --tape demo.mzt --tape-out pipe.wav --text t.txt", 1,
         "t.txt"},
        {"timeout --preserve-status -s TERM 1 $P --headless --record-wav pipe.wav --text t.txt", 143, "t.txt"},
    };
    for (const auto& c : cases) {
        fs::remove(folder / "t.txt");
        const std::string line = "P=" + program + " bash -c '" + c.line + "' 2>err.txt >out.txt";
        EXPECT_EQ(runShell(folder, line), c.code) << c.line << ": " << readFile(folder / "err.txt");
        EXPECT_TRUE(fs::exists(folder / c.written)) << c.line;
    }
    EXPECT_NE(readFile(folder / "err.txt").find("no reader opened the pipe"), std::string::npos);
}

}  // namespace
}  // namespace vexo::test
