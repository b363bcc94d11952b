// The special backup over a main window on a drive table of temporary folders (C: fixed,
// A: the floppy, E: the ZIP drive): its texts, the list from BAC.DIR, the three runs with
// Yes, No, Cancel and selected directories, the label questions, and the buttons held while
// a backup copies.

#include "backup/frm_sp_bac.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "backup/backup_commands.h"
#include "backup/frm_bac.h"
#include "backup/backup_set.h"
#include "backup/frm_init_bac.h"
#include "backup/sp_bac_texts.h"
#include "core/drive_services.h"
#include "core/platform/drive_table.h"
#include "core/text_helpers.h"
#include "dialogs/frm_select_fd.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/option3d.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using testing::TestDrives;
using testing::WriteHostFile;

const int kInsert = mb::kYesNoCancel | mb::kInformation;

// --- The texts ---

TEST(SpBacTextsTest, DateLabel) {
  // Month, day and year in that order, two digits where needed, and a 24-hour time after four
  // blanks.
  EXPECT_EQ(DateLabelText(ClockTime{2026, 12, 20, 15, 4, 5}), "Today is  12-20-2026    15:04:05");
  EXPECT_EQ(DateLabelText(ClockTime{1999, 1, 2, 0, 0, 0}), "Today is  01-02-1999    00:00:00");
  EXPECT_EQ(DateLabelText(ClockTime{2000, 10, 31, 23, 59, 59}), "Today is  10-31-2000    23:59:59");
}

TEST(SpBacTextsTest, Questions) {
  const std::string dir = "C:\\WORK\\LETTERS";
  // The disk's expected name is the last part of the path, here LETTERS.
  EXPECT_EQ(ToFloppyQuestion(dir), "Backing up directory\rC:\\WORK\\LETTERS\r\rPlease insert disk \t       LETTERS");
  EXPECT_EQ(FromFloppyQuestion(dir),
            "Backing up disk \tLETTERS\rto directory\tC:\\WORK\\LETTERS\r\rPlease insert disk \tLETTERS");
  EXPECT_EQ(ToZipQuestion(dir),
            "Backing up directory\rC:\\WORK\\LETTERS\r\rPlease insert ZIP disk containing directory\r\r\tLETTERS");
  // The label is quoted as it stands on the disk, so a difference in case alone can be seen.
  EXPECT_EQ(WrongLabelQuestion("letters", "LETTERS"),
            "The disk label in your drive is letters. This is not correct!\rIt should be LETTERS\rProceed anyway?");
  EXPECT_EQ(ZipButtonCaption("E"), "-->  ZIP  E");
  // Without a ZIP drive the letter is empty and the captions simply end early.
  EXPECT_EQ(ZipButtonCaption(""), "-->  ZIP  ");
  EXPECT_EQ(ZipFrameCaption("E"), "E:");
  EXPECT_EQ(ZipFrameCaption(""), ":");
}

// --- The dialog ---

class SpBacTest : public testing::BackupFixture {
 protected:
  // The floppy bears the name of the last folder in C:\WORK\LETTERS, so runs over that directory
  // pass the label check unless a test changes the disk. The drives are a parameter so that a
  // derived fixture can leave out the ZIP drive.
  explicit SpBacTest(const std::vector<testing::TestDriveSpec>& drives = {{'C', kDriveFixed, std::nullopt},
                                                                         {'A', kDriveRemovable, std::string("LETTERS")},
                                                                         {'E', kDriveRemovable, std::nullopt}})
      : BackupFixture(drives) {
    // The folders must exist before the main window opens at the end of this constructor.
    t.file("C:\\WORK\\LETTERS\\MAY.TXT", "may");
    t.file("C:\\WORK\\LETTERS\\JUNE.TXT", "june");
    t.file("C:\\WORK\\NOTES\\N.TXT", "n");
    t.file("C:\\WORK\\PICS\\P.BMP", "p");
    Open();
  }

  void WriteBacDirFile(const std::string& bytes) { WriteHostFile(t.settingsHost() + "/BAC.DIR", bytes); }
  // The first line says B although the table has no such drive; the tests below still find the
  // dialog working with A:.
  void ListThree() { WriteBacDirFile("B\r\nC:\\WORK\\LETTERS\r\nC:\\WORK\\NOTES\r\nC:\\WORK\\PICS\r\n"); }

