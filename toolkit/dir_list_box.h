#pragma once
// A directory list box: the folders of one path on one drive (the root, then each folder down
// to the current one, indented, with open-folder pictures), then the subfolders of the last
// one (closed-folder pictures), sorted alphabetically with case ignored. Names come from the
// platform.

#include <QPoint>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/file_ops.h"

class QFont;
class QListWidget;

namespace dovra {

class DirListBox : public QWidget {
  Q_OBJECT

 public:
  // What a reading of the current path holds: all its entries, for an owner that lists its
  // files from them (takeListingOfChange), or only its subfolders, which for a folder of
  // many files is much less.
  enum class Reading { kWholeFolder, kSubfoldersOnly };
  explicit DirListBox(QWidget* parent = nullptr, Reading reading = Reading::kWholeFolder);

  // The current path: "C:\" at a root, else "C:\WORK\LETTERS" (no trailing backslash), with
  // the names spelt as on the disk where they exist.
  const std::string& path() const { return path_; }
  // Makes `dosPath` (absolute or relative to the platform's current directories) the current
  // path and re-reads the tree; emits change() when the path differs from the old one.
  // Throws nothing: a path on a missing or not-ready drive, or a folder that cannot be read,
  // shows its path folders without subfolders.
  void setPath(const std::string& dosPath);
  // setPath without change(): puts the tree back where its owner still is, after the owner
  // could not follow it to a new path.
  void setPathSilently(const std::string& dosPath);
  // Re-reads the subfolders of the current path (folders made or removed meanwhile).
  void refresh();

  // The entries shown, 0 = the root.
  int listCount() const { return static_cast<int>(entries_.size()); }
  // The full DOS path of entry `i`; throws std::out_of_range outside 0..listCount()-1.
  const std::string& entryPath(int i) const;
  // How far entry `i` is indented (0 = the root) and whether it is one of the path's own
  // (open) folders rather than a subfolder of the last one.
  int entryLevel(int i) const;
  bool entryIsOpen(int i) const;
  // The entry under `globalPos`; -1 where there is none.
  int entryAt(QPoint globalPos) const;
  // The entry of the current path itself.
  int currentIndex() const { return pathDepth_; }

  void setListFont(const QFont& font);
  // What a screen reader calls the tree (and the list inside it, which takes the focus).
  void setListName(const std::string& name);

  // While change() is being emitted: the entries of the new path (files and folders, as
  // ListFolder of its "*.*" with the folder bit gives them) that the tree read for its
  // subfolders, so the owner need not read the folder again; handed out once. nullopt at any
  // other time, or when that reading failed.
  std::optional<FolderListing> takeListingOfChange();
  // The same reading right after the tree was made (it reads the current directory): for
  // an owner that lists that folder at once. nullopt once anything else was done.
  std::optional<FolderListing> takeFirstListing();

 signals:
  // The path changed (setPath with a different path).
  void change();
  // A single click (or Enter) on entry `listIndex`, or Backspace (the entry of the parent
  // folder); the owner opens it with setPath.
  void clicked(int listIndex);
  // The right mouse button went down over the list; the selection does not move.
  void rightButtonDown(QPoint globalPos);

 private:
  struct Entry {
    std::string path;
    std::string shownName;
    int level = 0;
    bool open = false;
  };
  void Rebuild();
  void ShowEntries();

  QListWidget* list_;
  std::string path_;
  int pathDepth_ = 0;
  std::vector<Entry> entries_;
  Reading reading_;
  // The reading of the last Rebuild; handed on only while change() is emitted.
  std::optional<FolderListing> listing_;
  bool emittingChange_ = false;
  bool untouched_ = true;
};

// The DOS path written as the list box keeps it: absolute, the disk's spelling where the
// folders exist, no trailing backslash except at a root. Throws nothing; a path the platform
// cannot resolve comes back made absolute only (or unchanged when even that fails).
std::string NormalizedDirPath(const std::string& dosPath);

// The subfolder names of `dosDir` that a directory list box shows: no "." or "..", no hidden
// or system folders, sorted alphabetically with case ignored (ties by character code). Empty
// when the folder cannot be read.
std::vector<std::string> VisibleSubfolders(const std::string& dosDir);
// The same from entries of the folder already read.
std::vector<std::string> VisibleSubfolders(const std::vector<DirEntry>& folderEntries);

}  // namespace dovra
