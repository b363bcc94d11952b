#pragma once
// A drive bar: one picture button per drive of the drive table, each holding its drive, so
// a click names the drive without reading a caption back. The main window and the directory
// selector each show one.

#include <vector>

#include "toolkit/picture_toolbar.h"

namespace dovra {

class DriveBar : public PictureToolbar {
 public:
  // The drive pictures shrink from the largest to the smallest size as drives are added;
  // past the smallest, the bar scrolls rather than grow.
  static constexpr int kLargestPicture = 16;
  static constexpr int kSmallestPicture = 12;

  // `buttons` hidden buttons of one group (pressing one releases the others), none holding
  // a drive until Build.
  DriveBar(int buttons, QWidget* parent);

  // One button per drive of DriveLetters that gets a picture (DriveBarButtons), from the
  // left, its caption the letter; more buttons where there are more drives, those beyond
  // the last drive hidden and holding none. The pictures are fitted to the bar's width.
  void Build();
  // The drive letter button `index` holds; 0 for a button without a drive.
  char DriveOf(int index) const;
  // The drive of the shown button under `globalPos`; 0 where there is none.
  char DriveAt(QPoint globalPos) const;
  // Presses the button of drive `letter` (either case) and releases every other one.
  void Press(char letter);

 private:
  std::vector<char> drives_;  // the letter of each button, index - 1
};

}  // namespace dovra
