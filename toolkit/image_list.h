#pragma once
// Image lists of our own pictures, drawn as vector shapes on a 32 x 32 grid so they stay
// sharp at every size (24 px on the toolbars).

#include <QIcon>
#include <functional>
#include <vector>

class QPainter;

namespace dovra {

class ImageList {
 public:
  // Paints one picture into the 32 x 32 square at the origin.
  using Picture = std::function<void(QPainter&)>;
  explicit ImageList(std::vector<Picture> pictures);

  int count() const { return static_cast<int>(pictures_.size()); }
  // Picture `index1Based` (1..count()); throws std::out_of_range otherwise.
  QIcon icon(int index1Based) const;

 private:
  std::vector<Picture> pictures_;
};

// 1 floppy disk, 2 hard disk, 3 CD-ROM, 4 ZIP disk.
const ImageList& ImageDisks();
// 1 End (exit door), 2 Copy, 3 Move, 4 Rename, 5 Delete, 6 View, 7 Edit, 8 Backup files,
// 9 Backup to ZIP, 10 Special backup, 11 Tools.
const ImageList& ImageButtons();
// The folder pictures of the directory list box.
QIcon OpenFolderIcon();
QIcon ClosedFolderIcon();

}  // namespace dovra
