// Copy and move: the estimate, texts, room check and centring as plain functions, and the
// commands on real folders with the selector and every question answered by the test.

#include "fileops/copy_move.h"

#include <QAction>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "fileops/copy_move_logic.h"
#include "mainwin/drive_bar.h"
#include "mainwin/file_list_logic.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"
#include "toolkit/twips.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::FileCommandTest;

using testing::kNew;
using testing::kOld;

// --- Plain decisions ---

TEST(CopyEstimateTest, SecondsAtOnePointFiveMegabytesPerSecondHalvesToEven) {
  struct Case {
    int64_t bytes;
    int64_t seconds;
  };
  // Seconds are bytes / 1,500,000, and an exact half goes to the even neighbour: 750,000 is 0.5
  // and gives 0, 2,250,000 is 1.5 and gives 2, 3,750,000 is 2.5 and also gives 2, 5,250,000 is 3.5
  // and gives 4. One byte more than 750,000 is enough for 1. A negative size gives 0.
  const Case cases[] = {
      {0, 0},         {750'000, 0},   {750'001, 1},   {1'000'000, 1},  {2'250'000, 2},
      {3'750'000, 2}, {5'250'000, 4}, {1'499'999, 1}, {-5, 0},
      // Past 16 bits (a file over about 49 GB): the true figure, not an overflow.
      {49'152'000'000, 32768}, {50'000'000'000, 33333}, {int64_t{1} << 50, 750'599'938},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(EstimatedSeconds(c.bytes), c.seconds);
  }
  EXPECT_EQ(EstimateCaption("Copying A.TXT to D:\\SAVE\\", 2),
            "Copying A.TXT to D:\\SAVE\\           estim. time : 2 s");
  EXPECT_EQ(EstimateCaption("T", 32768), "T           estim. time : 32768 s");
}

TEST(CopyTextsTest, QuestionsAndMessages) {
  EXPECT_EQ(CopyTitle("A.TXT", "D:\\SAVE\\"), "Copying A.TXT to D:\\SAVE\\");
  // The lines are separated by a lone \r, and the double spaces belong to the text. These strings
  // are compared character for character, so tidying the spacing in the source breaks this test.
  EXPECT_EQ(ExistingFileQuestion("SRC LINE", "DST LINE", "D:\\SAVE\\", true),
            "Source : SRC LINE\rTarget  : DST LINE\r\rThis file already exists in your  target directory "
            "D:\\SAVE\\\rbut needs backup!\rCopy this file ?");
  EXPECT_EQ(ExistingFileQuestion("S", "T", "D:\\", false),
            "Source : S\rTarget  : T\r\rThis file already exists in your  target directory D:\\\rbut needs no "
            "backup!\rCopy this file ?");
  EXPECT_EQ(CopyFailureMessage("A.TXT", "D:\\SAVE\\", false, "Disk full: D:\\SAVE\\A.TXT"),
            "I did not succeed copying A.TXT to D:\\SAVE\\\rDisk full: D:\\SAVE\\A.TXT\rSorry!");
  // The move flag changes only the verb, from "copying" to "moving"; the reason is passed through
  // as its own line before "Sorry!".
  EXPECT_EQ(CopyFailureMessage("A.TXT", "D:\\SAVE\\", true, "why"), "I did not succeed moving A.TXT to D:\\SAVE\\\rwhy\rSorry!");
  EXPECT_EQ(std::string(kDiskFullQuestion), "Target disk is full! \rPlease insert new disk!");
}