  // Finds the dialog among the main form's children, as the command returns nothing. The reference
  // is good until the dialog is cancelled and its deferred deletion has run.
  frmSp_Bac& OpenSpecial() {
    form->RunCommand(Command::BacSpecial);
    auto all = form->findChildren<frmSp_Bac*>();
    EXPECT_EQ(all.size(), 1);
    return *all.front();
  }

  // frmBac comes up with `files` (in any order: the file system's) and the user presses Ok.
  void ExpectBacOk(std::vector<std::string> files) {
    std::sort(files.begin(), files.end());
    // The lambda runs later, during the backup, so it keeps its own copy of the names. Both sides
    // are sorted because the order of the rows is left open.
    ExpectBac([files](frmBac& bac) {
      std::vector<std::string> shown = testing::EntriesOf(bac.ListBac);
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, files);
      bac.cmdOk->click();
    });
  }

  // MAY.TXT, lost on the hard disk, comes back from the floppy of C:\WORK\LETTERS.
  void RestoreLostMay(frmSp_Bac& special) {
    std::remove(t.host("C:\\WORK\\LETTERS\\MAY.TXT").c_str());
    t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
    ExpectBacOk({"MAY.TXT"});
    special.cmdA_2_C->click();
    t.ui().VerifyDone();
    EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\MAY.TXT"), "may");
  }

  // A run to the floppy over `dir` alone: Yes, then Ok in frmBac showing `files`.
  void ToFloppyOnce(frmSp_Bac& special, const std::string& dir, std::vector<std::string> files) {
    t.ui().ExpectMsgBox(ToFloppyQuestion(dir), kInsert, "", mb::kYes);
    ExpectBacOk(std::move(files));
    special.cmdC_to_A->click();
    t.ui().VerifyDone();
  }
};

TEST_F(SpBacTest, OpensModelessWithTheListOfBacDirAndTheDrives) {
  ListThree();
  ASSERT_TRUE(form->CommandEnabled(Command::BacSpecial));
  frmSp_Bac& special = OpenSpecial();
  EXPECT_FALSE(special.isModal());
  EXPECT_TRUE(special.isVisible());
  EXPECT_EQ(special.windowTitle(), "Special back up");
  EXPECT_EQ(testing::EntriesOf(special.List1),
            (std::vector<std::string>{"C:\\WORK\\LETTERS", "C:\\WORK\\NOTES", "C:\\WORK\\PICS"}));
  EXPECT_EQ(special.List1->selCount(), 0);
  EXPECT_EQ(special.Frame1->title(), "A:");
  EXPECT_EQ(special.Frame2->title(), "E:");
  EXPECT_EQ(special.cmdToZip->text(), "-->  ZIP  E");
  EXPECT_TRUE(special.cmdToZip->isEnabled());
  EXPECT_EQ(special.Label1->text(), "Select dirs you don't want to back up!");

  // A second Special back up brings the same dialog forward.
  form->RunCommand(Command::BacSpecial);
  // A second dialog would have its own buttons and could start a run beside the first one.
  EXPECT_EQ(form->findChildren<frmSp_Bac*>().size(), 1);
}

TEST_F(SpBacTest, TheDateLabelFollowsTheClockEverySecond) {
  frmSp_Bac& special = OpenSpecial();
  EXPECT_EQ(special.Timer1->interval(), 1000);
  EXPECT_TRUE(special.Timer1->isActive());
  // The real clock is still in use here, so only the fixed start of the text can be compared.
  EXPECT_TRUE(special.lblDate->text().startsWith("Today is  "));
  ClockTime now{2026, 12, 20, 15, 4, 5};
  // Setting the clock refreshes the label at once. The lambda reads the local variable by
  // reference, so changing its second moves the time on.
  special.SetClock([&now] { return now; });
  EXPECT_EQ(special.lblDate->text(), "Today is  12-20-2026    15:04:05");
  now.second = 6;
  // Called directly to spare the test a wait of one second.
  special.Timer1_Timer();
  EXPECT_EQ(special.lblDate->text(), "Today is  12-20-2026    15:04:06");
}

