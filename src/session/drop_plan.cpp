/*
 * Sorts dropped paths into a plan that fills either load or disks, never both, and judges from the
 * finished plan whether the drop is useful.
 */
#include "session/drop_plan.h"

#include "formats/file_kinds.h"
#include "media/disk_drive.h"
#include "session/session.h"

namespace vexo {

namespace {

bool isDiskImage(const std::string& path) {
    const FileKind kind = fileKindFromName(path);
    return kind == FileKind::d88DiskImage || kind == FileKind::raw2dDiskImage;
}

}  // namespace

DropPlan planDrop(const std::vector<std::string>& paths) {
    DropPlan plan;
    if (paths.empty()) return plan;
    size_t diskCount = 0;
    for (const std::string& p : paths) diskCount += isDiskImage(p) ? 1 : 0;
    // One disk image followed by a tape takes this branch: the disk is loaded, the tape ignored.
    if (!isDiskImage(paths.front()) || diskCount < 2) {
        plan.load = paths.front();
        plan.ignored.assign(paths.begin() + 1, paths.end());
        return plan;
    }
    for (const std::string& p : paths) {
        // Images beyond the last drive join the other files in ignored, keeping their order.
        if (isDiskImage(p) && plan.disks.size() < static_cast<size_t>(driveCount))
            plan.disks.push_back(p);
        else
            plan.ignored.push_back(p);
    }
    return plan;
}

bool dropIsUseful(const DropPlan& plan) {
    return !plan.disks.empty() || (!plan.load.empty() && fileKindFromName(plan.load) != FileKind::notLoadable);
}

}  // namespace vexo
