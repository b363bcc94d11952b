#pragma once
// BAC.DIR, the list of backup directories of the special backup: line 1 the floppy drive
// of the backup disks ("A" or "B"), then one directory per line, each line ending in CR LF.

#include <string>
#include <vector>

namespace dovra {

struct BacDirList {
  std::string diskLine;                  // line 1 as it stands; empty for a missing or empty file
  std::vector<std::string> directories;  // lines 2 to n, in file order
};

// BAC.DIR in the settings folder. Throws DosError 76 when no drive holds that folder.
std::string BacDirPath();

// The list in `dosPath`; an empty list (no disk line) when there is no such file. Empty
// lines are left out: they name no directory. Throws DosError when the file is there but
// cannot be read.
BacDirList ReadBacDir(const std::string& dosPath);

// Replaces `dosPath` whole with `diskLetter` and the directories: the old file stays as it
// was until the new one is complete, so a full disk never leaves half a list. Throws
// DosError (61 disk full, 70, 75 read-only) with the old file untouched.
void WriteBacDir(const std::string& dosPath, const std::string& diskLetter,
                 const std::vector<std::string>& directories);

// The list editing of the dialog that builds BAC.DIR.
// Appends `dir` unless an entry equals it exactly (case counts); true when it was added.
bool AddBacDirectory(std::vector<std::string>& directories, const std::string& dir);
// Removes the entries at `rows` (any order, out-of-range rows ignored); the others keep
// their order.
void RemoveBacDirectories(std::vector<std::string>& directories, const std::vector<int>& rows);

// The disk letter that a disk line turns on: 'A', 'B', or 0 for any other text.
char BacDiskOfLine(const std::string& diskLine);

}  // namespace dovra
