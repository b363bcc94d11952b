/*
 * Reads, writes and edits the directory list of the special backup. ReadBacDir splits the file
 * into its first line and the directories, and WriteBacDir joins them again in that order. The
 * editing functions change only the caller's vector; nothing reaches the disk until WriteBacDir is
 * called.
 */
#include "backup/bac_dir.h"

#include <algorithm>
#include <set>

#include "core/platform/file_ops.h"
#include "core/platform/text_file.h"
#include "core/walker.h"

namespace dovra {

std::string BacDirPath() { return JoinPath(ProgramFolder(), "BAC.DIR"); }

BacDirList ReadBacDir(const std::string& dosPath) {
  BacDirList list;
  if (!FindFile(dosPath, NameFrom::kListing)) return list;
  TextFileReader reader(dosPath);
  if (!reader.ReadLine(list.diskLine)) return list;
  for (std::string line; reader.ReadLine(line);) {
    if (!line.empty()) list.directories.push_back(line);
  }
  return list;
}

void WriteBacDir(const std::string& dosPath, const std::string& diskLetter,
                 const std::vector<std::string>& directories) {
  std::vector<std::string> lines;
  lines.reserve(directories.size() + 1);
  lines.push_back(diskLetter);
  lines.insert(lines.end(), directories.begin(), directories.end());
  WriteTextLines(dosPath, lines);
}

bool AddBacDirectory(std::vector<std::string>& directories, const std::string& dir) {
  if (std::find(directories.begin(), directories.end(), dir) != directories.end()) return false;
  directories.push_back(dir);
  return true;
}

void RemoveBacDirectories(std::vector<std::string>& directories, const std::vector<int>& rows) {
  // Rows count in the list as it was before the call, and the set makes a row given twice
  // harmless: rows 2, 0, 2 of four entries leave the old entries 1 and 3.
  const std::set<int> gone(rows.begin(), rows.end());
  std::vector<std::string> kept;
  kept.reserve(directories.size());
  for (size_t i = 0; i < directories.size(); ++i) {
    if (!gone.count(static_cast<int>(i))) kept.push_back(std::move(directories[i]));
  }
  directories = std::move(kept);
}

char BacDiskOfLine(const std::string& diskLine) {
  if (diskLine == "A") return 'A';
  if (diskLine == "B") return 'B';
  return 0;
}

}  // namespace dovra
