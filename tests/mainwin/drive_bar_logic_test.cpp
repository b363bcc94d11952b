/*
 * Checks the drive bar's buttons and the captions for paths and volume labels, all as plain values
 * without a window. The button tests pass drive letters and a function giving each letter's type,
 * and compare the specs that come back in order. The caption tests compare whole strings, blanks
 * included.
 */
#include "mainwin/drive_bar_logic.h"

#include <map>

#include <gtest/gtest.h>

namespace dovra {
namespace {

// The lambda holds its own copy of the map, so it outlives the argument. A letter not in the map
// gets type 1.
std::function<int(char)> Types(std::map<char, int> types) {
  return [types](char letter) {
    auto it = types.find(letter);
    return it == types.end() ? 1 : it->second;
  };
}

TEST(DriveBarButtons, FloppyFixedCdRomAndZipGetButtonsNetworkNone) {
  // A and E are both type 2, so the letter decides: A becomes a floppy button, E a ZIP button.
  const auto buttons = DriveBarButtons("ACDEF", Types({{'A', 2}, {'C', 3}, {'D', 5}, {'E', 2}, {'F', 4}}));
  const std::vector<DriveButtonSpec> expected = {
      {'A', 1, "Disk A"}, {'C', 2, "Disk C"}, {'D', 3, "Disk D"}, {'E', 4, "ZIP Disk E"}};
  EXPECT_EQ(buttons, expected);
}

TEST(DriveBarButtons, RemovableBIsAFloppyAndRamDiskGetsNoButton) {
  const auto buttons = DriveBarButtons("BCG", Types({{'B', 2}, {'C', 3}, {'G', 6}}));
  const std::vector<DriveButtonSpec> expected = {{'B', 1, "Disk B"}, {'C', 2, "Disk C"}};
  EXPECT_EQ(buttons, expected);
}

TEST(DriveBarButtons, MoreDrivesThanTheBarHoldsAreAllGiven) {
  const std::string letters = "CDEFGHIJKL";
  const auto buttons = DriveBarButtons(letters, [](char) { return 3; });
  ASSERT_EQ(buttons.size(), letters.size());
  EXPECT_EQ(buttons.back(), (DriveButtonSpec{'L', 2, "Disk L"}));
}

TEST(PathCaption, TwoBlanksUpperCasePathOneBackslashAndPattern) {
  struct Case {
    const char* name;
    const char* treePath;
    const char* pattern;
    const char* caption;
  } cases[] = {
      {"root has one backslash", "C:\\", "*.*", "  C:\\*.*"},
      {"directory", "C:\\WORK", "*.*", "  C:\\WORK\\*.*"},
      {"lower case made upper", "c:\\work\\letters", "*.txt;*.doc", "  C:\\WORK\\LETTERS\\*.txt;*.doc"},
      {"every letter made upper", "C:\\M\xc3\xbcll\\\xc3\xa9t\xc3\xa9", "*.*", "  C:\\M\xc3\x9cLL\\\xc3\x89T\xc3\x89\\*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PathCaption(c.treePath, c.pattern), c.caption);
  }
  // Without a pattern the caption still ends in exactly one backslash, whether or not the path
  // brought its own.
  EXPECT_EQ(DirectoryCaption("C:\\"), "  C:\\");
  EXPECT_EQ(DirectoryCaption("c:\\work"), "  C:\\WORK\\");
}

TEST(VolumeCaption, LabelInBrackets) {
  EXPECT_EQ(VolumeCaption("BACKUP"), " [ BACKUP ] ");
  EXPECT_EQ(VolumeCaption(""), " [  ] ");
}

}  // namespace
}  // namespace dovra
