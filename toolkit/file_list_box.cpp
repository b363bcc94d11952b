/*
 * Lists the plain files of one folder that match a pattern, reading the disk only when needed. The
 * setters just mark the list stale; the getters of list data pass through EnsureRead, which calls
 * refresh, and that hands its reading to refreshFrom to filter and sort. A new reading replaces
 * the contents behind the references the getters return.
 */
#include "toolkit/file_list_box.h"

#include <stdexcept>

#include "core/platform/platform.h"
#include "core/platform/wildcard.h"
#include "core/walker.h"
#include "toolkit/name_order.h"

namespace dovra {

void FileListBox::setPath(const std::string& dosPath) {
  path_ = dosPath;
  stale_ = true;
}

void FileListBox::setPattern(const std::string& pattern) {
  pattern_ = pattern;
  stale_ = true;
}

// Empties the list and clears stale_ before ListFolder runs. If that throws, later getters return
// the empty list instead of throwing again, until a setter marks it stale.
void FileListBox::refresh() {
  names_.clear();
  entries_.clear();
  leftOut_.clear();
  fileSystem_.reset();
  stale_ = false;
  fresh_ = false;
  const std::string folder = path_.empty() ? platform().CurDir() : path_;
  // The pattern is matched here, not handed to the listing, so a pattern holding a folder
  // ("..\*.*") cannot list another folder.
  refreshFrom(ListFolder(JoinPath(folder, "*.*"), kAttrNormal));
}

bool FileListBox::Lists(const DirEntry& entry) const {
  return (entry.attributes & (kAttrDirectory | kAttrHidden | kAttrSystem | kAttrVolume)) == 0 &&
         MatchesPattern(entry.name, pattern_);
}

void FileListBox::refreshFrom(FolderListing folder) {
  std::vector<DirEntry> matching;
  std::vector<std::string> names;
  for (DirEntry& entry : folder.entries) {
    if (!Lists(entry)) continue;
    // The name is copied, not moved, because the entry moves on whole in the next step and must
    // keep its own.
    names.push_back(entry.name);
    matching.push_back(std::move(entry));
  }
  names_.clear();
  entries_.clear();
  names_.reserve(names.size());
  entries_.reserve(names.size());
  // One order serves both vectors, so names_[i] and entries_[i] stay the same file.
  for (const size_t i : CaseIgnoringOrder(names)) {
    names_.push_back(std::move(names[i]));
    entries_.push_back(std::move(matching[i]));
  }
  std::vector<std::string> leftOut;
  for (DirEntry& entry : folder.uncarried) {
    if (Lists(entry)) leftOut.push_back(std::move(entry.name));
  }
  leftOut_.clear();
  for (const size_t i : CaseIgnoringOrder(leftOut)) leftOut_.push_back(std::move(leftOut[i]));
  fileSystem_ = folder.fileSystem;
  stale_ = false;
  fresh_ = true;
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

const std::vector<DirEntry>& FileListBox::entries() {
  EnsureRead();
  return entries_;
}

const std::vector<std::string>& FileListBox::leftOut() {
  EnsureRead();
  return leftOut_;
}

const std::optional<HostFileSystem>& FileListBox::fileSystem() {
  EnsureRead();
  return fileSystem_;
}

bool FileListBox::takeFreshReading() {
  const bool fresh = fresh_;
  fresh_ = false;
  return fresh;
}

}  // namespace dovra
