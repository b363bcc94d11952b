#pragma once
// What the drive bar, the path panel and the volume panel show.

#include <functional>
#include <string>
#include <vector>

namespace dovra {

// Pictures of the image list ImageDisks.
inline constexpr int kPictureFloppy = 1;
inline constexpr int kPictureFixed = 2;
inline constexpr int kPictureCdRom = 3;
inline constexpr int kPictureZip = 4;

struct DriveButtonSpec {
  char letter = 0;
  int picture = 0;
  std::string tip;
  bool operator==(const DriveButtonSpec&) const = default;
};

// One button per drive, in the order of `letters`: removable A or B (type 2) picture 1
// "Disk A", removable after B picture 4 "ZIP Disk E", fixed (3) picture 2, CD-ROM (5)
// picture 3, "Disk " and the letter; other types get none. `typeOf` gives the drive type of
// a letter's root. All drives are given, also beyond the bar's 8 buttons.
std::vector<DriveButtonSpec> DriveBarButtons(const std::string& letters, const std::function<int(char)>& typeOf);

// Two blanks, the tree's path with every letter in upper case and a backslash, doubled backslashes made
// single: "  C:\WORK\" and for a root "  C:\".
std::string DirectoryCaption(const std::string& treePath);
// DirectoryCaption followed by the pattern: "  C:\*.*".
std::string PathCaption(const std::string& treePath, const std::string& pattern);
// " [ " + label + " ] ".
std::string VolumeCaption(const std::string& label);
// What a window says when the drive on view went with a mount change and it shows `shown`
// instead: "Drive E: is no longer there.\rDovra shows drive C: instead."
std::string DriveGoneText(char gone, char shown);

}  // namespace dovra