TEST_F(SpBacTest, CancelUnloadsTheDialog) {
  frmSp_Bac& special = OpenSpecial();
  special.cmdCancel->click();
  EXPECT_FALSE(special.isVisible());
  EXPECT_FALSE(special.Timer1->isActive());
  // Deferred deletion normally waits for the event loop, which does not run here, so the pending
  // event is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form->findChildren<frmSp_Bac*>().empty());
}

// One run with all three answers: Yes copies the directory, No goes on to the next one, Cancel
// ends the run. The buttons must work again afterwards.
TEST_F(SpBacTest, ToFloppyWithYesNoAndCancel) {
  ListThree();
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  ExpectBacOk({"MAY.TXT", "JUNE.TXT"});
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\NOTES"), kInsert, "", mb::kNo);
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\PICS"), kInsert, "", mb::kCancel);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("A:\\MAY.TXT"), "may");
  EXPECT_EQ(t.read("A:\\JUNE.TXT"), "june");
  EXPECT_FALSE(t.exists("A:\\N.TXT"));
  EXPECT_FALSE(t.exists("A:\\P.BMP"));
  EXPECT_TRUE(t.leftoverTemporaries("A:\\").empty());
  EXPECT_TRUE(special.cmdC_to_A->isEnabled());
}

// The first of three directories is refused with Cancel, and no question about the other two may
// follow.
TEST_F(SpBacTest, CancelEndsTheRunAtOnce) {
  ListThree();
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kCancel);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("A:\\MAY.TXT"));
}

// A selected row means "not this one", as in frmBac, so only NOTES is asked about.
TEST_F(SpBacTest, SelectedDirectoriesAreLeftOutWithoutAQuestion) {
  ListThree();
  frmSp_Bac& special = OpenSpecial();
  special.List1->setSelected(0, true);
  special.List1->setSelected(2, true);
  // The disk is now called NOTES like the directory that remains, so no question about the label
  // comes up.
  t.swapDisk('A', "NOTES");
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\NOTES"), kInsert, "", mb::kYes);
  ExpectBacOk({"N.TXT"});
  special.cmdC_to_A->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("A:\\N.TXT"), "n");

  // Everything selected: no run asks anything.
  special.List1->setAllSelected(true);
  special.cmdC_to_A->click();
  special.cmdA_2_C->click();
  special.cmdToZip->click();
  t.ui().VerifyDone();
  // The one message is that of the first run; the three runs after it added none.
  EXPECT_EQ(t.ui().boxes().size(), 1u);
}

TEST_F(SpBacTest, AnEmptyListRunsNothing) {
  // An empty file and one with only the disk letter both give an empty list.
  for (const std::string bytes : {"", "A\r\n"}) {
    WriteBacDirFile(bytes);
    frmSp_Bac& special = OpenSpecial();
    EXPECT_EQ(special.List1->listCount(), 0);
    special.cmdC_to_A->click();
    special.cmdA_2_C->click();
    special.cmdToZip->click();
    special.cmdCancel->click();
    // The cancelled dialog has to be gone before the next round, or OpenSpecial would find two of
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(t.ui().boxes().empty());
}

// Yes with no disk in the drive repeats the same question instead of failing. That goes on until
// the answer changes; No then leaves LETTERS and moves to NOTES.
TEST_F(SpBacTest, ADiskThatIsNotInIsAskedForAgain) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\nC:\\WORK\\NOTES\r\n");
  frmSp_Bac& special = OpenSpecial();
  t.ejectDisk('A');
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kNo);
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\NOTES"), kInsert, "", mb::kNo);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();
}

TEST_F(SpBacTest, StopInTheFileListGoesOnWithTheNextDirectory) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\nC:\\WORK\\NOTES\r\n");
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  // Stop in frmBac ends the copy of this directory only, so the question for NOTES still comes.
  ExpectBac([](frmBac& bac) { bac.cmdStop->click(); });
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\NOTES"), kInsert, "", mb::kNo);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("A:\\MAY.TXT"));
}

