// The backup engine with the main window: BackupFiles and frmBac, BackupFilesDirect with
// the progress panel, the Back up command, the label check and the backup commands held
// while a copy loop runs.

#include "backup/backup_engine.h"

#include <QAction>
#include <filesystem>
#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup_activity.h"
#include "core/platform/file_ops.h"
#include "tests/backup/backup_fixture.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::BackupFixture;
using testing::EntriesOf;
using testing::FileSet;
using testing::kStamp;

// Drives whole backup runs through the main window on temporary drives. A test lays out files,
// calls Open(), queues the dialogs it expects together with their answers, and only then starts
// the run, because the dialogs are answered while it is under way. BackupFiles lists the files
// that need copying in frmBac, whose Ok copies them; BackupFilesDirect copies without that dialog
// and shows a panel of the main window. OnYield lets a test look in, or press a button, between
// files. A stop pressed in either place can be read afterwards from the BackupCall passed in.
class EngineTest : public BackupFixture {
 protected:
  // The sizes, 5 and 6 bytes, are what the byte counts in the tests rest on.
  void TwoFilesInWork() {
    t.file("C:\\WORK\\A.TXT", "alpha", kStamp);
    t.file("C:\\WORK\\B.TXT", "bravo!", kStamp + 2);
  }
};

TEST_F(EngineTest, TheSetGoesToFrmBacWhoseOkCopiesItKeepingTheTimes) {
  TwoFilesInWork();
  // Twelve seconds older than the source's B.TXT, so that file is due for copying, and its 3 bytes
  // count against the 6 of the new one.
  t.file("A:\\B.TXT", "old", kStamp - 10);
  Open();
  ExpectBac([](frmBac& bac) {
    EXPECT_EQ(bac.windowTitle(), "Back up service");
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("A.TXT", "B.TXT"));
    // Net bytes are what the target grows by: A.TXT is new and counts 5, B.TXT replaces 3 bytes by
    // 6 and counts 3, together the 8 shown below.
    EXPECT_THAT(testing::NetBytesOf(bac), ElementsAre(5, 3));
    EXPECT_EQ(bac.lblBytes->text(), "8 bytes");
    EXPECT_EQ(bac.lblSource->text(), "C:\\WORK\\");
    EXPECT_EQ(bac.lblTarget->text(), "A:\\");
    EXPECT_EQ(bac.TotalBytes, 8);
    EXPECT_EQ(bac.NeededBytes, 8);
    // No row is selected, yet Ok copies the whole list.
    EXPECT_EQ(bac.ListBac->selCount(), 0);
    bac.cmdOk_Click();
    EXPECT_FALSE(bac.isVisible());
    EXPECT_EQ(bac.ListBac->listCount(), 0);
  });
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT"});
  // Starting on A gives the check of the current directory at the end its meaning: the run itself
  // has to move to the source.
  t.platform().ChDrive('A');
  BackupFiles(*form, files, "A:\\");
  EXPECT_EQ(t.read("A:\\A.TXT"), "alpha");
  EXPECT_EQ(t.read("A:\\B.TXT"), "bravo!");
  EXPECT_EQ(FileMTime("A:\\B.TXT"), kStamp + 2);
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK") << "the source is current at the end";
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST_F(EngineTest, FinalBackslashesMakeNoDifference) {
  TwoFilesInWork();
  Open();
  struct Case {
    const char* source;
    const char* target;
  } const cases[] = {{"C:\\WORK", "C:\\BAK"}, {"C:\\WORK\\", "C:\\BAK\\"}, {"C:\\WORK", "C:\\BAK\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    t.dir("C:\\BAK");
    ExpectBac([](frmBac& bac) {
      EXPECT_EQ(bac.lblSource->text(), "C:\\WORK\\");
      EXPECT_EQ(bac.lblTarget->text(), "C:\\BAK\\");
      bac.cmdOk_Click();
    });
    const Selection files = FileSet(c.source, {"A.TXT", "B.TXT"});
    BackupFiles(*form, files, c.target);
    EXPECT_EQ(t.read("C:\\BAK\\A.TXT"), "alpha");
    EXPECT_EQ(t.read("C:\\BAK\\B.TXT"), "bravo!");
    // With the copies left in place, the next case would find both files up to date and have
    // nothing to show in frmBac.
    std::filesystem::remove_all(t.host("C:\\BAK"));
  }
}

TEST_F(EngineTest, TheFloppyLabelMustNameTheDirectory) {
  struct Case {
    const char* label;
    bool asked;
    // Counts only where `asked` is true.
    int answer;
    bool copied;
  } const cases[] = {
      {"LETTERS", false, 0, true},
      {"letters", false, 0, true},
      {"LETTERS2", true, mb::kNo, false},
      {"LETTERS2", true, mb::kYes, true},
  };
  t.file("C:\\WORK\\LETTERS\\X.TXT", "x", kStamp);
  Open("C:\\WORK\\LETTERS");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (c.asked ? ", asked" : ""));
    // Each case needs a fresh floppy: X.TXT copied by the case before would otherwise be up to
    // date, and would spoil the check that No copies nothing.
    t.swapDisk('A', std::string(c.label));
    if (c.asked) t.ui().ExpectMsgBox("DiskLabel not correct!\rContinue ?", mb::kYesNo | mb::kQuestion, "", c.answer);
    if (c.copied) ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
    t.platform().ChDrive('A');
    const Selection files = FileSet("C:\\WORK\\LETTERS", {"X.TXT"});
    BackupFiles(*form, files, "A:\\");
    EXPECT_EQ(t.exists("A:\\X.TXT"), c.copied);
    EXPECT_EQ(t.platform().CurDir(), c.copied ? "C:\\WORK\\LETTERS" : "A:\\")
        << "No to the label question leaves the current directory";
  }
}

