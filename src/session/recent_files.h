// The files loaded last (any kind: programs, tapes, disks, snapshots), newest
// first, as the FILE menu lists them. Loading a file that is listed moves it
// to the top; the list keeps at most ten. The commands add to the session's
// list from the UI thread or the boot thread, so it is guarded by a mutex.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace vexo {

class RecentFiles {
public:
    static constexpr std::size_t capacity = 10;

    // path becomes the newest entry (an empty path is ignored).
    void add(const std::string& path);
    void remove(const std::string& path);
    void clear();
    // Replaces the list (a stored one): empty and repeated entries are
    // dropped, and only the first ten are kept.
    void assign(const std::vector<std::string>& paths);
    std::vector<std::string> entries() const;
    // Counts every change, so a menu can tell that it must be built again.
    unsigned revision() const;

private:
    mutable std::mutex lock;
    std::vector<std::string> list;
    unsigned changes = 0;
};

// The file's name without its folder.
std::string fileNameOf(const std::string& path);
// True for the extensions of tape files, whatever their case.
bool isTapeFileName(const std::string& path);

}  // namespace vexo