// The floppy for C:\WORK\LETTERS labelled "letters": the way to the floppy takes it (case
// ignored), the way back asks (case counts).
TEST_F(SpBacTest, ASmallLetterLabelIsAskedAboutOnlyOnTheWayBack) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  t.swapDisk('A', "letters");
  frmSp_Bac& special = OpenSpecial();
  // Fills the floppy for the way back. No question about the label is expected on this way, though
  // "letters" and LETTERS differ in case.
  ToFloppyOnce(special, "C:\\WORK\\LETTERS", {"MAY.TXT", "JUNE.TXT"});
  ASSERT_EQ(t.read("A:\\MAY.TXT"), "may");

  // The answers that restore nothing come first. Yes is last because it brings MAY.TXT back.
  struct Case {
    const char* name;
    int answer;
    bool restored;
  };
  for (const Case& c : {Case{"No skips", mb::kNo, false}, Case{"Cancel ends", mb::kCancel, false},
                        Case{"Yes goes on", mb::kYes, true}}) {
    SCOPED_TRACE(c.name);
    std::remove(t.host("C:\\WORK\\LETTERS\\MAY.TXT").c_str());
    t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
    t.ui().ExpectMsgBox(WrongLabelQuestion("letters", "LETTERS"), mb::kYesNoCancel | mb::kQuestion, "", c.answer);
    // The file list comes up only after Yes; with the other answers an expected list would stay
    // unused and VerifyDone would report it.
    if (c.restored) ExpectBacOk({"MAY.TXT"});
    special.cmdA_2_C->click();
    t.ui().VerifyDone();
    EXPECT_EQ(t.exists("C:\\WORK\\LETTERS\\MAY.TXT"), c.restored);
  }
}

TEST_F(SpBacTest, TheRightLabelRestoresOnlyWhatIsMissingOrOlder) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  // MAY is newer on the floppy (2000000000 against 1500000000) and JULY is missing on the hard
  // disk, so both are offered. JUNE is older on the floppy (1000000000) and must not overwrite the
  // newer one.
  t.file("A:\\MAY.TXT", "may, changed on the floppy", 2000000000);
  t.file("A:\\JUNE.TXT", "old june", 1000000000);
  t.file("A:\\JULY.TXT", "july");
  t.file("C:\\WORK\\LETTERS\\JUNE.TXT", "june", 1500000000);
  t.file("C:\\WORK\\LETTERS\\MAY.TXT", "may", 1500000000);
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  ExpectBacOk({"JULY.TXT", "MAY.TXT"});
  special.cmdA_2_C->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\MAY.TXT"), "may, changed on the floppy");
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\JULY.TXT"), "july");
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\JUNE.TXT"), "june");
}

// On a FAT floppy of 1.44 MB, which keeps times to two seconds: backing up twice copies nothing the
// second time, and a file lost on the hard disk comes back from the floppy.
TEST_F(SpBacTest, FloppyRoundTripOnAFatDisk) {
  testing::ScratchMount fat;
  // Mounted before anything is written to A. Where the system cannot mount a FAT image the test is
  // skipped and gives the reason.
  if (!fat.MountAnyFat(t.root() + "/fat.img", t.host("A:\\"), 1440)) GTEST_SKIP() << fat.reason();
  // FAT cannot store an odd second, so the copy's time is off by one from the source. The
  // comparison has to allow for that, or the second run would copy MAY.TXT again.
  t.file("C:\\WORK\\LETTERS\\MAY.TXT", "may", testing::kStamp + 1);  // an odd second
  t.file("C:\\WORK\\LETTERS\\JUNE.TXT", "june", testing::kStamp);
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  frmSp_Bac& special = OpenSpecial();

  ToFloppyOnce(special, "C:\\WORK\\LETTERS", {"MAY.TXT", "JUNE.TXT"});
  ASSERT_EQ(t.read("A:\\MAY.TXT"), "may");

  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  // With nothing to copy, the run tells the user so and frmBac does not come up.
  t.ui().ExpectMsgBox(NoFilesText("C:\\WORK\\LETTERS\\", "A:\\"), mb::kOkOnly, "", mb::kOk);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();

  RestoreLostMay(special);
  EXPECT_TRUE(t.leftoverTemporaries("A:\\").empty());
}

