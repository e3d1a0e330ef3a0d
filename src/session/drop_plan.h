// What dropping files on the window does, decided from the names alone (so a
// host can show it while the files are still being dragged).
//
// The first file is loaded as LOAD does and the others are left alone, except
// when the first is a disk image and further disk images come with it: then
// up to four disk images fill drives 1 to 4 in the order they were dropped,
// and the machine boots from the first as from one dropped disk.
#pragma once

#include <string>
#include <vector>

namespace vexo {

struct DropPlan {
    std::string load;                  // loaded as LOAD does ("" when disks fill the drives)
    std::vector<std::string> disks;    // drive 1, 2, ... (two or more), else empty
    std::vector<std::string> ignored;  // the files the drop leaves alone
};

DropPlan planDrop(const std::vector<std::string>& paths);

// True when the drop loads or inserts something the loader knows by its name.
bool dropIsUseful(const DropPlan& plan);

}  // namespace vexo
