/*
 * Keeps a toolbar's buttons and a parallel vector of drive letters in step. Build fills both from
 * the current drive letters, and DriveOf, DriveAt and Press then read the vector, so before the
 * first Build they find no drive. Buttons count from 1, the vector from 0.
 */
#include "mainwin/drive_bar.h"

#include <QToolButton>

#include "core/drive_services.h"
#include "core/platform/case_fold.h"
#include "core/platform/platform.h"
#include "mainwin/drive_bar_logic.h"
#include "toolkit/image_list.h"

namespace dovra {

DriveBar::DriveBar(int buttons, QWidget* parent) : PictureToolbar(&ImageDisks(), buttons, parent) {
  for (int i = 1; i <= buttonCount(); ++i) {
    setButtonVisible(i, false);
    setGroup(i, true);
  }
  drives_.assign(static_cast<size_t>(buttonCount()), 0);
}

void DriveBar::Build() {
  const std::vector<DriveButtonSpec> drives =
      DriveBarButtons(DriveLetters(), [](char letter) { return platform().drives().typeOf(letter); });
  while (buttonCount() < static_cast<int>(drives.size())) setGroup(addButton(), true);
  // Zeroing every letter first means the buttons hidden below hold no drive from an earlier Build.
  drives_.assign(static_cast<size_t>(buttonCount()), 0);
  for (int i = 1; i <= buttonCount(); ++i) {
    if (i > static_cast<int>(drives.size())) {
      setCaption(i, "");
      setButtonVisible(i, false);
      continue;
    }
    const DriveButtonSpec& drive = drives[static_cast<size_t>(i - 1)];
    setImage(i, drive.picture);
    setCaption(i, std::string(1, drive.letter));
    setTipText(i, drive.tip);
    setButtonAccessibleName(i, std::string("Drive ") + drive.letter);
    setButtonVisible(i, true);
    drives_[static_cast<size_t>(i - 1)] = drive.letter;
  }
  fitToWidth(kSmallestPicture, kLargestPicture);
}

char DriveBar::DriveAt(QPoint globalPos) const {
  for (int i = 1; i <= buttonCount(); ++i) {
    const QToolButton* shown = buttonVisible(i) ? button(i) : nullptr;
    if (shown != nullptr && shown->rect().contains(shown->mapFromGlobal(globalPos))) return DriveOf(i);
  }
  return 0;
}

char DriveBar::DriveOf(int index) const {
  return index >= 1 && index <= static_cast<int>(drives_.size()) ? drives_[static_cast<size_t>(index - 1)] : 0;
}

void DriveBar::Press(char letter) {
  const char upper = UpperAscii(letter);
  for (int i = 1; i <= buttonCount(); ++i) {
    const char drive = DriveOf(i);
    // The test for 0 keeps a button without a drive released even when the letter asked for is 0.
    const bool press = drive != 0 && UpperAscii(drive) == upper;
    if (pressed(i) != press) setPressed(i, press);
  }
}

}  // namespace dovra