// Every letter is folded, not ASCII alone: the floppy labelled Müll holds C:\WORK\MÜLL.
TEST_F(EngineTest, TheLabelCheckFoldsEveryLetter) {
  t.file("C:\\WORK\\MÜLL\\X.TXT", "x", kStamp);
  Open("C:\\WORK\\MÜLL");
  // Folding ASCII letters alone would make MüLL of this label, which is not MÜLL, and the label
  // question would come up with no answer queued for it.
  t.swapDisk('A', std::string("Müll"));
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  const Selection files = FileSet("C:\\WORK\\MÜLL", {"X.TXT"});
  BackupFiles(*form, files, "A:\\");
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("A:\\X.TXT"), "x");
}

TEST_F(EngineTest, NoLabelCheckFromAFloppyOrBetweenHardDisks) {
  t.file("A:\\X.TXT", "x", kStamp);
  t.file("C:\\WORK\\LETTERS\\Y.TXT", "y", kStamp);
  t.dir("C:\\BAK");
  Open("C:\\WORK\\LETTERS");
  // Only frmBac is queued for either run, no message box: the label question belongs to copying
  // onto a floppy.
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  const Selection fromFloppy = FileSet("A:\\", {"X.TXT"});
  BackupFiles(*form, fromFloppy, "C:\\WORK\\LETTERS");
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  const Selection toZip = FileSet("C:\\WORK\\LETTERS", {"Y.TXT"});
  BackupFiles(*form, toZip, "E:\\");
  EXPECT_TRUE(t.exists("C:\\WORK\\LETTERS\\X.TXT"));
  EXPECT_TRUE(t.exists("E:\\Y.TXT"));
}

TEST_F(EngineTest, NothingToBackUpTellsSoWhenAsked) {
  t.file("C:\\WORK\\A.TXT", "same", kStamp);
  // Same size and same time as the source, so the file counts as backed up already.
  t.file("A:\\A.TXT", "same", kStamp);
  Open();
  // The message names the target without its final backslash, A:, where frmBac shows A:\.
  const std::string text = "There is no files to backup from\r\rC:\\WORK\rto\rA:";
  t.ui().ExpectMsgBox(text, mb::kOkOnly, "", mb::kOk);
  const Selection one = FileSet("C:\\WORK", {"A.TXT"});
  BackupFiles(*form, one, "A:\\");
  t.ui().ExpectMsgBox(text, mb::kOkOnly, "", mb::kOk);
  const Selection none = FileSet("C:\\WORK", {});
  BackupFiles(*form, none, "A:\\");
  BackupCall silent;
  // The same empty set now ends without a word, so the count of boxes below stays at the two from
  // before.
  silent.options.msgNoFiles = false;
  BackupFiles(*form, none, "A:\\", silent);
  EXPECT_EQ(t.ui().boxes().size(), 2u);
}

