// Whole runs of the built program as a user starts them from a shell, in a
// folder of their own: shared by the tests of the program's runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vexo::test {

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ProgramRun {
    int exitCode;
    std::string err, out;
};

// Runs vexotrun with `arguments` in `folder`; `prefix` goes before the
// program in the shell's command (an environment, timeout, ulimit).
inline ProgramRun runProgram(const std::string& arguments, const std::filesystem::path& folder,
                             const std::string& prefix = "") {
    const std::filesystem::path errFile = folder / "stderr.txt", outFile = folder / "stdout.txt";
    std::ostringstream command;
    command << "cd '" << folder.string() << "' && " << prefix << "'" << VEXO_BIN_DIR << "/vexotrun' " << arguments
            << " 2>'" << errFile.string() << "' >'" << outFile.string() << "'";
    const int status = std::system(command.str().c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(errFile), readFile(outFile)};
}

// A fresh folder per test, removed after it.
class Program : public ::testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() / ("vexotrun-frontend-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

}  // namespace vexo::test
