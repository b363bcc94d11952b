// frmBac: the net bytes following the selection, the All toggle across runs, Ok with too
// little room and Retry, Ok with every entry left out, and the no-list mode.

#include "backup/frm_bac.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/frm_bac_layout.h"
#include "core/platform/file_ops.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/ink.h"
#include "tests/support/scratch_mounts.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::BackupFixture;
using testing::EntriesOf;
using testing::FileSet;
using testing::kStamp;

// Drives frmBac as a user would while a backup of three files runs. Each test first lays out the
// files and opens the main form, then hands ExpectBac a lambda, and last calls BackUpThree, which
// brings the dialog up and runs that lambda on it. The order matters: the lambda has to be waiting
// before the backup starts, and checks on drive A belong after the backup has returned. Two plain
// tests in the middle feed the heading row's layout functions with numbers and need no dialog.
class FrmBacTest : public BackupFixture {
 protected:
  // C:\WORK holds ONE (100 bytes), TWO (2 000) and THREE (30 000, replacing 10 000 on A).
  void ThreeFiles() {
    // The net count of an entry is its new size less the size of the file it replaces: 100 + 2 000
    // + (30 000 - 10 000) = 22 100. The old THREE on A is ten seconds older than the new one, so
    // it is due for replacement.
    t.file("C:\\WORK\\ONE.TXT", std::string(100, '1'), kStamp);
    t.file("C:\\WORK\\TWO.TXT", std::string(2000, '2'), kStamp);
    t.file("C:\\WORK\\THREE.TXT", std::string(30000, '3'), kStamp);
    t.file("A:\\THREE.TXT", std::string(10000, 'o'), kStamp - 10);
  }
  // Returns after the dialog has been answered, so callers can look at drive A on the next line.
  void BackUpThree(const BackupCall& call = {}) {
    const Selection files = FileSet("C:\\WORK", {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
    BackupFiles(*form, files, "A:\\", call);
  }
  // A call in the no-list mode, as the settings may say.
  static BackupCall NoList() {
    BackupCall call;
    call.options.noFileList = true;
    return call;
  }
};

// The figure shown is the total less the net counts of the selected rows, since selected means
// left out. TotalBytes stays at the whole 22 100 whatever is selected.
TEST_F(FrmBacTest, SelectingLowersTheBytesByExactlyTheEntriesCounts) {
  ThreeFiles();
  Open();
  ExpectBac([](frmBac& bac) {
    EXPECT_EQ(bac.lblBytes->text(), "22 100 bytes");
    // With ONE and THREE selected the figure is 22 100 - 100 - 20 000 = 2 000. The step with no
    // selection follows the one with all three, which shows that the figure is worked out afresh
    // and not lowered from the one before.
    struct Step {
      std::vector<int> selected;
      const char* shown;
    } const steps[] = {
        {{0}, "22 000 bytes"}, {{0, 2}, "2 000 bytes"}, {{0, 1, 2}, "0 bytes"}, {{}, "22 100 bytes"}, {{1}, "20 100 bytes"}};
    for (const Step& s : steps) {
      SCOPED_TRACE(s.shown);
      bac.ListBac->setAllSelected(false);
      for (const int i : s.selected) bac.ListBac->setSelected(i, true);
      // The handler is called once after all marks of the step are set, so the label is checked
      // against the whole selection.
      bac.ListBac_Click();
      EXPECT_EQ(bac.lblBytes->text(), s.shown);
      bac.repaint();
      EXPECT_EQ(bac.lblBytes->text(), s.shown) << "a repaint changes nothing";
      EXPECT_EQ(bac.TotalBytes, 22100);
    }
    bac.cmdCancel_Click();
  });
  BackUpThree();
}

// All works from the flag AllMarked and not from the rows: each press flips the flag and then
// marks or clears every row to match.
TEST_F(FrmBacTest, AllTogglesAndKeepsItsStateIntoTheNextRun) {
  ThreeFiles();
  Open();
  ExpectBac([](frmBac& bac) {
    EXPECT_FALSE(bac.AllMarked);
    bac.cmdAll_Click();
    EXPECT_EQ(bac.ListBac->selCount(), 3);
    EXPECT_EQ(bac.lblBytes->text(), "0 bytes");
    bac.cmdAll_Click();
    EXPECT_EQ(bac.ListBac->selCount(), 0);
    EXPECT_EQ(bac.lblBytes->text(), "22 100 bytes");
    // The third press leaves AllMarked true, which is the state the second run has to find.
    bac.cmdAll_Click();
    EXPECT_EQ(bac.ListBac->selCount(), 3);
    bac.cmdCancel_Click();
  });
  BackUpThree();
  ExpectBac([](frmBac& bac) {
    EXPECT_TRUE(bac.AllMarked) << "the dialog is only hidden between runs";
    EXPECT_EQ(bac.ListBac->selCount(), 0) << "a new set starts unselected";
    // The flag goes from true to false here, so the press clears rows that are already clear and
    // the figure stays at the full 22 100.
    bac.cmdAll_Click();
    EXPECT_EQ(bac.ListBac->selCount(), 0) << "the first All of this run clears marks already clear";
    EXPECT_EQ(bac.lblBytes->text(), "22 100 bytes");
    bac.cmdCancel_Click();
  });
  BackUpThree();
}

// With every row marked there is nothing left to copy. Ok must then hide the dialog without a
// message and leave the old THREE on A untouched.
TEST_F(FrmBacTest, OkWithEveryEntryLeftOutCopiesNothingAndSaysNothing) {
  ThreeFiles();
  Open();
  ExpectBac([](frmBac& bac) {
    bac.show();
    bac.cmdAll_Click();
    bac.cmdOk_Click();
    EXPECT_FALSE(bac.isVisible());
    // Ok takes the marked entries out of the list, so an empty list is what three marked rows
    // leave.
    EXPECT_EQ(bac.ListBac->listCount(), 0);
  });
  BackUpThree();
  EXPECT_FALSE(t.exists("A:\\ONE.TXT"));
  EXPECT_EQ(t.read("A:\\THREE.TXT"), std::string(10000, 'o'));
  EXPECT_THAT(t.ui().boxes(), IsEmpty());
}

// Both ways out must act like Cancel. The dialog is shown first, as the check that it is hidden
// would otherwise prove nothing.
TEST_F(FrmBacTest, EscapeAndTheCloseBoxCancel) {
  ThreeFiles();
  Open();
  for (const bool byEscape : {true, false}) {
    SCOPED_TRACE(byEscape ? "Escape" : "close box");
    ExpectBac([byEscape](frmBac& bac) {
      bac.show();
      if (byEscape) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and its effect can be checked right after.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&bac, &press);
      } else {
        bac.close();
      }
      EXPECT_FALSE(bac.isVisible());
    });
    BackUpThree();
  }
  EXPECT_FALSE(t.exists("A:\\ONE.TXT"));
}