// A floppy labelled LETTERS on a FAT image that fusefat serves, in a drive A the drive map
// declares "mounted": its label read empty, so the way out asked "DiskLabel not correct!"
// and the way back "Proceed anyway?", and the label's entry came back as an empty file.
TEST_F(SpBacTest, FloppyRoundTripOnALabelledFuseFatFloppyOfAMountedDrive) {
  testing::ScratchMount fat;
  if (!fat.MountFuseFat(t.root() + "/floppy.img", t.host("A:\\"), 1440, "LETTERS")) GTEST_SKIP() << fat.reason();
  // Works on a copy of the drive's entry, which takes effect only with the put below. Without a
  // label in the map, the name must be read from the disk itself.
  Drive a = *t.platform().drives().find('A');
  a.mapLabel.reset();
  a.mustBeMounted = true;
  t.platform().drives().put(a);
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  frmSp_Bac& special = OpenSpecial();

  // No question about the label is expected here or on the way back, so both runs must have read
  // LETTERS from the disk.
  ToFloppyOnce(special, "C:\\WORK\\LETTERS", {"MAY.TXT", "JUNE.TXT"});
  ASSERT_EQ(t.read("A:\\MAY.TXT"), "may");

  RestoreLostMay(special);
  EXPECT_FALSE(t.exists("C:\\WORK\\LETTERS\\LETTERS")) << "the label's entry came along as a file";
  // Makes C: current, so that the label is read from a drive that is not the current one.
  t.platform().ChDrive('C');
  EXPECT_EQ(GetVolumeLabel("A:\\"), "LETTERS");
}

// The way back ended with A: current while the tree showed C:\WORK, and the next Paint
// pressed A. Each run leaves the tree's drive current, with its button; only the source's
// directory on its own drive follows the backup.
TEST_F(SpBacTest, AfterEachFloppyRunTheTreesDriveIsCurrentAndItsButtonPressed) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  t.file("A:\\JULY.TXT", "july");
  form->show();
  frmSp_Bac& special = OpenSpecial();
  const std::string dir = "C:\\WORK\\LETTERS";
  struct Case {
    const char* name;
    std::string question;
    QPushButton* button;
    std::vector<std::string> files;
    const char* currentOfC;
  };
  // The order counts. Floppy to hard leaves C's current directory at C:\WORK, as its source is on
  // A; hard to floppy then moves it to C:\WORK\LETTERS. The other way round, the first figure
  // could not hold.
  const Case cases[] = {
      {"floppy to hard", FromFloppyQuestion(dir), special.cmdA_2_C, {"JULY.TXT"}, "C:\\WORK"},
      {"hard to floppy", ToFloppyQuestion(dir), special.cmdC_to_A, {"MAY.TXT", "JUNE.TXT"}, "C:\\WORK\\LETTERS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.ui().ExpectMsgBox(c.question, kInsert, "", mb::kYes);
    ExpectBacOk(c.files);
    c.button->click();
    t.ui().VerifyDone();
    EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
    EXPECT_EQ(t.platform().CurrentDrive(), 'C');
    EXPECT_EQ(t.platform().CurDir('C'), c.currentOfC) << "the source of a backup is its drive's current directory";
    // Painting sets the pressed button from the current drive, so it is called before the toolbar
    // is looked at.
    form->Form_Paint();
    // The toolbar counts its buttons from 1, and hidden ones are passed over. Exactly the button
    // named C may be down.
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (!probe().Toolbar1->buttonVisible(i)) continue;
      EXPECT_EQ(probe().Toolbar1->pressed(i), probe().Toolbar1->caption(i) == "C") << probe().Toolbar1->caption(i);
    }
  }
}