TEST(CopyRoomTest, CheckedWhenTheSelectionMightNotFitWithItsBlocks) {
  constexpr uint64_t kDisk = 1'000'000'000;
  struct Case {
    const char* name;
    DiskSpace space;
    int64_t total;
    int count;
    bool check;
  };
  // The check is needed when total + count * block is more than the free space. For two files of
  // 9,000 bytes together and blocks of 4,096 that is 9,000 + 8,192 = 17,192: exactly that much
  // free is still enough, while 10,000 is not. A disk with a total size of 0 is not checked at
  // all, since its free figure of 0 means nothing.
  const Case cases[] = {
      {"plenty", {kDisk, 1'000'000, 4096}, 10'000, 2, false},
      {"total above free", {kDisk, 9'999, 0}, 10'000, 1, true},
      {"fits only without the blocks", {kDisk, 10'000, 4096}, 9'000, 2, true},
      {"fits with a block per file", {kDisk, 17'192, 4096}, 9'000, 2, false},
      {"nothing to copy", {kDisk, 0, 4096}, 0, 0, false},
      {"a drive that tells no size (fusefat: no blocks, none free)", {0, 0, 1024}, 10'000, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoomCheckNeeded(c.space, c.total, c.count), c.check);
  }
}

TEST(CenterOverTest, OverALargerOwnerElseOnTheScreen) {
  struct Case {
    const char* name;
    TwipRect dialog, owner;
    int left, top;
  };
  // The dialog goes over the owner only if the owner is larger in both directions; equal height is
  // not enough, as the last case shows. Over the owner, left is 1560 + 9504 / 2 - 4248 / 2 = 4188.
  // Otherwise the middle of the 19200 x 14400 screen counts: 9600 - 2124 = 7476.
  const Case cases[] = {
      {"over the owner", {0, 0, 4248, 4212}, {1560, 1896, 9504, 6096}, 1560 + 4752 - 2124, 1896 + 3048 - 2106},
      {"odd sizes drop the half", {0, 0, 4249, 4213}, {1000, 1000, 9505, 6097}, 1000 + 4752 - 2124, 1000 + 3048 - 2106},
      {"owner narrower", {0, 0, 4248, 4212}, {0, 0, 4000, 9000}, 9600 - 2124, 7200 - 2106},
      {"owner as tall only", {0, 0, 4248, 4212}, {0, 0, 9000, 4212}, 9600 - 2124, 7200 - 2106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TwipRect place = CenteredPlace(c.dialog, c.owner, 19200, 14400);
    EXPECT_EQ(place.left, c.left);
    EXPECT_EQ(place.top, c.top);
    EXPECT_EQ(place.width, c.dialog.width);
  }
}

// --- The commands on real folders ---

class CopyMoveTest : public FileCommandTest {
 protected:
  // Measures with the window's own text width, as opposed to a fixed one, so the form must be open
  // before this is called. Hidden and system files are found too. A missing file is reported as a
  // failure and gives an empty line, so the test goes on without reading an empty optional.
  std::string Details(const std::string& path) {
    const std::optional<DirEntry> file = FindFile(path, NameFrom::kListing, kAttrHidden | kAttrSystem);
    EXPECT_TRUE(file.has_value()) << path;
    return file ? DetailsLine(*file, form->WindowTextWidth()) : std::string();
  }
  // Both detail lines are read from the disk when the expectation is queued and not when the
  // question appears. Call it after Open and after both files have their final content and time.
  // Both folders need their closing backslash.
  void ExpectExistingQuestion(const std::string& name, const std::string& sourceDir, const std::string& targetDir,
                              bool needsBackup, int answer) {
    t.ui().ExpectMsgBox(
        ExistingFileQuestion(Details(sourceDir + name), Details(targetDir + name), targetDir, needsBackup),
        mb::kYesNoCancel | mb::kInformation, CopyTitle(name, targetDir), answer);
  }
  // What the status line and the flood bar show at each yield of the run.
  struct Seen {
    std::string status;
    int flood;
    bool red;
    bool busy;
  };
  // Takes a snapshot of the widgets at each yield, the only moments at which the test can look
  // into a running command. It has to be called before RunCommand, and the handler keeps `this`,
  // so it relies on the fixture outliving the run.
  void RecordYields() {
    t.ui().OnYield([this] {
      seen.push_back({probe().lblStatus->caption(), probe().lblProCentBar->floodPercent(),
                      probe().lblStatus->palette().color(QPalette::WindowText) == QColor(128, 0, 0), t.ui().busy()});
    });
  }
  std::vector<Seen> seen;
};

TEST_F(CopyMoveTest, CommandsAreEnabledAndEachSaysSoWhenNothingIsSelected) {
  Open();
  struct Case {
    Command command;
    const char* word;
    int key;
  };
  // Delete is listed twice because two different keys lead to it. Each row is run once as a
  // command and once through its key.
  const Case cases[] = {{Command::Copy, "Copy", 'C'},
                        {Command::Move, "Move", 'M'},
                        {Command::Rename, "Rename", 'R'},
                        {Command::Delete, "Delete", 'T'},
                        {Command::Delete, "Delete", 46}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " key " + std::to_string(c.key));
    EXPECT_TRUE(form->CommandEnabled(c.command));
    // Toolbar buttons are numbered from 1 up to and including buttonCount(). Separators are passed
    // over before their tag is looked at.
    for (int i = 1; i <= probe().Toolbar2->buttonCount(); ++i) {
      if (!probe().Toolbar2->isSeparator(i) && probe().Toolbar2->tag(i) == c.word) {
        EXPECT_TRUE(probe().Toolbar2->buttonEnabled(i));
      }
    }
    t.ui().ExpectMsgBox("No file selected!", mb::kOkOnly, "", mb::kOk);
    form->RunCommand(c.command);
    // The same box is queued again for the key, after the command has used up the first one.
    // VerifyDone then shows that both ways brought up the message.
    t.ui().ExpectMsgBox("No file selected!", mb::kOkOnly, "", mb::kOk);
    form->List1_KeyDown(c.key);
    t.ui().VerifyDone();
  }
}

TEST_F(CopyMoveTest, TheSecondOfThreeAnsweredNoIsLeftAndTheBarSkipsIt) {
  t.file("C:\\WORK\\A.TXT", "aaa", kNew);
  t.file("C:\\WORK\\B.TXT", "bbb", kNew);
  t.file("C:\\WORK\\C.TXT", "ccc", kNew);
  t.file("D:\\SAVE\\B.TXT", "old", kOld);
  Open();
  Select({"A.TXT", "B.TXT", "C.TXT"});
  // Caption and colour are remembered before the run, because the command overwrites both for its
  // progress and has to put them back at the end.
  const std::string statusBefore = probe().lblStatus->caption();
  const QColor textBefore = probe().lblStatus->palette().color(QPalette::WindowText);
  RecordYields();

  ExpectSelectorOk("D:\\SAVE");
  ExpectExistingQuestion("B.TXT", "C:\\WORK\\", "D:\\SAVE\\", true, mb::kNo);
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();

  EXPECT_EQ(t.read("D:\\SAVE\\A.TXT"), "aaa");
  EXPECT_EQ(t.read("D:\\SAVE\\B.TXT"), "old");
  EXPECT_EQ(t.read("D:\\SAVE\\C.TXT"), "ccc");
  EXPECT_EQ(FileMTime("D:\\SAVE\\C.TXT"), kNew) << "the copy keeps the time";
  // B.TXT is answered No, so it gets no caption and no yield of its own: the two entries are A.TXT
  // and C.TXT.
  ASSERT_EQ(seen.size(), 2u) << "one yield per copied file, none for the one left";
  EXPECT_EQ(seen[0].status, EstimateCaption("Copying A.TXT to D:\\SAVE\\", 0));
  EXPECT_EQ(seen[0].flood, 0);
  EXPECT_EQ(seen[1].status, EstimateCaption("Copying C.TXT to D:\\SAVE\\", 0));
  EXPECT_EQ(seen[1].flood, 33) << "100 x 1 / 3 after the first file, nothing for the second";
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.red);
    EXPECT_TRUE(s.busy);
  }
  EXPECT_FALSE(t.ui().busy());
  // From here on the checks are about cleaning up: caption, colour, bar and busy state must be as
  // they were before the command, even though one file was skipped on the way.
  EXPECT_EQ(probe().lblStatus->caption(), statusBefore);
  EXPECT_EQ(probe().lblStatus->palette().color(QPalette::WindowText), textBefore);
  EXPECT_EQ(probe().lblProCentBar->floodPercent(), 0);
  EXPECT_FALSE(probe().lblProCentBar->floodType());
  // The folder is remembered with a closing backslash, although the selector was given D:\SAVE
  // without one. File names can then be appended to it directly.
  EXPECT_EQ(form->LastTargetDir(), "D:\\SAVE\\");
  EXPECT_TRUE(t.leftoverTemporaries("D:\\SAVE").empty());
}

TEST_F(CopyMoveTest, TheQuestionSaysWhetherTheExistingTargetNeedsBackup) {
  struct Case {
    const char* name;
    int64_t targetTime;
    bool needsBackup;
  };
  // Only a target strictly older than the source needs a backup. Equal times and a target 100
  // seconds newer both give "needs no backup", but the question is asked in all three cases.
  const Case cases[] = {{"same time", kNew, false}, {"older target", kOld, true}, {"newer target", kNew + 100, false}};
  t.file("C:\\WORK\\A.TXT", "new", kNew);
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the target in each round: after the Yes of the round before, D:\SAVE\A.TXT holds
    // the new content, so the check for "new" would pass without any copying.
    t.file("D:\\SAVE\\A.TXT", "old", c.targetTime);
    Select({"A.TXT"});
    ExpectSelectorOk("D:\\SAVE");
    ExpectExistingQuestion("A.TXT", "C:\\WORK\\", "D:\\SAVE\\", c.needsBackup, mb::kYes);
    form->RunCommand(Command::Copy);
    t.ui().VerifyDone();
    EXPECT_EQ(t.read("D:\\SAVE\\A.TXT"), "new") << "Yes replaces";
  }
}

TEST_F(CopyMoveTest, CancelInTheFirstQuestionCopiesNothingAndPutsEverythingBack) {
  t.file("C:\\WORK\\A.TXT", "new", kNew);
  t.file("C:\\WORK\\B.TXT", "bbb", kNew);
  t.file("D:\\SAVE\\A.TXT", "old", kOld);
  Open();
  Select({"A.TXT", "B.TXT"});
  const std::string statusBefore = probe().lblStatus->caption();
  ExpectSelectorOk("D:\\SAVE");
  ExpectExistingQuestion("A.TXT", "C:\\WORK\\", "D:\\SAVE\\", true, mb::kCancel);
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SAVE\\A.TXT"), "old");
  EXPECT_FALSE(t.exists("D:\\SAVE\\B.TXT"));
  EXPECT_FALSE(t.ui().busy());
  EXPECT_EQ(probe().lblStatus->caption(), statusBefore);
  // The target is remembered once the selector has been confirmed, even though the run was then
  // cancelled and copied nothing. Cancelling the selector itself is different: it clears the
  // remembered folder.
  EXPECT_EQ(form->LastTargetDir(), "D:\\SAVE\\");
}

TEST_F(CopyMoveTest, ACancelledSelectorCopiesNothingAndForgetsTheLastTarget) {
  t.file("C:\\WORK\\A.TXT");
  t.dir("D:\\SAVE");
  Open();
  form->SetLastTargetDir("D:\\SAVE\\");
  Select({"A.TXT"});
  // A caption that no command writes, so the check below can tell "left untouched" from "rewritten
  // with the usual text".
  probe().lblStatus->setCaption("as before");
  ExpectSelectorCancel();
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("D:\\SAVE\\A.TXT"));
  EXPECT_EQ(probe().lblStatus->caption(), "as before");
  EXPECT_EQ(form->LastTargetDir(), "");
}

TEST_F(CopyMoveTest, TheLastTargetIsCurrentForTheSelectorAndTheTreeIsCurrentAfter) {
  t.file("C:\\WORK\\A.TXT");
  t.dir("D:\\SAVE\\DEEP");
  Open();
  form->SetLastTargetDir("D:\\SAVE\\DEEP\\");
  Select({"A.TXT"});
  // The handler runs while the selector is open, which is the only time the current folder is the
  // last target. It confirms the dialog itself through cmdOk_Click, without choosing another
  // folder.
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) {
    EXPECT_EQ(platform().CurDir(), "D:\\SAVE\\DEEP");
    auto& s = dynamic_cast<frmSelectFD&>(f);
    EXPECT_EQ(s.Dir1->path(), "D:\\SAVE\\DEEP") << "a selector loaded afresh opens in the last target";
    s.cmdOk_Click();
  });
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("D:\\SAVE\\DEEP\\A.TXT"));
  EXPECT_EQ(platform().CurDir(), "C:\\WORK") << "the drive bar and relative names follow the tree again";
  // There is one current folder per drive. Going back to C:\WORK changes which drive is current,
  // but D: keeps the folder it was given for the selector.
  EXPECT_EQ(platform().CurDir('D'), "D:\\SAVE\\DEEP");
  form->Form_Paint();
  const int c = 2;  // A, C, D
  ASSERT_EQ(probe().Toolbar1->caption(c), "C");
  EXPECT_TRUE(probe().Toolbar1->pressed(c));
}

