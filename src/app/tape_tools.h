// The command-line tape tools: --decode-tape writes every file of a cassette
// recording as a .mzt, --encode-tape writes a .mzt as a standard recording.
#pragma once

#include <cstdio>
#include <string>

namespace vexo {

// Decodes `recording` into DIR/01-NAME.mzt, ... and prints one line per file
// to out. An existing file of that name is overwritten only with `force`; a
// symbolic link of that name is never written through (with `force` the link
// itself is replaced by the file). 0 when every file that decoded with good
// checksums was written and there was at least one, else 1.
int decodeTapeTool(const std::string& recording, const std::string& folder, bool force, std::FILE* out, std::FILE* err);

// Writes the recording of a .mzt; 0 on success, else 1 with a message on err.
// The files of the .mzt end at the first header of zeros (padding, not a
// file); the bytes left out there are named on err.
int encodeTapeTool(const std::string& mzt, const std::string& wav, std::FILE* err);

}  // namespace vexo
