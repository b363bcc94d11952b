// The drive bar of the main window and the selector: one button per drive of the table, each
// holding its drive.

#include "mainwin/drive_bar.h"

#include <gtest/gtest.h>

#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

TEST(DriveBarTest, EachButtonHoldsItsDriveWhateverItsCaptionSays) {
  // Five drives go into the table, and the remote drive F is the one that must get no button: A,
  // C, D and E make four.
  TestDrives t({{'A', kDriveRemovable, std::string("BACKUP")},
                {'C', kDriveFixed, std::nullopt},
                {'D', kDriveCdRom, std::nullopt},
                {'E', kDriveRemovable, std::nullopt},
                {'F', kDriveRemote, std::nullopt}});
  // Three buttons to begin with against four drives to show, so Build has to add one.
  DriveBar bar(3, nullptr);
  bar.Build();
  ASSERT_EQ(bar.buttonCount(), 4) << "a button more for the fourth drive";
  const struct {
    char drive;
    int picture;
    const char* tip;
  } expected[] = {{'A', 1, "Disk A"}, {'C', 2, "Disk C"}, {'D', 3, "Disk D"}, {'E', 4, "ZIP Disk E"}};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const auto& e = expected[i - 1];
    EXPECT_EQ(bar.DriveOf(i), e.drive);
    EXPECT_EQ(bar.caption(i), std::string(1, e.drive));
    EXPECT_EQ(bar.image(i), e.picture);
    EXPECT_EQ(bar.tipText(i), e.tip);
    EXPECT_TRUE(bar.buttonVisible(i));
    EXPECT_TRUE(bar.group(i));
  }
  // Buttons count from 1, so 0 and 5 lie just outside the four and must answer 0, the same as a
  // button that holds no drive.
  EXPECT_EQ(bar.DriveOf(0), 0);
  EXPECT_EQ(bar.DriveOf(5), 0);

  bar.setCaption(2, "Z");
  EXPECT_EQ(bar.DriveOf(2), 'C') << "the caption is what the button shows, not what it holds";
  // The lower-case letter still finds the button of C although its caption now reads Z, so the
  // match goes by the drive held.
  bar.Press('c');
  EXPECT_TRUE(bar.pressed(2));
  bar.Press('F');
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(bar.pressed(i)) << "no button for a network drive: none pressed";
}

TEST(DriveBarTest, BuiltAgainTheButtonsBeyondTheDrivesHoldNone) {
  TestDrives t({{'C', kDriveFixed, std::nullopt}});
  // Eight buttons for one drive: 2 to 8 must be hidden and empty.
  DriveBar bar(8, nullptr);
  bar.Build();
  EXPECT_EQ(bar.DriveOf(1), 'C');
  for (int i = 2; i <= 8; ++i) {
    EXPECT_FALSE(bar.buttonVisible(i));
    EXPECT_EQ(bar.DriveOf(i), 0);
    EXPECT_EQ(bar.caption(i), "");
  }
}

}  // namespace
}  // namespace dovra