TEST_F(EngineTest, CancelOnTheBiggerTargetQuestionShowsNothingAndKeepsNothingForTheNextRun) {
  t.file("C:\\WORK\\A.TXT", "new file", kStamp);
  t.file("C:\\WORK\\B.TXT", "small", kStamp);
  // Ten seconds older than the source's B.TXT, so that file is due, but 11 bytes against 5, which
  // raises the question. A.TXT comes before it in the set and C.TXT after it, so Cancel has to
  // drop files on both sides.
  t.file("A:\\B.TXT", "much bigger", kStamp - 10);
  t.file("C:\\WORK\\C.TXT", "seven!!", kStamp);
  Open();
  t.platform().ChDrive('A');
  t.ui().ExpectMsgBox(
      "Existing file on target disk is bigger then new file!\rC:\\WORK\\B.TXT 5 bytes\rA:\\B.TXT 11 bytes\r\r"
      "       Bac up this file ?",
      mb::kYesNoCancel, "", mb::kCancel);
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
  BackupFiles(*form, files, "A:\\");
  EXPECT_FALSE(t.exists("A:\\A.TXT"));
  EXPECT_EQ(t.platform().CurDir(), "A:\\") << "a dropped set leaves the current directory";

  // Anything kept from the dropped run would show here: A.TXT with its 8 bytes would make two rows
  // and 15 bytes instead of one row and 7.
  ExpectBac([](frmBac& bac) {
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("C.TXT"));
    EXPECT_EQ(bac.lblBytes->text(), "7 bytes");
    bac.cmdCancel_Click();
  });
  const Selection next = FileSet("C:\\WORK", {"C.TXT"});
  BackupFiles(*form, next, "A:\\");
  EXPECT_FALSE(t.exists("A:\\C.TXT")) << "Cancel copies nothing";
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
}

// --- The Back up command ---

TEST_F(EngineTest, BackUpCommandOffersDriveAAndCopiesTheSelection) {
  TwoFilesInWork();
  Open();
  // Rows count from 0, so this is B.TXT, and A.TXT must stay behind.
  probe().List1->setSelected(1, true);
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) {
    auto& s = dynamic_cast<frmSelectFD&>(f);
    EXPECT_EQ(s.windowTitle().toStdString(), "Directory Selecter  for   BACK UP");
    EXPECT_EQ(s.Dir1->path(), "A:\\");
    s.cmdOk_Click();
  });
  ExpectBac([](frmBac& bac) {
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("B.TXT"));
    bac.cmdOk_Click();
  });
  form->RunCommand(Command::Bac);
  EXPECT_EQ(gBacStartDir, "A:\\");
  EXPECT_TRUE(t.exists("A:\\B.TXT"));
  EXPECT_FALSE(t.exists("A:\\A.TXT"));
}

TEST_F(EngineTest, BackUpCommandWithoutSelectionOrWithTheSelectorCancelled) {
  TwoFilesInWork();
  Open();
  // Without a selection the command ends at this message; no directory selector is queued for it.
  t.ui().ExpectMsgBox("No file selected!", mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Bac);

  probe().List1->setSelected(0, true);
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) { dynamic_cast<frmSelectFD&>(f).cmdCancel_Click(); });
  form->RunCommand(Command::Bac);
  EXPECT_FALSE(t.exists("A:\\A.TXT"));
  EXPECT_EQ(t.ui().boxes().size(), 1u) << "a cancelled selector says nothing";
}

TEST_F(EngineTest, WithoutAFloppyTheSourceIsOffered) {
  TwoFilesInWork();
  Open();
  t.ejectDisk('A');
  probe().List1->setSelected(0, true);
  // Cancel gives up on drive A but not on the command: the selector still opens, at the source
  // directory.
  t.ui().ExpectMsgBox("Drive A is not ready or corrupt!", mb::kRetryCancel | mb::kExclamation, "", mb::kCancel);
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) {
    auto& s = dynamic_cast<frmSelectFD&>(f);
    EXPECT_EQ(s.Dir1->path(), "C:\\WORK");
    s.cmdCancel_Click();
  });
  form->RunCommand(Command::Bac);
  // Holds the directory that was offered, even though the selector was cancelled.
  EXPECT_EQ(gBacStartDir, "C:\\WORK");
}

