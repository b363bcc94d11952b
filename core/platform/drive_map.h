#pragma once
// The drive map file: drives the user declares or overrides.
//
// One drive per line; blank lines are ignored and a word starting with '#' starts a
// comment that runs to the end of the line:
//   <letter>: <type> <host folder> [label=<label>] [mounted]
//   <letter>: none
// <type> is removable, fixed, network, cdrom or ram (or the codes 2 to 6); the letter may
// be written in either case. The host folder is an absolute path. A folder or a label
// holding blanks is written in double quotes; inside quotes a quote is written \" and a
// backslash \\ (other backslashes stand for themselves). "mounted" makes the drive ready
// only while a file system is mounted at the folder (a real floppy or ZIP drive), whose
// own label then counts, so label= and mounted do not go together; without "mounted" the
// drive is a plain folder and label= keeps its volume label (of two, the last counts). "none" removes a discovered
// drive. A later line for the same letter wins. Examples:
//   A: removable /media/floppy mounted
//   E: removable "/home/ann/ZIP disk" label=ZIP100
//   H: none
// A line that cannot be read is skipped and told in `problems`, as in
//   drives.map line 3: unknown drive type "floppy"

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

// The readable lines of a map file text, in order; never fails.
DriveMap ParseDriveMap(const std::string& text);

// Applies the map's lines in order: declares, replaces or removes drives. A declared drive
// whose folder is the root of a block-device drive already in the table keeps that
// device (and its file system), so its label is still read from the disk.
void ApplyDriveMap(DriveTable& table, const DriveMap& map);

// The text of the map file with the label of `letter` set to `label` on the line that
// declares the drive (the last line for that letter), every other character kept. The text
// is unchanged when the map does not declare the drive, removes it or declares it
// "mounted". Control characters of the label are left out: they would break the line.
std::string SetLabelInDriveMapText(const std::string& text, char letter, const std::string& label);

// The file's name inside the settings folder.
inline constexpr const char* kDriveMapFileName = "drives.map";

}  // namespace dovra
