#pragma once
// Drive letters, the ZIP drive, free space, volume labels and the not-ready questions.

#include <cstdint>
#include <string>

#include "core/platform/name_from.h"
#include "core/platform/programs.h"

namespace dovra {

// The letters of all usable drives (types 2 to 6), ascending; read once per run.
std::string DriveLetters();
// The first removable drive after B, or empty; stays set once found.
std::string ZipDriveLetter();
// Total and free bytes of the path's drive; 0 and 0 when it cannot be asked.
void GetFreeSpace(const std::string& path, int64_t& totalBytes, int64_t& freeBytes);
// The label of the path's drive, empty when it has none. Throws DosError 71 for an empty
// drive: callers ask DriveReady first where the drive may be empty.
std::string GetVolumeLabel(const std::string& path);
// Starts "label <label>" hidden, with the path's drive current, and does not wait for it;
// `onExit` runs once the label tool has ended (its exit code and last error line tell
// whether the disk took the label). Nothing is started when the user cancels the not-ready
// question. Leaves the current drive and directory (and the labelled drive's own
// directory) as they were; a folder that has gone meanwhile gives way to its drive's root,
// without a question. Throws DosError only when the command cannot be started, with that
// error.
void SetVolumeLabel(const std::string& path, const std::string& label, ExitHandler onExit = {});
// Whether the root of the path's drive can be reached (ProbeDrive). A failure escaping the
// probe asks "Disk X:\ is not ready!" (Retry probes again); false on Cancel, or at once
// with messages off.
bool DriveReady(const std::string& path, bool showMessages);
// Whether `dir`, its names found as `from` says, is an existing folder on a drive that
// answers. A missing folder, a file, a kTarget name the disk keeps in another spelling or
// an unknown drive give false silently; an empty or failing drive asks "Drive X is not
// ready or corrupt!" until it answers (true) or the user cancels (false); with messages
// off it gives false at once.
bool ProbeDrive(const std::string& dir, bool showMessages, NameFrom from);
// Makes the path the current drive and directory: false when its drive is not ready and
// the user cancelled. Throws DosError 76 for a missing folder, with its drive already
// made current.
bool ChangeToDir(const std::string& path);

}  // namespace dovra
