#pragma once
// Drive letters, the ZIP drive, free space, volume labels and the not-ready questions.

#include <cstdint>
#include <string>

namespace dovra {

// The letters of all usable drives (types 2 to 6), ascending; read once per run.
std::string DriveLetters();
// The first removable drive after B, or empty; stays set once found.
std::string ZipDriveLetter();
// Total and free bytes of the path's drive; 0 and 0 when it cannot be asked.
void GetFreeSpace(const std::string& path, int64_t& totalBytes, int64_t& freeBytes);
std::string GetVolumeLabel(const std::string& path);
// Starts "label <label>" on the path's drive; leaves the current directory as it was.
void SetVolumeLabel(const std::string& path, const std::string& label);
bool DriveReady(const std::string& path, bool showMessages);
bool ProbeDrive(const std::string& dir, bool showMessages);
bool ChangeToDir(const std::string& path);

}  // namespace dovra
