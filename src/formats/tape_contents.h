// One line for each file of a decoded recording, as --decode-tape prints it
// and the tape dialog lists it: number, name, attribute, size, addresses,
// how each block read, and where the file starts.
#pragma once

#include <string>
#include <vector>

#include "formats/tape_recording.h"

namespace vexo {

// "01  \"NAME\"  attribute 01  size 1234  load 1200  exec 1200  header ok (first copy)
//  data ok (first copy)  at 3.4 s", or "01  header checksum failed at 3.4 s in both copies".
std::string describeDecodedFile(int index, const DecodedTapeFile& file);
// The lines of every file.
std::vector<std::string> describeRecording(const DecodedRecording& recording);

}  // namespace vexo
