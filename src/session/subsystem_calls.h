// The session's calls into the media, snapshot, sound and board subsystems,
// each in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

// ---- sound ----
void soundStartOutput();  // open the device and play its output looping
void soundStopPlaying();  // stop the output
void soundShutdown();     // release the output
void soundTimerTick();    // the 10 ms sound feed
void soundClockChanged(int kHz);
void soundVolumeChanged(int volume);
void soundEchoChanged(int level);

// ---- boot thread ----
// The boot thread's body (runs until stopped); startFile is the command line's file.
void bootThreadBody(const std::string& startFile);
void raiseBootStop();    // machine().bootStopFlag = 1
void signalBootEvent();  // wakes a waiting boot thread
bool bootStopPending();  // machine().bootStopFlag still 1

// ---- loader ----
// loadFile: true when the file's kind was recognised (the load may still have failed with a message).
bool loadFileAt(const std::string& path);
// A cassette recording into the deck at its start, no reset; false after a message.
bool insertTapeRecordingAt(const std::string& path);

// ---- drives (0-3) ----
bool driveHoldsImage(int drive);
bool driveIsModified(int drive);
std::string driveImageFile(int drive);
bool insertDiskImage(int drive, const std::string& path, bool isD88);
bool writeBackDiskImage(int drive);
void ejectDiskImage(int drive);

// ---- snapshot ----
// Writes the snapshot file; false when it could not be created.
bool saveSnapshotFile(const std::string& path);

// ---- boards ----
void startBoards();
void stopBoards();

// One board slot as the option-card dialog shows it.
struct BoardListing {
    bool present = false;
    std::string libraryName, boardName, comment, portAddress, copyright, url, mail;
    uint32_t serviceFlags = 0;
};
// The 16 slots of the board table.
std::vector<BoardListing> boardListings();
// Calls the board's own settings dialog (InfomationDialog).
void openBoardSettings(int slot);

}  // namespace vexo
