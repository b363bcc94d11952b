#include "toolkit/file_list_box.h"

#include <stdexcept>

#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/wildcard.h"
#include "core/walker.h"

namespace dovra {

void FileListBox::setPath(const std::string& dosPath) {
  path_ = dosPath;
  stale_ = true;
}

void FileListBox::setPattern(const std::string& pattern) {
  pattern_ = pattern;
  stale_ = true;
}

void FileListBox::refresh() {
  names_.clear();
  stale_ = false;
  const std::string folder = path_.empty() ? platform().CurDir() : path_;
  // The pattern is matched here, not handed to the listing, so a pattern holding a folder
  // ("..\*.*") cannot list another folder.
  for (DirEntry& entry : ListMatching(JoinPath(folder, "*.*"), kAttrNormal)) {
    if (entry.attributes & (kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolume)) continue;
    if (MatchesPattern(entry.name, pattern_)) names_.push_back(std::move(entry.name));
  }
}

void FileListBox::EnsureRead() {
  if (stale_) refresh();
}

int FileListBox::listCount() {
  EnsureRead();
  return static_cast<int>(names_.size());
}

const std::string& FileListBox::list(int i) {
  EnsureRead();
  if (i < 0 || i >= static_cast<int>(names_.size())) throw std::out_of_range("FileListBox::list");
  return names_[static_cast<size_t>(i)];
}

const std::vector<std::string>& FileListBox::names() {
  EnsureRead();
  return names_;
}

}  // namespace dovra
