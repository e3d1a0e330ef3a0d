/*
 * Records the files a session loads and enters its program folder.
 */
#include "session/session.h"

#include <filesystem>

namespace vexo {

void noteFileLoaded(Session& session, const std::string& path) {
    session.recentFiles.add(path);
    // Other files leave the tape's name as it was.
    if (!isTapeFileName(path)) return;
    std::lock_guard guard(session.tapeNameLock);
    session.tapeName = fileNameOf(path);
}

std::string lastTapeFileName(Session& session) {
    std::lock_guard guard(session.tapeNameLock);
    return session.tapeName;
}

void enterProgramFolder(Session& session) {
    std::error_code ec;
    // The error code keeps a failure from throwing.
    if (!session.programFolder.empty()) std::filesystem::current_path(session.programFolder, ec);
}

}  // namespace vexo
