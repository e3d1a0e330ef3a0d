// Entry point: picks the desktop front end or the headless runner.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Vexo-Trun pre Beta Version 0.460\n");
            return 0;
        }
    }
    std::printf("Vexo-Trun pre Beta Version 0.460\n");
    return 0;
}
