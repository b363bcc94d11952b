#pragma once
// The drive map file: drives the user declares or overrides.
//
// One drive per line; '#' starts a comment, blank lines are ignored:
//   <letter>: <type> <host folder> [label=<label>] [mounted]
// <type> is removable, fixed, network, cdrom or ram (or the codes 2 to 6). A folder or a
// label holding blanks is written in double quotes. "mounted" makes the drive ready only
// while a file system is mounted at the folder (a real floppy or ZIP drive); without it the
// drive is a plain folder and a label= keeps its volume label. Examples:
//   A: removable /media/floppy mounted
//   E: removable "/home/ann/ZIP disk" label=ZIP100
//   H: none          (removes a discovered drive H)

#include <string>
#include <vector>

#include "core/platform/drive_table.h"

namespace dovra {

struct DriveMapLine {
  int lineNumber = 0;
  bool removes = false;  // "none": take the letter out of the table
  Drive drive;
};

struct DriveMap {
  std::vector<DriveMapLine> lines;
  std::vector<std::string> problems;  // one text per line that could not be read
};

DriveMap ParseDriveMap(const std::string& text);

// Applies the map's lines in order: declares, overrides or removes drives.
void ApplyDriveMap(DriveTable& table, const DriveMap& map);

// The text of the map file with the label of `letter` set to `label`; a drive that the map
// does not hold is left as it is.
std::string SetLabelInDriveMapText(const std::string& text, char letter, const std::string& label);

// The file's name inside the settings folder.
inline constexpr const char* kDriveMapFileName = "drives.map";

}  // namespace dovra
