// detectFileKind: the extension decides, and the file must open for reading.
#include "formats/file_kinds.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace vexo {

FileKind detectFileKind(const std::string& path) {
    const FileKind kind = fileKindFromName(path);
    if (kind == FileKind::notLoadable) {
        return kind;
    }
    // Only a regular file is a file to load: a folder cannot be read, and a
    // named pipe or device would block the open below.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return FileKind::notLoadable;
    }
    std::ifstream file(path, std::ios::binary);
    return file.is_open() ? kind : FileKind::notLoadable;
}

}  // namespace vexo
