// A WAV file written as the sound comes: 8-bit mono samples appended with
// nothing kept in memory, the header's sizes brought up to date after every
// second of sound (a process killed at any point leaves a playable file) and
// completed by finish(). Writing stops with a message before the file would
// reach the 4 GB its size fields hold.
//
// An existing file is recorded over through a temporary file beside it that
// takes its place at the end, so a failed recording keeps the old one (and a
// new file that failed is removed); a device or a pipe is written as it is,
// /dev/stdout as the process's standard output; a read-only file, a folder
// and a file the run reads are refused.
// Both hosts record through it (--record-wav, View > Record Sound...).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vexo {

// The most sample bytes a recording holds: the RIFF size field (data + 36) stays below 4 GiB.
constexpr uint64_t wavDataLimit = 0xFFFFFFFFull - 36 - 1;

// The 44-byte header of a PCM WAV file of dataSize bytes of 8-bit mono samples at rate.
std::vector<uint8_t> wavHeader(uint32_t dataSize, int rate);
// The bytes of a whole WAV file: header, samples and the pad byte of an odd length.
std::vector<uint8_t> wavFile(const std::vector<uint8_t>& samples, int rate);

class WavStreamWriter {
public:
    // Problems are printed on stderr naming the path, once.
    WavStreamWriter(std::string path, int rate, uint64_t dataLimit = wavDataLimit);
    ~WavStreamWriter();
    WavStreamWriter(const WavStreamWriter&) = delete;
    WavStreamWriter& operator=(const WavStreamWriter&) = delete;

    // Opens the file and writes an empty header; false when it cannot be written.
    bool open();
    // Appends samples (up to the limit).
    void append(const uint8_t* data, std::size_t length);
    // Drops the samples behind the first `bytes` (a file that can be shortened only).
    void cutTo(uint64_t bytes);
    uint64_t bytes() const { return dataBytes; }
    bool canCut() const { return seekable; }
    bool isOpen() const { return file != nullptr; }
    // Completes the file and puts it in place; false after a message when it failed.
    bool finish();
    bool healthy() const { return !failed; }
    const std::string& path() const { return target; }

private:
    void fail(const char* what, int error);
    void fail(const char* reason);
    void writeHeader();

    const std::string target;
    const int rate;
    const uint64_t limit;
    std::FILE* file = nullptr;
    bool ownsFile = true;    // false for the standard streams, which stay open
    std::string recordPath;  // the file being written: the target itself, or a temporary file beside it
    bool seekable = false;   // a regular file: the header can be brought up to date
    uint64_t dataBytes = 0;
    bool finished = false;
    bool failed = false;
    bool limitReached = false;
};

}  // namespace vexo
