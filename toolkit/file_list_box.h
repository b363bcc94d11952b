#pragma once
// The hidden file list box: the names of the normal, archive and read-only files of one folder
// (no hidden or system files, no folders) that match any of the ';'-joined patterns, sorted
// alphabetically with case ignored. Setting the path or pattern re-reads the folder the next
// time the list is asked for, so a set followed by refresh() reads it once.

#include <optional>
#include <string>
#include <vector>

#include "core/platform/file_ops.h"

namespace dovra {

class FileListBox {
 public:
  // An empty path lists the current directory of the current drive.
  void setPath(const std::string& dosPath);
  const std::string& path() const { return path_; }
  // "*.*" until set. An empty pattern lists nothing.
  void setPattern(const std::string& pattern);
  const std::string& pattern() const { return pattern_; }

  // Re-reads the folder now. Throws DosError 71 when its drive is not ready (the list is then
  // empty); a folder that does not exist lists nothing.
  void refresh();
  // refresh() from a reading of the folder that another reader made just now (ListFolder
  // of its "*.*" with any mask), instead of reading it again.
  void refreshFrom(FolderListing folder);
  // These read the folder first when path or pattern changed since the last reading, and
  // then may throw as refresh() does.
  int listCount();
  // Throws std::out_of_range outside 0..listCount()-1.
  const std::string& list(int i);
  const std::vector<std::string>& names();
  // What the reading said of each name, same index.
  const std::vector<DirEntry>& entries();
  // The files the list would hold but cannot, since a DOS path cannot carry their names (a
  // line feed, a carriage return, a backslash): their names as the disk holds them, in the
  // order of names().
  const std::vector<std::string>& leftOut();
  // The file system the last reading found the folder on; nullopt when the folder was not
  // there or could not be asked.
  const std::optional<HostFileSystem>& fileSystem();

  // True once after each reading: the reader that asks right after it may use entries() as
  // they are, since nothing can have changed on the disk in between. False otherwise (the
  // listing may be old by now).
  bool takeFreshReading();
  // Whether takeFreshReading would say true; changes nothing.
  bool freshReading() const { return fresh_ && !stale_; }

 private:
  void EnsureRead();
  // Whether the list takes a file of this entry: not hidden, system or a folder, and
  // matching the pattern.
  bool Lists(const DirEntry& entry) const;

  std::string path_;
  std::string pattern_ = "*.*";
  std::vector<std::string> names_;
  std::vector<DirEntry> entries_;
  std::vector<std::string> leftOut_;
  std::optional<HostFileSystem> fileSystem_;
  bool stale_ = true;
  bool fresh_ = false;
};

}  // namespace dovra