// Drive A is a tmpfs of 64 KiB: the three files (22 100 net bytes, but 30 000 for THREE's
// new copy beside the old one) do not all fit once most of it is taken.
class SmallFloppy : public FrmBacTest {
 protected:
  // The mount must come before any file is put on A, because it hides what the folder held before.
  // A skip in SetUp also keeps the test body from running where mounting is not possible.
  void SetUp() override {
    if (!mount_.MountTmpfs(t.host("A:\\"), "size=64k")) GTEST_SKIP() << mount_.reason();
  }
  // Asks the drive anew on each call, so the answer follows the files written so far.
  int64_t FreeBytes() { return static_cast<int64_t>(QueryDiskSpace("A:\\").value().freeBytes); }
  // Takes all but `left` bytes of drive A.
  void LeaveFree(int64_t left) { t.file("A:\\FILLER.BIN", std::string(static_cast<size_t>(FreeBytes() - left), 'f')); }
  // Reads the free space when it is called. Call it only when drive A is already in the state in
  // which the dialog will check it, or the expected text will carry another figure.
  std::string NoRoom(int64_t need) {
    return "Not enough space on target disk!\rPlease deselect some more files!\r\rTargetdisk:  " +
           GroupDigits(FreeBytes()) + " bytes \rYou need   :  " + GroupDigits(need) + " bytes ";
  }
  // A member of the derived class is destroyed before those of the base, so the mount is given up
  // while the fixture's drives still exist.
  testing::ScratchMount mount_;
};

// Retry drops the selected entries for good, clears the selection and makes the remaining sum the
// new TotalBytes. The next Ok is then measured against that sum.
TEST_F(SmallFloppy, RetryKeepsOnlyTheUnselectedFilesAndChecksTheNewFigure) {
  ThreeFiles();
  // Must follow ThreeFiles, since the old THREE on A takes room as well. The 20 480 bytes left are
  // too few for 22 000 but enough for TWO alone.
  LeaveFree(20 * 1024);
  Open();
  ExpectBac([&](frmBac& bac) {
    bac.show();
    bac.ListBac->setSelected(0, true);
    bac.ListBac_Click();
    t.ui().ExpectMsgBox(NoRoom(22000), mb::kRetryCancel | mb::kInformation, "", mb::kRetry);
    bac.cmdOk_Click();
    EXPECT_TRUE(bac.isVisible());
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("TWO.TXT", "THREE.TXT"));
    // Names and net counts have to shrink together, or later selections would subtract the count
    // of another file.
    EXPECT_THAT(testing::NetBytesOf(bac), ElementsAre(2000, 20000));
    EXPECT_EQ(bac.ListBac->selCount(), 0);
    EXPECT_EQ(bac.lblBytes->text(), "22 000 bytes");
    EXPECT_EQ(bac.TotalBytes, 22000);
    // Row 1 is THREE now, because ONE has left the list and the others moved up. That leaves 22
    // 000 - 20 000 = 2 000 bytes, which fit, so no further message is expected.
    bac.ListBac->setSelected(1, true);
    bac.ListBac_Click();
    bac.cmdOk_Click();
    EXPECT_FALSE(bac.isVisible());
  });
  BackUpThree();
  EXPECT_FALSE(t.exists("A:\\ONE.TXT"));
  EXPECT_EQ(t.read("A:\\TWO.TXT"), std::string(2000, '2'));
  EXPECT_EQ(t.read("A:\\THREE.TXT"), std::string(10000, 'o'));
}