// Both floppy runs left files whose names no DOS path can carry out of the set without a
// word; now the user is told which, before the set.
TEST_F(SpBacTest, EachFloppyRunTellsWhichFilesItLeavesOut) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  // Written straight to the host, because the platform's paths would take the backslash in the
  // name for a separator.
  testing::WriteHostFile(t.host("C:\\WORK\\LETTERS") + "/back\\slash.txt", "x");
  testing::WriteHostFile(t.host("A:\\") + "/cr\rname.txt", "y");
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  // The notice comes after the disk question and before the file list, so the user knows what is
  // left out while Ok can still be withheld.
  t.ui().ExpectMsgBox(UncarriedFilesText("C:\\WORK\\LETTERS", {"back\\slash.txt"}, "left out of this backup"),
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  ExpectBacOk({"MAY.TXT", "JUNE.TXT"});
  special.cmdC_to_A->click();
  t.ui().VerifyDone();

  std::remove(t.host("C:\\WORK\\LETTERS\\MAY.TXT").c_str());
  t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\WORK\\LETTERS"), kInsert, "", mb::kYes);
  t.ui().ExpectMsgBox(UncarriedFilesText("A:", {"cr\rname.txt"}, "left out of this backup"),
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  ExpectBacOk({"MAY.TXT"});
  special.cmdA_2_C->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\MAY.TXT"), "may");
}

// On the way out a missing source cannot be backed up: the user is told, no disk is asked for, and
// the run goes on with NOTES.
TEST_F(SpBacTest, AMissingDirectoryIsToldOrMadeAndTheRunGoesOn) {
  WriteBacDirFile("A\r\nC:\\GONE\\LETTERS\r\nC:\\WORK\\NOTES\r\n");
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(MissingSourceText("C:\\GONE\\LETTERS"), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK\\NOTES"), kInsert, "", mb::kNo);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();

  // On the way back the lost directory is made again, with the folders above it.
  t.file("A:\\MAY.TXT", "may");
  // On the way back the folder is offered for creation before the disk is asked for. Its last part
  // is LETTERS, so the disk in the drive fits.
  t.ui().ExpectMsgBox(MissingTargetQuestion("C:\\GONE\\LETTERS"), mb::kYesNo | mb::kQuestion, "", mb::kYes);
  t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\GONE\\LETTERS"), kInsert, "", mb::kYes);
  ExpectBacOk({"MAY.TXT"});
  t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\WORK\\NOTES"), kInsert, "", mb::kCancel);
  special.cmdA_2_C->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\GONE\\LETTERS\\MAY.TXT"), "may");
}

// BAC.DIR is typed by a person: a directory written there in another case than the disk's
// is the disk's own on the way to the floppy and back, and one to be made goes below the
// folders that are there.
TEST_F(SpBacTest, ABacDirDirectoryInAnotherCaseIsTheDisksOwn) {
  // The first path exists under other capitals; of the second only C:\WORK exists. The questions
  // quote both paths as they were typed.
  WriteBacDirFile("A\r\nc:\\work\\LETTERS\r\nC:\\Work\\New\\LETTERS\r\n");
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToFloppyQuestion("c:\\work\\LETTERS"), kInsert, "", mb::kYes);
  ExpectBacOk({"MAY.TXT", "JUNE.TXT"});
  t.ui().ExpectMsgBox(MissingSourceText("C:\\Work\\New\\LETTERS"), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  special.cmdC_to_A->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("A:\\MAY.TXT"), "may");

  t.file("A:\\JULY.TXT", "july");
  t.ui().ExpectMsgBox(FromFloppyQuestion("c:\\work\\LETTERS"), kInsert, "", mb::kYes);
  ExpectBacOk({"JULY.TXT"});
  t.ui().ExpectMsgBox(MissingTargetQuestion("C:\\Work\\New\\LETTERS"), mb::kYesNo | mb::kQuestion, "", mb::kYes);
  t.ui().ExpectMsgBox(FromFloppyQuestion("C:\\Work\\New\\LETTERS"), kInsert, "", mb::kYes);
  // The folder has just been made and is empty, so all three files on the floppy are missing there
  // and are offered.
  ExpectBacOk({"JULY.TXT", "JUNE.TXT", "MAY.TXT"});
  special.cmdA_2_C->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\JULY.TXT"), "july");
  EXPECT_EQ(t.read("C:\\WORK\\New\\LETTERS\\JULY.TXT"), "july");
  // Asks the host directly, which tells the two spellings apart; the platform's calls would find
  // WORK under either.
  EXPECT_FALSE(std::filesystem::exists(t.host("C:\\") + "/work")) << "no second folder in the typed case";
  EXPECT_FALSE(std::filesystem::exists(t.host("C:\\") + "/Work"));
}

TEST_F(SpBacTest, ChangeBacDirectoriesShowsTheNewListWithoutSelection) {
  ListThree();
  frmSp_Bac& special = OpenSpecial();
  // Selected so that the check at the end shows the selection being dropped and not passed on to
  // another row.
  special.List1->setSelected(1, true);
  // The dialog opens within the click below, so its part is laid down beforehand. It takes out
  // LETTERS and adds C:\WORK at the end, and the new list must keep that order.
  t.ui().ExpectModal("frmInitBac", [](ModalForm& m) {
    auto& init = dynamic_cast<frmInitBac&>(m);
    EXPECT_TRUE(init.optBacDisk[1]->isChecked());
    init.listBac->setSelected(0, true);
    init.cmdRemoveDir->click();
    init.Dir1->setPath("C:\\WORK");
    init.cmdAddDir->click();
    init.cmdOK->click();
  });
  special.cmdChangeDir->click();
  t.ui().VerifyDone();
  EXPECT_EQ(testing::EntriesOf(special.List1),
            (std::vector<std::string>{"C:\\WORK\\NOTES", "C:\\WORK\\PICS", "C:\\WORK"}));
  EXPECT_EQ(special.List1->selCount(), 0);
  // The disk letter B was not touched and has to survive the rewriting of the file.
  EXPECT_EQ(testing::ReadHostFile(t.settingsHost() + "/BAC.DIR"), "B\r\nC:\\WORK\\NOTES\r\nC:\\WORK\\PICS\r\nC:\\WORK\r\n");
}

// The backup here is the main window's own, not one of the dialog's runs, and it still has to hold
// all three buttons until it is done.
TEST_F(SpBacTest, TheRunsAreHeldWhileABackupCopies) {
  frmSp_Bac& special = OpenSpecial();
  std::vector<bool> seen;
  // Notes true if even one of the three can be pressed, so each entry must be false.
  t.ui().OnYield([&] { seen.push_back(special.cmdC_to_A->isEnabled() || special.cmdA_2_C->isEnabled() || special.cmdToZip->isEnabled()); });
  probe().Dir1->setPath("C:\\WORK\\LETTERS");
  probe().List1->setAllSelected(true);
  ExpectSelectorChoosing("A:\\");
  ExpectBacOk({"MAY.TXT", "JUNE.TXT"});
  form->RunCommand(Command::Bac);
  t.ui().VerifyDone();
  // Without a single yield the loop below would pass without having checked anything.
  ASSERT_FALSE(seen.empty());
  for (const bool enabled : seen) EXPECT_FALSE(enabled);
  EXPECT_TRUE(special.cmdC_to_A->isEnabled());
  EXPECT_TRUE(special.cmdA_2_C->isEnabled());
  EXPECT_TRUE(special.cmdToZip->isEnabled());
}

TEST_F(SpBacTest, TheDialogStaysOpenInTheMiddleOfItsRun) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  frmSp_Bac& special = OpenSpecial();
  bool tried = false;
  t.ui().OnYield([&] {
    // One attempt at the first yield is enough; later yields of the same copy return at once.
    if (tried) return;
    tried = true;
    EXPECT_FALSE(special.cmdCancel->isEnabled());
    EXPECT_FALSE(special.cmdChangeDir->isEnabled());
    // Tried apart from the button, since disabling cmdCancel does not by itself stop the window
    // from being closed.
    special.close();
    special.cmdCancel->click();
  });
  ToFloppyOnce(special, "C:\\WORK\\LETTERS", {"MAY.TXT", "JUNE.TXT"});
  EXPECT_TRUE(tried);
  EXPECT_TRUE(special.isVisible());
  EXPECT_TRUE(special.cmdCancel->isEnabled());
}