TEST_F(CopyMoveTest, ALastTargetThatVanishedIsReportedAndTheSelectorStillOpens) {
  t.file("C:\\WORK\\A.TXT");
  t.dir("D:\\SAVE");
  Open();
  form->SetLastTargetDir("D:\\GONE\\");
  Select({"A.TXT"});
  // Gets the expected text by making the same call fail here, so the test does not depend on the
  // wording of the error.
  const std::string gone = testing::DosErrorOf([] { ChangeToDir("D:\\GONE\\"); }).message;
  ASSERT_FALSE(gone.empty());
  // Makes C: the current drive again, whatever the trial call above did to it, so the command
  // starts from the usual state.
  platform().ChDrive('C');
  t.ui().ExpectMsgBox(gone, mb::kExclamation, "", mb::kOk);
  ExpectSelectorOk("D:\\SAVE");
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("D:\\SAVE\\A.TXT"));
}

TEST_F(CopyMoveTest, CopyingOntoTheSameDirectoryAsksAndFailsWithoutHarm) {
  t.file("C:\\WORK\\A.TXT", "keep me", kNew);
  t.file("C:\\WORK\\B.TXT", "me too", kNew);
  Open();
  Select({"A.TXT", "B.TXT"});
  ExpectSelectorOk("C:\\WORK");
  for (const char* name : {"A.TXT", "B.TXT"}) {
    // Source and target are the same file here, so the times are equal and the question says that
    // no backup is needed. Yes is answered on purpose: opening the target for writing could empty
    // the source, so the run has to refuse, and the contents are checked afterwards.
    ExpectExistingQuestion(name, "C:\\WORK\\", "C:\\WORK\\", false, mb::kYes);
    const std::string reason = std::string("Path/File access error: C:\\WORK\\") + name + " cannot be copied onto itself";
    t.ui().ExpectMsgBox(CopyFailureMessage(name, "C:\\WORK\\", false, reason), mb::kOkOnly, "", mb::kOk);
  }
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "keep me");
  EXPECT_EQ(t.read("C:\\WORK\\B.TXT"), "me too");
  EXPECT_TRUE(t.leftoverTemporaries("C:\\WORK").empty());
}

