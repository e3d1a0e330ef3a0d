// The session's calls into the media, snapshot, sound and board subsystems,
// each in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo {

struct Session;

// ---- sound ----
void soundStartOutput(Session& session);  // open the device and play its output looping
void soundStopPlaying(Session& session);  // stop the output
void soundShutdown(Session& session);     // release the output
void soundTimerTick(Session& session);    // the 10 ms sound feed
void soundClockChanged(Session& session, int kHz);
void soundVolumeChanged(Session& session, int volume);
void soundEchoChanged(Session& session, int level);

// ---- loader ----
// loadFile: true when the file's kind was recognised (the load may still have failed with a message).
bool loadFileAt(Session& session, const std::string& path);
// A cassette recording into the deck at its start, no reset; false after a message.
bool insertTapeRecordingAt(Session& session, const std::string& path);

// ---- drives (0-3) ----
bool driveHoldsImage(Session& session, int drive);
bool driveIsModified(Session& session, int drive);
std::string driveImageFile(Session& session, int drive);
bool insertDiskImage(Session& session, int drive, const std::string& path, bool isD88);
bool writeBackDiskImage(Session& session, int drive);
void ejectDiskImage(Session& session, int drive);

// ---- snapshot ----
// Writes the snapshot file; false when it could not be created.
bool saveSnapshotFile(Session& session, const std::string& path);

// ---- boards ----
void startBoards(Session& session);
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