// The ZIP run goes through the main window's tree and file list, so both must show their former
// directory afterwards.
TEST_F(SpBacTest, ToZipBacksEachTreeUpAndPutsTheMainWindowBack) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\nC:\\WORK\\NOTES\r\n");
  t.file("C:\\WORK\\LETTERS\\OLD\\APRIL.TXT", "april");
  const std::string treeBefore = probe().Dir1->path();
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToZipQuestion("C:\\WORK\\LETTERS"), kInsert, kToZipTitle, mb::kYes);
  ExpectSelectorChoosing("E:\\");
  // The path below the drive letter is kept on the target. The top folder and its subfolder OLD
  // are each asked about, and each gets a file list of its own.
  for (const char* dir : {"E:\\WORK\\LETTERS", "E:\\WORK\\LETTERS\\OLD"}) {
    t.ui().ExpectMsgBox(std::string(dir) + "\rdoes not exist on target disk!  Do you want me to create \r" + dir,
                        mb::kOkCancel | mb::kQuestion, "", mb::kOk);
  }
  ExpectBacOk({"MAY.TXT", "JUNE.TXT"});
  ExpectBacOk({"APRIL.TXT"});
  t.ui().ExpectMsgBox(ToZipQuestion("C:\\WORK\\NOTES"), kInsert, kToZipTitle, mb::kNo);
  special.cmdToZip->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("E:\\WORK\\LETTERS\\MAY.TXT"), "may");
  EXPECT_EQ(t.read("E:\\WORK\\LETTERS\\OLD\\APRIL.TXT"), "april");
  EXPECT_EQ(probe().Dir1->path(), treeBefore);
  EXPECT_EQ(probe().File1.path(), treeBefore);
}

