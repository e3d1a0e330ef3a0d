// Debugger commands: the messages for bad input (in process), and a whole
// headless session on the demo (the vexotrun executable, --debug-script).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/commands.h"
#include "debugger/engine.h"
#include "host/quiet_platform.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"

namespace vexo::test {

namespace {

// A file that cannot be opened gives an empty string, not an error, so a missing output file shows
// up in the callers as a wrong line count.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A newline at the very end adds no element, while blank lines in the middle are kept as empty
// strings and shift the indices after them.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// The cases run one after another on one engine, so whatever a refused command leaves behind is
// still there for the check after the loop.
TEST(DebugCommands, BadCommandsAnswerWithAnErrorLine) {
    QuietPlatform host;
    const auto owned = makeMachine(host, 4000);
    DebugEngine engine(owned->cpu);
    struct Case {
        const char* command;
        const char* answer;
    };
    // Numbers are read as hex: "port 100" is 256, one more than an 8-bit port can be, and "set
    // A=100" does not fit an 8-bit register for the same reason. The step count is the exception
    // and is decimal.
    const Case cases[] = {
        {"frobnicate", "error: unknown command \"frobnicate\"\n"},
        {"break", "error: break needs an address\n"},
        {"break nowhere", "error: bad address \"nowhere\"\n"},
        {"break 1234 if Q==1", "error: unknown register \"Q\"\n"},
        {"break 1234 when A==1", "error: break ADDR [if COND]\n"},
        {"watch D000:0", "error: bad length \"0\"\n"},
        {"watch D000 x", "error: watch takes r, w or rw\n"},
        {"port 100", "error: bad port \"100\"\n"},
        {"port E3 sideways", "error: port takes in or out\n"},
        {"delete 99", "error: no breakpoint 99\n"},
        {"step -1", "error: step [N]: N is a decimal count\n"},
        {"set A", "error: set REG=VALUE\n"},
        {"set Q=1", "error: unknown register \"Q\"\n"},
        {"set A=100", "error: bad value \"100\" for A\n"},
        {"x 0", "error: x ADDR LEN [cpu|ram|text|plane1|plane2|plane3]\n"},
        {"x 0 10 rom", "error: unknown memory \"rom\"\n"},
        {"symbols /nonexistent/labels.sym", "error: File not found: /nonexistent/labels.sym\n"},
        {"catch fire", "error: catch interrupt|halt\n"},
        {"until", "error: until ADDR\n"},
    };
    for (const Case& c : cases) {
        const CommandResult r = runDebugCommand(engine, *owned, c.command);
        EXPECT_EQ(r.output, c.answer) << c.command;
        EXPECT_FALSE(r.resumes);
        EXPECT_FALSE(r.quit);
    }
    // Commands with a good address and a bad tail, such as "break 1234 if Q==1" or "watch D000 x",
    // must be refused before anything is added to the engine.
    EXPECT_TRUE(engine.breakpoints().empty());
    EXPECT_TRUE(runDebugCommand(engine, *owned, "quit").quit);
    // Blank lines and # lines answer with nothing, so a script can hold them without adding lines
    // to its output.
    EXPECT_EQ(runDebugCommand(engine, *owned, "   ").output, "");
    EXPECT_EQ(runDebugCommand(engine, *owned, "# a comment").output, "");
}

// The folder goes in as the last argument, and relative names are joined to it for reading and for
// writing. The summary lines repeat the name as typed; the error line gives the joined path.
TEST(DebugCommands, RelativeFileNamesAreTakenInTheStartingFolder) {
    QuietPlatform host;
    const auto owned = makeMachine(host, 4000);
    DebugEngine engine(owned->cpu);
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("vexo-debug-folder-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(dir / "labels.sym") << "START EQU $1234\nLOOP: $1240\nbad line here\n";
    const CommandResult r = runDebugCommand(engine, *owned, "symbols labels.sym", dir.string());
    EXPECT_EQ(r.output, "error: " + (dir / "labels.sym").string() +
                            ": line 3: not a symbol definition: bad line here\n2 symbols from labels.sym\n");
    // The labels outlast the command that loaded them, so LOOP resolves to 1240 in a later call.
    EXPECT_EQ(runDebugCommand(engine, *owned, "break LOOP").output, "breakpoint 1 at 1240\n");
    // Nothing has run on this machine, so the trace is empty, yet the file is still created.
    EXPECT_EQ(runDebugCommand(engine, *owned, "trace out.txt", dir.string()).output,
              "trace: 0 instructions to out.txt\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
    std::filesystem::remove_all(dir);
}

// The script runs in a child process and its whole output is compared by line index. A command
// that starts or stops printing a line shifts every index after it; delete and quit print nothing
// here.
TEST(DebugCommands, HeadlessSessionOnTheDemo) {
    const auto dir = std::filesystem::temp_directory_path() / ("vexo-debug-session-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Numbers go up with each stop added and are not reused: the port breakpoint is 3 although 1
    // and 2 were deleted. The deletes must come before the last continue, or the next store of
    // clear_text would stop at the watchpoint again.
    const std::string script = "symbols " DEBUGGER_PROGRAM_DIR
                               "/demo.lbl\n"
                               "break clear_text\n"
                               "continue\n"
                               "regs\n"
                               "disassemble clear_text 2\n"
                               "watch TEXT:800 w\n"
                               "continue\n"
                               "x D000 4\n"
                               "no such command\n"
                               "delete 1\n"
                               "delete 2\n"
                               "port E3 out\n"
                               "continue\n"
                               "set BC=1234\n"
                               "trace " +
                               (dir / "trace.txt").string() +
                               "\n"
                               "quit\n";
    std::ofstream(dir / "script.txt") << script;
    // The paths are in single quotes so that the shell keeps spaces in them. 2>&1 comes after the
    // file redirection, so error messages land in out.txt too and count as lines.
    const std::string command = "'" + std::string(VEXO_BIN_DIR) + "/vexotrun' --headless --turbo --debug-script '" +
                                (dir / "script.txt").string() +
                                "' --keys '{WAIT 2} ' '" VEXO_SAMPLES_DIR "/demo.mzt' > '" +
                                (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readAll(dir / "out.txt");
    const std::vector<std::string> out = lines(readAll(dir / "out.txt"));
    // This must stay an ASSERT: the checks below index up to out[15] without looking at the size.
    ASSERT_EQ(out.size(), 16u) << readAll(dir / "out.txt");
    EXPECT_EQ(out[0], "stopped: start at 0000");
    EXPECT_TRUE(std::regex_match(out[1], std::regex(R"(\d+ symbols from .*demo\.lbl)"))) << out[1];
    EXPECT_EQ(out[2], "breakpoint 1 at 01E6");
    EXPECT_EQ(out[3], "stopped: breakpoint 1 at 01E6");
    EXPECT_TRUE(std::regex_match(
        out[4], std::regex("PC=01E6 SP=[0-9A-F]{4} AF=[0-9A-F]{4} BC=[0-9A-F]{4} DE=[0-9A-F]{4} HL=[0-9A-F]{4} "
                           "IX=[0-9A-F]{4} IY=[0-9A-F]{4} AF'=[0-9A-F]{4} BC'=[0-9A-F]{4} DE'=[0-9A-F]{4} "
                           "HL'=[0-9A-F]{4} I=[0-9A-F]{2} R=[0-9A-F]{2} IFF=[01]")))
        << out[4];
    EXPECT_EQ(out[5], "clear_text:");
    // The operand bytes 00 D0 are low byte first, so D000, which is printed by its label; D001 in
    // the next line has no label and stays a number.
    EXPECT_EQ(out[6], "01E6  21 00 D0     ld hl,TEXT");
    EXPECT_EQ(out[7], "01E9  11 01 D0     ld de,$D001");
    // The length is hex and the end is inclusive: D000 + 800h - 1 = D7FF.
    EXPECT_EQ(out[8], "watchpoint 2 D000-D7FF w");
    // The first store of clear_text: a space at D000.
    EXPECT_EQ(out[9], "stopped: watchpoint 2 write D000=20 at 01F1");
    // Only the first byte has changed, since the machine stopped right after that store. In the
    // text column 20 appears as a space and each 00 as a dot.
    EXPECT_EQ(out[10], "D000: 20 00 00 00   ...");
    EXPECT_EQ(out[11], "error: unknown command \"no\"");
    EXPECT_EQ(out[12], "port 3 E3 out");
    // The tune sets the speaker bit, port C bit 2, through the 8255's control port.
    EXPECT_TRUE(std::regex_match(out[13], std::regex("stopped: port 3 out E3=05 at [0-9A-F]{4}"))) << out[13];
    // Setting a register answers with the full register line, so the new BC can be checked here
    // without another regs command.
    EXPECT_TRUE(std::regex_match(out[14], std::regex("PC=[0-9A-F]{4} .* BC=1234 .*"))) << out[14];
    EXPECT_TRUE(std::regex_match(out[15], std::regex(R"(trace: 10000 instructions to .*trace\.txt)"))) << out[15];
    // The last line of the trace is the OUT that stopped the machine.
    const std::vector<std::string> trace = lines(readAll(dir / "trace.txt"));
    // One line per instruction, matching the count in the answer; it also makes trace.back() valid
    // below.
    ASSERT_EQ(trace.size(), 10000u);
    // AF=05 pins only A, the value sent to the port and the same 05 as in the stop message; the
    // flags are left open.
    EXPECT_TRUE(std::regex_search(trace.back(), std::regex(R"(^[0-9A-F]{4}  D3 E3 +out \(\$E3\),a +AF=05)")))
        << trace.back();
    std::filesystem::remove_all(dir);
}

}  // namespace vexo::test