TEST_F(SmallFloppy, CancelOnTheNoRoomMessageHidesTheDialog) {
  ThreeFiles();
  // 8 192 bytes are free against 22 100 needed, so the first Ok already fails.
  LeaveFree(8 * 1024);
  Open();
  ExpectBac([&](frmBac& bac) {
    bac.show();
    t.ui().ExpectMsgBox(NoRoom(22100), mb::kRetryCancel | mb::kInformation, "", mb::kCancel);
    bac.cmdOk_Click();
    EXPECT_FALSE(bac.isVisible());
  });
  BackUpThree();
  EXPECT_FALSE(t.exists("A:\\ONE.TXT"));
}

TEST_F(SmallFloppy, NoListModeRunsOkWhenShownAndAgainAfterRetry) {
  ThreeFiles();
  LeaveFree(8 * 1024);
  Open();
  ExpectBac([&](frmBac& bac) {
    // Nobody can press Ok in this mode: Retry checks again at once, Cancel ends.
    t.ui().ExpectMsgBox(NoRoom(22100), mb::kRetryCancel | mb::kInformation, "", mb::kRetry);
    t.ui().ExpectMsgBox(NoRoom(22100), mb::kRetryCancel | mb::kInformation, "", mb::kCancel);
    bac.show();
    // Both messages are answered inside this call: Retry leads straight to a second check with the
    // same figures, and Cancel hides the dialog.
    bac.Form_Shown();
    EXPECT_FALSE(bac.isVisible());
    EXPECT_EQ(bac.TotalBytes, 22100) << "the checks change no figure";
  });
  BackUpThree(NoList());
  EXPECT_FALSE(t.exists("A:\\ONE.TXT"));
}

TEST_F(FrmBacTest, NoListModeShowsOnlyTheProgressAndClosesByItself) {
  ThreeFiles();
  Open();
  // Declared outside the lambda because the captions are compared after the backup has returned.
  std::vector<std::string> captions;
  ExpectBac([&](frmBac& bac) {
    bac.show();
    // The hook has to be in place before Form_Shown, which does the copying. It runs whenever the
    // copy yields, and the comparison below wants exactly one yield for each file, in list order.
    t.ui().OnYield([&] {
      EXPECT_TRUE(bac.frameProCent->isVisible());
      captions.push_back(bac.frameProCent->caption());
    });
    bac.Form_Shown();
    EXPECT_FALSE(bac.isVisible());
    EXPECT_FALSE(bac.frameProCent->isVisible());
  });
  BackUpThree(NoList());
  EXPECT_THAT(captions, ElementsAre("Backing\rONE.TXT", "Backing\rTWO.TXT", "Backing\rTHREE.TXT"));
  EXPECT_EQ(t.read("A:\\THREE.TXT"), std::string(30000, '3'));
}

// --- The heading row ---

