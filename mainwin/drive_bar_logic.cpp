#include "mainwin/drive_bar_logic.h"

#include <QString>

#include "core/platform/case_fold.h"
#include "core/text_helpers.h"

namespace dovra {
namespace {

// The drive types a button is made for.
constexpr int kRemovable = 2;
constexpr int kFixed = 3;
constexpr int kCdRom = 5;

// Every letter in upper case, not only A to Z ("C:\\MÜLL").
std::string UpperLetters(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

// The picture of a drive, 0 for a drive that gets no button.
int PictureOf(char letter, int type) {
  switch (type) {
    case kRemovable: return UpperAscii(letter) <= 'B' ? kPictureFloppy : kPictureZip;
    case kFixed: return kPictureFixed;
    case kCdRom: return kPictureCdRom;
    default: return 0;
  }
}

}  // namespace

std::vector<DriveButtonSpec> DriveBarButtons(const std::string& letters, const std::function<int(char)>& typeOf) {
  std::vector<DriveButtonSpec> buttons;
  for (char letter : letters) {
    const int picture = PictureOf(letter, typeOf(letter));
    if (picture == 0) continue;
    const std::string tip = (picture == kPictureZip ? "ZIP Disk " : "Disk ") + std::string(1, letter);
    buttons.push_back({letter, picture, tip});
  }
  return buttons;
}

std::string DirectoryCaption(const std::string& treePath) { return PathCaption(treePath, ""); }

std::string PathCaption(const std::string& treePath, const std::string& pattern) {
  std::string caption = "  " + UpperLetters(treePath) + "\\" + pattern;
  CollapseDouble(caption, "\\");
  return caption;
}

std::string VolumeCaption(const std::string& label) { return " [ " + label + " ] "; }

std::string DriveGoneText(char gone, char shown) {
  return "Drive " + std::string(1, gone) + ": is no longer there.\r" + "Dovra shows drive " + std::string(1, shown) +
         ": instead.";
}

}  // namespace dovra
