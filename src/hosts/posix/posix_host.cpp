/*
 * Provides the host services through Linux and POSIX calls. Constructing a host also installs two
 * hooks for file replacement, one flushing the data and one copying the owner. Apart from the
 * debug log switch the object holds no state, and failures show as a fallback value or pass
 * silently.
 */
#include "hosts/posix/posix_host.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/file_io.h"

namespace vexo {

namespace {

// Replaced files reach the disk before their rename.
bool syncToDisk(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

// A replaced file stays its owner's; without the right to give it away, the
// group alone, or nothing.
void keepOwner(const std::string& original, const std::string& temporary) {
    struct stat status {};
    // Without an original there is no owner to copy, so the new file keeps its creator's.
    if (::stat(original.c_str(), &status) != 0) return;
    if (::chown(temporary.c_str(), status.st_uid, status.st_gid) != 0) {
        // A uid of -1 leaves the owner unchanged, so only the group is set.
        [[maybe_unused]] const int ignored = ::chown(temporary.c_str(), static_cast<uid_t>(-1), status.st_gid);
    }
}

}  // namespace

PosixHost::PosixHost() {
    setFileSyncHook(syncToDisk);
    setFileOwnerHook(keepOwner);
}

PosixHost::~PosixHost() = default;

void PosixHost::sleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

uint64_t PosixHost::monotonicMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void PosixHost::raiseThreadPriority() {
    // Needs privileges most users lack; without them the thread keeps its priority.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // On Linux a thread id here changes that thread alone, not the whole process; a nice value of
    // 0 becomes -5.
    setpriority(PRIO_PROCESS, tid, getpriority(PRIO_PROCESS, tid) - 5);
}

void* PosixHost::openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* PosixHost::findSymbol(void* library, const std::string& name) {
    return library ? dlsym(library, name.c_str()) : nullptr;
}

void PosixHost::closeLibrary(void* library) {
    if (library) dlclose(library);
}

std::string PosixHost::programFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return "./";
    std::string folder = exe.parent_path().string();
    // The parent of /opt/x/prog is "/opt/x" and gains a slash; a program in the root folder
    // already yields "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

void PosixHost::debugLog(const std::string& text) {
    if (!debugLogOn.load()) return;
    std::fputs(text.c_str(), stderr);
    // The empty test must come first, since back() needs a character; empty text prints a bare
    // line end.
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

}  // namespace vexo