TEST_F(EngineTest, RestoringFromAFloppyOffersTheDirectoryNamedByItsLabel) {
  t.file("C:\\WORK\\LETTERS\\OLD.TXT", "old", kStamp);
  t.swapDisk('A', std::string("LETTERS"));
  // Comes after the swap, as the file has to be on the new disk.
  t.file("A:\\NOTE.TXT", "from the floppy", kStamp);
  // The directories of drive C, one per line. The label LETTERS agrees with the last part of the
  // second line, the directory the selector is expected to offer.
  testing::WriteHostFile(t.settingsHost() + "/Tree-C.dat", "C:\\WORK\r\nC:\\WORK\\LETTERS\r\n");
  Open("A:\\");
  probe().List1->setSelected(0, true);
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) {
    auto& s = dynamic_cast<frmSelectFD&>(f);
    EXPECT_EQ(s.Dir1->path(), "C:\\WORK\\LETTERS");
    s.cmdOk_Click();
  });
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  form->RunCommand(Command::Bac);
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\NOTE.TXT"), "from the floppy");
}

// --- BackupFilesDirect ---

TEST_F(EngineTest, DirectCopyShowsTheProgressPanelWhileItCopies) {
  TwoFilesInWork();
  Open();
  std::vector<std::string> captions;
  std::vector<int> percents;
  t.ui().OnYield([&] {
    // The window may also yield while the panel is hidden; those moments are no part of the
    // copying and are left out.
    if (!probe().frameProCent->isVisible()) return;
    captions.push_back(probe().frameProCent->caption());
    percents.push_back(probe().lblProCent->floodPercent());
    EXPECT_EQ(probe().lblSourcePath->text(), "C:\\WORK");
    EXPECT_EQ(probe().lblTargetPath->text(), "A:");
  });
  // In Qt a widget inside a hidden window reports isVisible() as false, so without this the
  // callback above would record nothing.
  form->show();
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT"});
  BackupFilesDirect(*form, files, "A:\\");
  EXPECT_THAT(captions, ElementsAre("Backing\rA.TXT", "Backing\rB.TXT"));
  // The share counts files, not bytes: 1 of 2 is 50, although A.TXT has 5 of the 11 bytes.
  EXPECT_THAT(percents, ElementsAre(50, 100));
  EXPECT_FALSE(probe().frameProCent->isVisible());
  EXPECT_EQ(probe().lblProCent->floodPercent(), 0);
  EXPECT_EQ(t.read("A:\\B.TXT"), "bravo!");
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
}

// Both backup loops showed 2 of 3 files as 66 % (the share cut), where Copy shows 67.
TEST_F(EngineTest, BothBackupFloodBarsRoundTheShareAsCopyDoes) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name, name, kStamp);
  Open();
  form->show();
  struct Case {
    const char* name;
    bool direct;
    std::vector<int> percents;  // at each yield while copying
  };
  // One copy loop serves both: it yields after each file.
  const Case cases[] = {{"frmBac's Ok", false, {33, 67, 100}}, {"BackupFilesDirect", true, {33, 67, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or the second would find its three files up to date and yield no
    // percentages.
    std::filesystem::remove_all(t.host("C:\\BAK"));
    t.dir("C:\\BAK");
    std::vector<int> percents;
    // Starts as the main window's bar. For frmBac the callback below points it at the dialog's own
    // bar before Ok, and OnYield, holding it by reference, reads the new one.
    const Panel3D* bar = probe().lblProCent;
    t.ui().OnYield([&] { percents.push_back(bar->floodPercent()); });
    const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
    if (c.direct) {
      BackupFilesDirect(*form, files, "C:\\BAK");
    } else {
      ExpectBac([&bar](frmBac& bac) {
        bar = bac.lblProCent;
        bac.cmdOk_Click();
      });
      BackupFiles(*form, files, "C:\\BAK");
    }
    // The callback refers to `percents` and `bar`, which end with this pass of the loop, so it
    // must be taken off before then.
    t.ui().OnYield({});
    EXPECT_EQ(percents, c.percents);
    EXPECT_EQ(t.read("C:\\BAK\\C.TXT"), "C.TXT");
  }
}

TEST_F(EngineTest, DirectCopyStopsAfterTheCurrentFileAndLeavesTheStopAsked) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name, name, kStamp);
  Open();
  t.ui().OnYield([&] {
    // Waits for the first copy, so the stop falls between A.TXT and B.TXT: the finished file stays
    // and the next is not begun.
    if (t.exists("A:\\A.TXT")) probe().cmdStpBackingAllDir->click();
  });
  const BackupCall call;
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
  BackupFilesDirect(*form, files, "A:\\", call);
  EXPECT_TRUE(t.exists("A:\\A.TXT"));
  EXPECT_FALSE(t.exists("A:\\B.TXT"));
  EXPECT_TRUE(call.stop.stop_requested()) << "a tree backup ends after this directory";
}

