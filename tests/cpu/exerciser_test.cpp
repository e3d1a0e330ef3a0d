// Runs the Z80 instruction exerciser through cpm-run and checks its verdicts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string runCpm(const std::string& args, int& exitCode) {
    const std::string command = std::string(VEXO_BIN_DIR) + "/cpm-run " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start) out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Runs one exerciser and expects each of its 67 lines OK: ZEXDOC checks the
// documented flags, ZEXALL all eight (bits 5 and 3 included).
void expectEveryLineOk(const char* program) {
    int exitCode = -1;
    const std::string output = runCpm(std::string(VEXO_TESTDATA) + "/z80/" + program, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    int ok = 0;
    std::vector<std::string> failed;
    for (const std::string& line : lines(output)) {
        // A verdict line is "<name>..  OK" or "<name>..  ERROR **** crc ...".
        if (line.size() > 4 && line.compare(line.size() - 4, 4, "  OK") == 0)
            ++ok;
        else if (line.find("ERROR") != std::string::npos)
            failed.push_back(line);
    }
    EXPECT_EQ(ok, 67) << output;
    EXPECT_TRUE(failed.empty()) << output;
    EXPECT_NE(output.find("Tests complete"), std::string::npos);
}

TEST(Exerciser, ZexdocPassesEveryLine) { expectEveryLineOk("zexdoc.com"); }

TEST(Exerciser, ZexallPassesEveryLine) { expectEveryLineOk("zexall.com"); }

TEST(Exerciser, MaxTStatesStopsWithExitTwo) {
    int exitCode = -1;
    runCpm("--max-tstates 100000 " + std::string(VEXO_TESTDATA) + "/z80/zexdoc.com", exitCode);
    EXPECT_EQ(exitCode, 2);
}

}  // namespace
