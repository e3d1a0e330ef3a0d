/*
 * Holds a bounded list of paths without repeats, newest first, and picks out file names and tape
 * extensions. Each list method takes the same mutex, and entries() hands out a copy, so callers
 * can walk it without the lock. Changes raise a counter that revision() reports.
 */
#include "session/recent_files.h"

#include <algorithm>

namespace vexo {

void RecentFiles::add(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard guard(lock);
    // Erasing first moves a listed path up instead of repeating it: adding C to A, B, C gives C,
    // A, B.
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > capacity) list.resize(capacity);
    ++changes;
}

void RecentFiles::remove(const std::string& path) {
    std::lock_guard guard(lock);
    if (std::erase(list, path) > 0) ++changes;
}

void RecentFiles::clear() {
    std::lock_guard guard(lock);
    list.clear();
    ++changes;
}

void RecentFiles::assign(const std::vector<std::string>& paths) {
    std::lock_guard guard(lock);
    list.clear();
    for (const std::string& p : paths) {
        if (p.empty() || std::find(list.begin(), list.end(), p) != list.end()) continue;
        list.push_back(p);
        // Counted after the skips, so dropped entries take no place.
        if (list.size() == capacity) break;
    }
    ++changes;
}

std::vector<std::string> RecentFiles::entries() const {
    std::lock_guard guard(lock);
    return list;
}

unsigned RecentFiles::revision() const {
    std::lock_guard guard(lock);
    return changes;
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isTapeFileName(const std::string& path) {
    const std::string name = fileNameOf(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "mzt" || ext == "mtw" || ext == "mti";
}

}  // namespace vexo
