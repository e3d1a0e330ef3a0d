/*
 * Turns each decoded tape file into one line of text, numbered from 1 in the recording's order; a
 * file whose header failed gets a shorter line, since name, size and addresses come from that
 * header.
 */
#include "formats/tape_contents.h"

#include <cstdio>

namespace vexo {

namespace {

const char* blockState(const DecodedBlock& block) { return block.ok ? "ok" : "FAILED"; }

}  // namespace

std::string describeDecodedFile(int index, const DecodedTapeFile& file) {
    // snprintf cuts a longer line to 319 characters and a terminating zero instead of running past
    // the buffer.
    char line[320];
    if (!file.headerBlock.ok) {
        std::snprintf(line, sizeof line, "%02d  header checksum failed at %.1f s in both copies", index,
                      file.headerBlock.seconds);
        return line;
    }
    const TapeHeader& h = file.header;
    std::snprintf(
        line, sizeof line,
        "%02d  \"%s\"  attribute %02X  size %u  load %04X  exec %04X  header %s (%s)  data %s (%s)  at %.1f s", index,
        tapeFileName(h).c_str(), h.attribute, h.programSize, h.loadAddress, h.execAddress, blockState(file.headerBlock),
        tapeCopyName(file.headerBlock.copy), blockState(file.dataBlock), tapeCopyName(file.dataBlock.copy),
        file.startSeconds);
    return line;
}

std::vector<std::string> describeRecording(const DecodedRecording& recording) {
    std::vector<std::string> lines;
    int index = 0;
    // The increment comes before the call, so the first file is "01".
    for (const DecodedTapeFile& file : recording.files) lines.push_back(describeDecodedFile(++index, file));
    return lines;
}

}  // namespace vexo