TEST(HeadingRow, TheHeadingKeepsItsSizeWhereTheRowHoldsItAndNeverRunsIntoTheFigure) {
  // The heading is given as a function from point size to width, so the layout can be tried
  // without real fonts. The row holds the expected size, heading width and left edge of the
  // figure.
  struct Case {
    const char* name;
    std::function<int(double)> heading;
    int bytesWidth;
    HeadingRow row;
  };
  // A row from 8 to 232, the figure designed at 152, 8 between the two; sizes 7.8 down to 6.
  const HeadingRowRoom room{8, 152, 232, 8, 7.8, 6};
  const auto fixed = [](int width) { return [width](double) { return width; }; };
  // Width grows with the size here: 7.8 points give 156, which with the figure ends at 8 + 156 + 8
  // + 80 = 252, past 232. At 6.8 points it is 136 and the end falls on 232 exactly.
  const auto scaled = [](double points) { return static_cast<int>(points * 20); };
  // The figure starts at 152 unless the heading pushes it right (8 + 150 + 8 = 166) or its own
  // width pulls it left (232 - 100 = 132). The expected sizes go down by half points, so 6.3 is
  // the last one not below 6.
  const Case cases[] = {
      {"short heading: design places", fixed(100), 60, {7.8, 100, 152}},
      {"long heading pushes the figure right", fixed(150), 60, {7.8, 150, 166}},
      {"heading and figure fill the row exactly", fixed(150), 66, {7.8, 150, 166}},
      {"a wide figure moves left, up to the gap", fixed(100), 100, {7.8, 100, 132}},
      {"a figure too wide for the row stops at the gap", fixed(100), 120, {6.3, 100, 116}},
      {"too long for both: the heading is drawn smaller", scaled, 80, {6.8, 136, 152}},
      {"too long at every size: smallest, figure after the gap", fixed(200), 60, {6.3, 200, 216}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadingRow row = LayHeadingRow(c.heading, c.bytesWidth, room);
    EXPECT_DOUBLE_EQ(row.headingPoints, c.row.headingPoints);
    EXPECT_EQ(row.headingWidth, c.row.headingWidth);
    EXPECT_EQ(row.bytesLeft, c.row.bytesLeft);
    // Holds for each row of the table, even where the figure has to run past the right edge: the
    // gap wins over the edge.
    EXPECT_GE(row.bytesLeft, room.headingLeft + row.headingWidth + room.gap) << "the heading runs into the figure";
  }
}

TEST(HeadingRow, TheWidestFigureIsTheLargestTheSelectionCanMake) {
  struct Case {
    const char* name;
    std::vector<int64_t> counts;
    int64_t widest;
  };
  // Leaving entries out can give any partial sum, so the extremes are the sum of the growing
  // counts and that of the shrinking ones. The larger magnitude counts: for -3 000 and 100 that is
  // 3 000.
  const Case cases[] = {{"empty", {}, 0},
                        {"all growing: the whole set", {100, 2000}, 2100},
                        {"growing and shrinking: the growing ones", {100, 2000, -500}, 2100},
                        {"mostly shrinking: the shrinking ones", {-3000, 100}, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackupSet set;
    for (const int64_t n : c.counts) set.entries.push_back({DirEntry{"F"}, n});
    EXPECT_EQ(WidestNeededBytes(set), c.widest);
  }
}

// In this system's faces the heading ran into the figure ("backup5 459 bytes") and the dots
// of an "Ä" in the list were cut off.
TEST_F(FrmBacTest, TheHeadingStandsApartFromTheFigureAndAnAIsDrawnWithItsDots) {
  // The two names differ only in the dots of the first letter, written as UTF-8, so any extra ink
  // in a row comes from them. The large sizes add up to 2 469 134, a figure wide enough to press
  // on the heading.
  t.file("C:\\WORK\\Arger.txt", std::string(1234567, 'a'), kStamp);
  t.file("C:\\WORK\\\xc3\x84rger.txt", std::string(1234567, 'b'), kStamp);
  Open();
  ExpectBac([](frmBac& bac) {
    bac.show();
    // Lets the pending layout and paint events run before anything is measured.
    QApplication::processEvents();
    EXPECT_EQ(bac.lblBytes->text(), "2 469 134 bytes");
    const QRect heading = bac.Label1->geometry();
    const int headingText = bac.Label1->fontMetrics().boundingRect(bac.Label1->text()).width();
    EXPECT_GE(heading.width(), headingText) << "the heading is cut";
    EXPECT_LT(heading.left() + headingText, bac.lblBytes->x()) << "the heading runs into the figure";
    const int figureText = bac.lblBytes->fontMetrics().horizontalAdvance(bac.lblBytes->text());
    // QRect::right() is the last column inside the rectangle, so one is added to get the edge
    // itself.
    EXPECT_LE(bac.lblBytes->x() + figureText, bac.ListBac->geometry().right() + 1) << "the figure runs past the list";

    ASSERT_EQ(bac.ListBac->listCount(), 2);
    // The order of the two rows is not taken for granted; the other row is then 1 - plainRow.
    const int plainRow = bac.ListBac->list(0) == "Arger.txt" ? 0 : 1;
    QListView* view = bac.ListBac->view();
    const int plain = testing::InkIn(*view->viewport(), view->visualRect(view->model()->index(plainRow, 0)));
    const int dotted = testing::InkIn(*view->viewport(), view->visualRect(view->model()->index(1 - plainRow, 0)));
    ASSERT_GT(plain, 0) << "nothing was drawn";
    EXPECT_GT(dotted, plain) << "the dots of the A are cut off";
    bac.cmdCancel_Click();
  });
  const Selection files = FileSet("C:\\WORK", {"Arger.txt", "\xc3\x84rger.txt"});
  BackupFiles(*form, files, "A:\\");
}

}  // namespace
}  // namespace dovra