TEST_F(EngineTest, BackupCommandsAreHeldWhileACopyLoopRuns) {
  TwoFilesInWork();
  Open();
  // Finds a button by its tag. Buttons count from 1, which leaves 0 free to mean that none has
  // this tag.
  const auto buttonOf = [&](const std::string& word) {
    for (int i = 1; i <= probe().Toolbar2->buttonCount(); ++i) {
      if (probe().Toolbar2->tag(i) == word) return i;
    }
    return 0;
  };
  struct Seen {
    bool bac, bacDir, bacButton, running;
  };
  std::vector<Seen> seen;
  t.ui().OnYield([&] {
    seen.push_back({form->CommandEnabled(Command::Bac), form->CommandEnabled(Command::BacDir),
                    probe().Toolbar2->buttonEnabled(buttonOf("BacFiles")), BackupActivity::instance().running()});
  });
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT"});
  BackupFilesDirect(*form, files, "A:\\");
  // Without a single yield the loop below would check nothing and pass.
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.bac || s.bacDir || s.bacButton);
    EXPECT_TRUE(s.running);
  }
  // The hold must end with the run, or no further backup could be started from the window.
  EXPECT_TRUE(form->CommandEnabled(Command::Bac));
  EXPECT_TRUE(form->CommandEnabled(Command::BacDir));
  EXPECT_TRUE(probe().Toolbar2->buttonEnabled(buttonOf("BacFiles")));
  EXPECT_FALSE(BackupActivity::instance().running());
}

TEST_F(EngineTest, CancelWhileFrmBacCopiesHidesItButTheCopyingGoesOnHeld) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name, name, kStamp);
  Open();
  std::vector<bool> heldAfterCancel;
  ExpectBac([&](frmBac& bac) {
    // The yield callback tells the moment before Cancel from those after it by isVisible(), so the
    // dialog has to be really shown.
    bac.show();
    t.ui().OnYield([&] {
      // The first yield cancels and records nothing. The two that follow, after B.TXT and C.TXT,
      // find the dialog hidden and record, which gives the two values expected below.
      if (bac.isVisible()) {
        bac.cmdCancel_Click();
        return;
      }
      heldAfterCancel.push_back(!form->CommandEnabled(Command::Bac) && !form->CommandEnabled(Command::BacDir));
      bac.cmdOk_Click();  // a second Ok while copying is ignored
    });
    bac.cmdOk_Click();
    // Taken off while `bac` still exists, as the callback refers to it.
    t.ui().OnYield({});
  });
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
  BackupFiles(*form, files, "A:\\");
  for (const char* name : {"A:\\A.TXT", "A:\\B.TXT", "A:\\C.TXT"}) EXPECT_TRUE(t.exists(name)) << name;
  EXPECT_THAT(heldAfterCancel, ElementsAre(true, true));
  EXPECT_TRUE(form->CommandEnabled(Command::Bac));
}

// Stop pressed while frmBac copied only hid the dialog: the copying went on unseen to the
// end of the list. It now ends the run after the file in work, and asks the command's stop.
TEST_F(EngineTest, StopWhileFrmBacCopiesEndsTheCopying) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name, name, kStamp);
  Open();
  ExpectBac([&](frmBac& bac) {
    bac.show();
    t.ui().OnYield([&] {
      // Pressed at the first yield, with A.TXT done. That makes one file copied in the outcome,
      // and B.TXT is not begun.
      if (bac.isVisible()) bac.cmdStop_Click();
    });
    bac.cmdOk_Click();
    t.ui().OnYield({});
    EXPECT_FALSE(bac.isVisible());
    EXPECT_EQ(bac.outcome().copied, 1);
    EXPECT_TRUE(bac.outcome().stopped);
  });
  const BackupCall call;
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
  BackupFiles(*form, files, "A:\\", call);
  EXPECT_TRUE(t.exists("A:\\A.TXT"));
  EXPECT_FALSE(t.exists("A:\\B.TXT"));
  EXPECT_FALSE(t.exists("A:\\C.TXT"));
  // The caller learns of the stop through its own BackupCall, not only from the dialog's outcome.
  EXPECT_TRUE(call.stop.stop_requested());
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace dovra
