// The command-line tape tools: --decode-tape writes every file of a cassette
// recording as a .mzt, --encode-tape writes a .mzt as a standard recording.
#pragma once

#include <cstdio>
#include <string>

namespace vexo {

// Decodes `recording` into DIR/01-NAME.mzt, ... and prints one line per file
// to out; 0 when at least one file decoded with good checksums, else 1.
int decodeTapeTool(const std::string& recording, const std::string& folder, std::FILE* out, std::FILE* err);

// Writes the recording of a .mzt; 0 on success, else 1 with a message on err.
int encodeTapeTool(const std::string& mzt, const std::string& wav, std::FILE* err);

}  // namespace vexo