TEST_F(SpBacTest, AfterTheZipRunTheButtonOfTheTreesDriveIsPressedAgain) {
  WriteBacDirFile("A\r\nC:\\WORK\\NOTES\r\n");
  // The tree starts on A, which is neither the source nor the target of this run, so the drive
  // afterwards can only come from putting the tree back.
  probe().Dir1->setPath("A:\\");
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToZipQuestion("C:\\WORK\\NOTES"), kInsert, kToZipTitle, mb::kYes);
  ExpectSelectorChoosing("E:\\");
  t.ui().ExpectMsgBox("E:\\WORK\\NOTES\rdoes not exist on target disk!  Do you want me to create \rE:\\WORK\\NOTES",
                      mb::kOkCancel | mb::kQuestion, "", mb::kOk);
  ExpectBacOk({"N.TXT"});
  special.cmdToZip->click();
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("E:\\WORK\\NOTES\\N.TXT"), "n");
  EXPECT_EQ(probe().Dir1->path(), "A:\\");
  EXPECT_EQ(t.platform().CurrentDrive(), 'A');
  for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
    if (!probe().Toolbar1->buttonVisible(i)) continue;
    EXPECT_EQ(probe().Toolbar1->pressed(i), probe().Toolbar1->caption(i) == "A") << probe().Toolbar1->caption(i);
  }
}

// Cancel in the target selector gives up LETTERS only, and the run goes on to NOTES. Cancel there
// ends it without putting the tree back; it is still on LETTERS because NOTES was not entered
// before its question.
TEST_F(SpBacTest, ToZipCancelledLeavesTheMainWindowOnTheLastDirectory) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\nC:\\WORK\\NOTES\r\n");
  frmSp_Bac& special = OpenSpecial();
  t.ui().ExpectMsgBox(ToZipQuestion("C:\\WORK\\LETTERS"), kInsert, kToZipTitle, mb::kYes);
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& m) { dynamic_cast<frmSelectFD&>(m).cmdCancel->click(); });
  t.ui().ExpectMsgBox(ToZipQuestion("C:\\WORK\\NOTES"), kInsert, kToZipTitle, mb::kCancel);
  special.cmdToZip->click();
  t.ui().VerifyDone();
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK\\LETTERS");
}

class SpBacWithoutZipTest : public SpBacTest {
 protected:
  // The same drives without E:, so no ZIP drive is found.
  SpBacWithoutZipTest()
      : SpBacTest({{'C', kDriveFixed, std::nullopt}, {'A', kDriveRemovable, std::string("LETTERS")}}) {}
};

TEST_F(SpBacWithoutZipTest, WithoutAZipDriveTheZipRunIsOutOfReach) {
  WriteBacDirFile("A\r\nC:\\WORK\\LETTERS\r\n");
  frmSp_Bac& special = OpenSpecial();
  EXPECT_EQ(special.cmdToZip->text(), "-->  ZIP  ");
  EXPECT_EQ(special.Frame2->title(), ":");
  // Only the ZIP button is disabled; the way to the floppy does not depend on that drive.
  EXPECT_FALSE(special.cmdToZip->isEnabled());
  EXPECT_TRUE(special.cmdC_to_A->isEnabled());
}

}  // namespace
}  // namespace dovra
