#pragma once
// The hidden file list box: the names of the normal, archive and read-only files of one folder
// (no hidden or system files, no folders) that match any of the ';'-joined patterns, in the
// order the platform gives them. Setting the path or pattern re-reads the folder the next time
// the list is asked for, so a set followed by refresh() reads it once.

#include <string>
#include <vector>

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
  // These read the folder first when path or pattern changed since the last reading, and
  // then may throw as refresh() does.
  int listCount();
  // Throws std::out_of_range outside 0..listCount()-1.
  const std::string& list(int i);
  const std::vector<std::string>& names();

 private:
  void EnsureRead();

  std::string path_;
  std::string pattern_ = "*.*";
  std::vector<std::string> names_;
  bool stale_ = true;
};

}  // namespace dovra