TEST_F(CopyMoveTest, RootsOnBothSides) {
  t.file("C:\\R.TXT", "root", kNew);
  t.file("D:\\R.TXT", "old", kOld);
  Open("C:\\");
  Select({"R.TXT"});
  ExpectSelectorOk("D:\\");
  ExpectExistingQuestion("R.TXT", "C:\\", "D:\\", true, mb::kYes);
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\R.TXT"), "root");
  EXPECT_EQ(form->LastTargetDir(), "D:\\");
}

TEST_F(CopyMoveTest, AMoveNeverReplacesAndTheMovedFilesLeaveTheList) {
  t.file("C:\\WORK\\A.TXT", "aaa", kNew);
  t.file("C:\\WORK\\B.TXT", "new", kNew);
  t.file("D:\\SAVE\\B.TXT", "old", kOld);
  Open();
  Select({"A.TXT", "B.TXT"});
  // The caption of the selector tells a move from a copy, so the expectation has to name it; the
  // tests that copy leave it out.
  ExpectSelectorOk("D:\\SAVE", "Directory Selecter  for   MOVE");
  ExpectExistingQuestion("B.TXT", "C:\\WORK\\", "D:\\SAVE\\", true, mb::kYes);
  t.ui().ExpectMsgBox(CopyFailureMessage("B.TXT", "D:\\SAVE\\", true, "File already exists: D:\\SAVE\\B.TXT"),
                      mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Move);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SAVE\\A.TXT"), "aaa");
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
  EXPECT_EQ(t.read("C:\\WORK\\B.TXT"), "new") << "the source stays";
  EXPECT_EQ(t.read("D:\\SAVE\\B.TXT"), "old") << "the target stays";
  // The list is checked as well as the disk: A.TXT has gone from C:\WORK and must no longer be
  // shown, while B.TXT, whose move failed, must still be there.
  EXPECT_FALSE(Listed("A.TXT"));
  EXPECT_TRUE(Listed("B.TXT"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_EQ(platform().CurDir(), "C:\\WORK");
}

TEST_F(CopyMoveTest, NamesWithWildcardCharactersAreThatOneFile) {
  // Taken as a pattern, A*.TXT would also match AB.TXT, and [X].TXT would match X.TXT. The
  // look-alikes in the target would then bring up a question or be overwritten, so their old
  // content is checked after the copy.
  t.file("C:\\WORK\\A*.TXT", "star", kNew);
  t.file("C:\\WORK\\AB.TXT", "ab", kNew);
  t.file("C:\\WORK\\[X].TXT", "bracket", kNew);
  t.file("D:\\SAVE\\AB.TXT", "look-alike", kOld);
  t.file("D:\\SAVE\\X.TXT", "look-alike", kOld);
  Open();
  Select({"A*.TXT", "[X].TXT"});
  ExpectSelectorOk("D:\\SAVE");  // no question: neither name exists there
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SAVE\\A*.TXT"), "star");
  EXPECT_EQ(t.read("D:\\SAVE\\[X].TXT"), "bracket");
  EXPECT_EQ(t.read("D:\\SAVE\\AB.TXT"), "look-alike");
  EXPECT_EQ(t.read("D:\\SAVE\\X.TXT"), "look-alike");

  SCOPED_TRACE("move");
  // The move adds a danger the copy does not have, since the source is removed. If its name were
  // used as a pattern, C:\WORK\AB.TXT would go along with A*.TXT.
  t.file("D:\\MOVED\\AB.TXT", "look-alike");
  Select({"A*.TXT"});
  ExpectSelectorOk("D:\\MOVED", "Directory Selecter  for   MOVE");
  form->RunCommand(Command::Move);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\MOVED\\A*.TXT"), "star");
  EXPECT_EQ(t.read("D:\\MOVED\\AB.TXT"), "look-alike");
  EXPECT_EQ(t.read("C:\\WORK\\AB.TXT"), "ab") << "the look-alike beside the source stays";
  EXPECT_FALSE(Listed("A*.TXT"));
  EXPECT_TRUE(Listed("AB.TXT"));
}

TEST_F(CopyMoveTest, AFileThatVanishedBeforeItsTurnIsReportedAndTheRunGoesOn) {
  t.file("C:\\WORK\\A.TXT", "aaa");
  t.file("C:\\WORK\\B.TXT", "bbb");
  t.file("C:\\WORK\\C.TXT", "ccc");
  Open();
  Select({"A.TXT", "B.TXT", "C.TXT"});
  // The first yield belongs to A.TXT, so B.TXT vanishes after it was selected but before its turn.
  // The handler may run again at later yields: fs::remove on a path that is not there returns
  // false and does not throw.
  t.ui().OnYield([this] { fs::remove(t.host("C:\\WORK\\B.TXT")); });
  ExpectSelectorOk("D:\\SAVE");
  t.dir("D:\\SAVE");
  t.ui().ExpectMsgBox(
      CopyFailureMessage("B.TXT", "D:\\SAVE\\", false, "File not found: C:\\WORK\\B.TXT\r(No such file or directory)"),
      mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("D:\\SAVE\\A.TXT"));
  EXPECT_FALSE(t.exists("D:\\SAVE\\B.TXT"));
  EXPECT_EQ(t.read("D:\\SAVE\\C.TXT"), "ccc");
}

TEST_F(CopyMoveTest, ATargetDirectoryThatVanishedFailsEachFileAndTheRunEnds) {
  t.file("C:\\WORK\\A.TXT");
  t.file("C:\\WORK\\B.TXT");
  t.file("C:\\WORK\\C.TXT");
  t.dir("D:\\SAVE");
  Open();
  Select({"A.TXT", "B.TXT", "C.TXT"});
  // The folder goes during the first file's yield. No failure is queued for A.TXT, only for the
  // two files after it. At later yields fs::remove_all finds nothing and simply returns 0.
  t.ui().OnYield([this] { fs::remove_all(t.host("D:\\SAVE")); });
  ExpectSelectorOk("D:\\SAVE");
  for (const char* name : {"B.TXT", "C.TXT"}) {
    t.ui().ExpectMsgBox(CopyFailureMessage(name, "D:\\SAVE\\", false, std::string("Path not found: D:\\SAVE\\") + name),
                        mb::kOkOnly, "", mb::kOk);
  }
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_FALSE(fs::exists(t.host("D:\\SAVE")));
  // The bar goes back to 0 after a run that ended in failures, just as it does after one that
  // succeeded.
  EXPECT_EQ(probe().lblProCentBar->floodPercent(), 0);
}

// --- Small real file systems ---

class CopyMoveMountTest : public CopyMoveTest {
 protected:
  // D:\SMALL on a tmpfs of `options`; false (and the test skipped) where it cannot mount.
  bool MountSmall(const std::string& options) {
    // The reason is kept in a member so that the test can skip itself: GTEST_SKIP returns from the
    // function it stands in, so used here it would leave the test running without its mount.
    if (small.MountTmpfs(t.host("D:\\") + "/SMALL", options)) return true;
    reason = small.reason();
    return false;
  }
  static std::string Bytes(size_t n, char c) { return std::string(n, c); }
  // The failure of `name` copied to D:\SMALL, whose reason names the full disk (and what
  // the copy needed, which depends on the blocks and on when the disk filled).
  void ExpectDiskFullFailure(const std::string& name) {
    const std::string start = CopyFailureMessage(name, "D:\\SMALL\\", false, "Disk full: D:\\SMALL\\" + name);
    // Cuts the ending "\rSorry!" off the expected message, so that the box may have more text
    // between the reason and that ending. Start and end are then compared separately.
    const std::string head = start.substr(0, start.size() - std::string("\rSorry!").size());
    t.ui().ExpectMsgBoxWhere(
        head + "...\rSorry!",
        [head](const std::string& text) { return text.starts_with(head) && text.ends_with("\rSorry!"); }, mb::kOkOnly, "",
        mb::kOk);
  }
  testing::ScratchMount small;
  std::string reason;
};

TEST_F(CopyMoveMountTest, AMoveAcrossFileSystemsCopiesThenDeletes) {
  // A tmpfs is a file system of its own, and a rename cannot cross from one to another. This move
  // therefore has to copy the bytes, carry over the time and only then remove the source.
  if (!MountSmall("size=1m")) GTEST_SKIP() << reason;
  t.file("C:\\WORK\\A.TXT", "moving", kNew);
  Open();
  Select({"A.TXT"});
  ExpectSelectorOk("D:\\SMALL", "Directory Selecter  for   MOVE");
  form->RunCommand(Command::Move);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SMALL\\A.TXT"), "moving");
  EXPECT_EQ(FileMTime("D:\\SMALL\\A.TXT"), kNew);
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
  EXPECT_FALSE(Listed("A.TXT"));
}

TEST_F(CopyMoveMountTest, ASelectionLargerThanTheFreeSpaceAsksBeforeTheFileThatDoesNotFit) {
  if (!MountSmall("size=64k")) GTEST_SKIP() << reason;
  const std::optional<DiskSpace> space = QueryDiskSpace("D:\\SMALL");
  ASSERT_TRUE(space);
  // Three fit, each in its blocks, and the fourth does not.
  const uint64_t block = std::max<uint64_t>(space->blockBytes, 1);
  // With 16 free blocks of 4096 bytes, each file gets 16 / 3 = 5 blocks: 20,480 - 100 = 20,380
  // bytes. Three of them take 15 blocks. The four together are 81,520 bytes, more than the 65,536
  // free, so the run has to watch the room.
  const size_t fileBytes = static_cast<size_t>(space->freeBytes / block / 3 * block - 100);
  for (const char* name : {"1.BIN", "2.BIN", "3.BIN", "4.BIN"}) t.file(std::string("C:\\WORK\\") + name, Bytes(fileBytes, 'x'));
  Open();
  struct Case {
    const char* name;
    int answer;
    bool failureMessage;
  };
  // In both cases the three files already copied stay. Cancel ends the run without another
  // message. OK without a change of disk lets the run try 4.BIN all the same, which brings up the
  // failure box as well.
  const Case cases[] = {{"Cancel ends the run", mb::kCancel, false}, {"OK on the same disk fails the file", mb::kOk, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frees the disk for the second round. In the first round there is nothing to remove, and
    // fs::remove does not mind a missing file.
    for (const char* name : {"1.BIN", "2.BIN", "3.BIN", "4.BIN"}) fs::remove(t.host(std::string("D:\\SMALL\\") + name));
    Select({"1.BIN", "2.BIN", "3.BIN", "4.BIN"});
    ExpectSelectorOk("D:\\SMALL");
    t.ui().ExpectMsgBox(kDiskFullQuestion, mb::kOkCancel | mb::kCritical, "", c.answer);
    if (c.failureMessage) ExpectDiskFullFailure("4.BIN");
    form->RunCommand(Command::Copy);
    t.ui().VerifyDone();
    for (const char* name : {"1.BIN", "2.BIN", "3.BIN"}) EXPECT_TRUE(t.exists(std::string("D:\\SMALL\\") + name)) << name;
    EXPECT_FALSE(t.exists("D:\\SMALL\\4.BIN"));
    EXPECT_TRUE(t.leftoverTemporaries("D:\\SMALL").empty());
  }
}

// The leftover of a copy killed in the middle took its room for good: the next copy asked
// "Target disk is full! Please insert new disk!" for a file that fits without it.
TEST_F(CopyMoveMountTest, ALeftoverOfAKilledCopyGivesItsRoomToTheNextCopy) {
  if (!MountSmall("size=64k")) GTEST_SKIP() << reason;
  const std::optional<DiskSpace> space = QueryDiskSpace("D:\\SMALL");
  ASSERT_TRUE(space);
  const uint64_t block = std::max<uint64_t>(space->blockBytes, 1);
  // Plays the part of the killed copy: a temporary of A.BIN that holds half of the space measured
  // above. The name has to keep this form, since that is how the next copy of A.BIN finds it.
  testing::WriteHostFile(t.host("D:\\SMALL") + "/.A.BIN.dovra-AbC123", Bytes(space->freeBytes / 2, 'l'));
  // One block less than the space that was free before the leftover was written. With 65,536 bytes
  // and blocks of 4,096 that is 61,440 bytes, which with one block per file just fits. With the
  // leftover in place only 32,768 are free, so without its removal the disk-full question would
  // come up.
  const std::string data = Bytes(static_cast<size_t>(space->freeBytes - block), 'n');
  t.file("C:\\WORK\\A.BIN", data);
  Open();
  Select({"A.BIN"});
  ExpectSelectorOk("D:\\SMALL");
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SMALL\\A.BIN"), data);
  EXPECT_TRUE(t.leftoverTemporaries("D:\\SMALL").empty());
}

// fusefat reports no blocks at all (0 total, 0 free): a drive whose size is unknown, not a
// full one. Copy and Move asked for a new disk before every file there.
TEST_F(CopyMoveMountTest, ADriveThatTellsNoSizeIsNotTakenForFull) {
  if (!small.MountFuseFat(t.root() + "/floppy.img", t.host("D:\\") + "/SMALL", 1440)) GTEST_SKIP() << small.reason();
  const std::optional<DiskSpace> space = QueryDiskSpace("D:\\SMALL");
  ASSERT_TRUE(space);
  // The case needs a drive that gives no size. Where the installed fusefat does report one, the
  // test would pass without showing anything, so it is skipped.
  if (space->sizeKnown()) GTEST_SKIP() << "this fusefat tells the size of its disk";
  for (const char* name : {"1.TXT", "2.TXT", "3.TXT"}) t.file(std::string("C:\\WORK\\") + name, name, kNew);
  Open();
  struct Case {
    Command command;
    const char* caption;
    std::vector<std::string> names;
  };
  // Copy and Move use different files because the names must not yet exist in the target; a name
  // used twice would bring up the question about an existing file.
  const Case cases[] = {{Command::Copy, "Directory Selecter  for   COPY", {"1.TXT", "2.TXT"}},
                        {Command::Move, "Directory Selecter  for   MOVE", {"3.TXT"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Select(c.names);
    ExpectSelectorOk("D:\\SMALL", c.caption);  // and no "Target disk is full!"
    form->RunCommand(c.command);
    t.ui().VerifyDone();
    for (const std::string& name : c.names) EXPECT_EQ(t.read("D:\\SMALL\\" + name), name) << name;
  }
  EXPECT_FALSE(t.exists("C:\\WORK\\3.TXT")) << "moved";
}

TEST_F(CopyMoveMountTest, AMoveOnItsOwnDriveTakesNoRoomAndAsksNothing) {
  if (!MountSmall("size=64k")) GTEST_SKIP() << reason;
  const std::optional<DiskSpace> space = QueryDiskSpace("D:\\SMALL");
  ASSERT_TRUE(space);
  // Each file takes half of the free space less 4,096 bytes: with 65,536 free that is 28,672, and
  // 57,344 for both. At most 8,192 bytes are then left, far less than the selection.
  const size_t fileBytes = static_cast<size_t>(space->freeBytes / 2 - 4096);
  t.file("D:\\SMALL\\SRC\\1.BIN", Bytes(fileBytes, '1'));
  t.file("D:\\SMALL\\SRC\\2.BIN", Bytes(fileBytes, '2'));
  t.dir("D:\\SMALL\\DST");
  // Asks for the free space again, since the value in `space` dates from before the files were
  // written. This makes sure that a plain comparison of sizes would have called the disk full.
  ASSERT_LT(QueryDiskSpace("D:\\SMALL")->freeBytes, 2 * fileBytes) << "the selection exceeds the free space";
  // Source and target are folders of the same small file system, so the move is a rename and takes
  // no new blocks. No box is queued: a question about room would be wrong here.
  Open("D:\\SMALL\\SRC");
  Select({"1.BIN", "2.BIN"});
  ExpectSelectorOk("D:\\SMALL\\DST", "Directory Selecter  for   MOVE");
  form->RunCommand(Command::Move);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SMALL\\DST\\2.BIN"), Bytes(fileBytes, '2'));
  EXPECT_FALSE(t.exists("D:\\SMALL\\SRC\\1.BIN"));
}

TEST_F(CopyMoveTest, TheSelectorIsCentredOverTheMainWindow) {
  Open();
  frmSelectFD& s = frmSelectFD::Load(*form);
  // CenterOver works on the loaded dialog without showing it modally. The centres may differ by 2
  // pixels, which allows for rounding in the halves and between twips and pixels.
  CenterOver(s, *form);
  const QRect owner = form->frameGeometry();
  const QPoint centre = s.frameGeometry().center();
  EXPECT_NEAR(centre.x(), owner.center().x(), 2);
  EXPECT_NEAR(centre.y(), owner.center().y(), 2);
}

}  // namespace
}  // namespace dovra
