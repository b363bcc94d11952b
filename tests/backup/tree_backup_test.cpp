// The directory backup to the ZIP drive: the mirrored target directories and their
// questions, the name pattern, Stop in both modes, a target on the source drive, and what
// the main window shows afterwards.

#include "backup/tree_backup.h"

#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/platform/file_ops.h"
#include "core/text_helpers.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/scratch_mounts.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::BackupFixture;
using testing::EntriesOf;
using testing::kStamp;

std::string CreateQuestion(const std::string& target) {
  return target + "\rdoes not exist on target disk!  Do you want me to create \r" + target;
}

class TreeBackupTest : public BackupFixture {
 protected:
  void ExpectCreate(const std::string& target, int answer = mb::kOk) {
    t.ui().ExpectMsgBox(CreateQuestion(target), mb::kOkCancel | mb::kQuestion, "", answer);
  }
  // Files below `dosDir` on the host, counted.
  int FilesBelow(const std::string& dosDir) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.host(dosDir))) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  // C:\T and its four subdirectories, two files each.
  void FiveDirectories() {
    for (const char* dir : {"C:\\T", "C:\\T\\D1", "C:\\T\\D2", "C:\\T\\D3", "C:\\T\\D4"}) {
      t.file(std::string(dir) + "\\ONE.TXT", "one", kStamp);
      t.file(std::string(dir) + "\\TWO.TXT", "two", kStamp);
    }
    t.dir("E:\\T");
    for (const char* dir : {"E:\\T\\D1", "E:\\T\\D2", "E:\\T\\D3", "E:\\T\\D4"}) t.dir(dir);
    Open("C:\\T");
  }
};

// A file whose name no DOS path can carry was left out of the set without a word; each
// directory's set now says which of its files it leaves out, with the list and without.
TEST_F(TreeBackupTest, EachDirectoryTellsWhichFilesItLeavesOutBeforeItsSet) {
  t.file("C:\\T\\ONE.TXT", "one", kStamp);
  t.file("C:\\T\\SUB\\TWO.TXT", "two", kStamp);
  testing::WriteHostFile(t.host("C:\\T\\SUB") + "/line\nfeed.txt", "lost");
  t.dir("E:\\T\\SUB");
  Open("C:\\T");
  const std::string told = UncarriedFilesText("C:\\T\\SUB", {"line\nfeed.txt"}, "left out of this backup");
  for (const bool list : {true, false}) {
    SCOPED_TRACE(list ? "with the list" : "without the list");
    std::filesystem::remove(t.host("E:\\T\\ONE.TXT"));
    std::filesystem::remove(t.host("E:\\T\\SUB\\TWO.TXT"));
    gNoFileList = list ? 0 : -1;
    ExpectSelectorChoosing("E:\\");
    if (list) ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
    t.ui().ExpectMsgBox(told, mb::kOkOnly | mb::kExclamation, "", mb::kOk);
    if (list) ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
    form->RunCommand(Command::BacDir);
    t.ui().VerifyDone();
    EXPECT_EQ(t.read("E:\\T\\SUB\\TWO.TXT"), "two");
    EXPECT_EQ(t.read("E:\\T\\ONE.TXT"), "one");
  }
}

TEST_F(TreeBackupTest, AnEmptyZipDiskGetsThePathAndEveryDirectoryAfterOneQuestionEach) {
  t.file("C:\\A\\B\\C\\X.TXT", "x", kStamp);
  t.file("C:\\A\\B\\C\\SUB\\Y.TXT", "y", kStamp);
  t.dir("E:\\ELSEWHERE");
  Open("C:\\A\\B\\C");
  const std::string status = probe().lblStatus->caption();
  t.ui().ExpectModal("frmSelectFD", [&](ModalForm& f) {
    auto& s = dynamic_cast<frmSelectFD&>(f);
    EXPECT_EQ(s.windowTitle().toStdString(), "Directory Selecter  for   BACK UP to ZIP drive");
    EXPECT_EQ(t.platform().CurrentDrive(), 'E') << "the ZIP drive is current when the selector opens";
    s.Dir1->setPath("E:\\ELSEWHERE");  // only the drive letter counts
    s.cmdOk_Click();
  });
  ExpectCreate("E:\\A\\B\\C");
  ExpectCreate("E:\\A\\B\\C\\SUB");
  ExpectBac([](frmBac& bac) {
    EXPECT_EQ(bac.lblTarget->text(), "E:\\A\\B\\C\\");
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("X.TXT"));
    bac.cmdOk_Click();
  });
  ExpectBac([](frmBac& bac) {
    EXPECT_EQ(bac.lblTarget->text(), "E:\\A\\B\\C\\SUB\\");
    bac.cmdOk_Click();
  });
  form->RunCommand(Command::BacDir);
  EXPECT_EQ(t.read("E:\\A\\B\\C\\X.TXT"), "x");
  EXPECT_EQ(t.read("E:\\A\\B\\C\\SUB\\Y.TXT"), "y");
  EXPECT_EQ(t.platform().CurrentDrive(), 'C');
  EXPECT_EQ(probe().Dir1->path(), "C:\\A\\B\\C");
  EXPECT_EQ(probe().File1.path(), "C:\\A\\B\\C");
  EXPECT_EQ(probe().lblStatus->caption(), status);
  EXPECT_THAT(EntriesOf(probe().List1), ElementsAre("X.TXT"));
}

TEST_F(TreeBackupTest, OnlyFilesThroughTheNamePatternAreBackedUp) {
  t.file("C:\\PROG\\RUN.EXE", "exe", kStamp);
  t.file("C:\\PROG\\GO.BAT", "bat", kStamp);
  t.file("C:\\PROG\\README.TXT", "txt", kStamp);
  t.dir("E:\\PROG");
  Open("C:\\PROG");
  gNoFileList = -1;  // after the start-up, which reads the options afresh
  probe().File1.setPattern("*.exe;*.com;*.bat");
  ExpectSelectorChoosing("E:\\");
  form->RunCommand(Command::BacDir);
  EXPECT_TRUE(t.exists("E:\\PROG\\RUN.EXE"));
  EXPECT_TRUE(t.exists("E:\\PROG\\GO.BAT"));
  EXPECT_FALSE(t.exists("E:\\PROG\\README.TXT"));
}

TEST_F(TreeBackupTest, StopDuringTheSecondOfFiveDirectories) {
  struct Case {
    const char* name;
    bool direct;
    bool stopBeforeOk;  // dialog mode: Stop instead of Ok, else Stop while Ok copies
    int copied;
  } const cases[] = {
      {"direct: after the current file", true, false, 3},
      {"dialog: Stop before Ok leaves the directory out", false, true, 2},
      {"dialog: Stop while copying ends the directory after the file in work", false, false, 3},
  };
  FiveDirectories();
  form->show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(t.host("E:\\T"));
    t.dir("E:\\T");
    for (const char* dir : {"E:\\T\\D1", "E:\\T\\D2", "E:\\T\\D3", "E:\\T\\D4"}) t.dir(dir);
    gNoFileList = c.direct ? -1 : 0;
    ExpectSelectorChoosing("E:\\");
    int directory = 0;
    if (c.direct) {
      std::string lastSource;
      t.ui().OnYield([&, lastSource]() mutable {
        if (!probe().frameProCent->isVisible()) return;  // the walker yields too
        if (probe().lblSourcePath->text().toStdString() != lastSource) {
          lastSource = probe().lblSourcePath->text().toStdString();
          if (++directory == 2) probe().cmdStpBackingAllDir->click();
        }
      });
    } else {
      for (int i = 1; i <= 2; ++i) {
        ExpectBac([&, i, stopBeforeOk = c.stopBeforeOk](frmBac& bac) {
          if (i == 2 && stopBeforeOk) {
            bac.cmdStop->click();
            return;
          }
          bac.show();
          t.ui().OnYield([&, i] {
            if (i == 2 && bac.isVisible()) bac.cmdStop->click();
          });
          bac.cmdOk_Click();
          t.ui().OnYield({});
        });
      }
    }
    form->RunCommand(Command::BacDir);
    t.ui().OnYield({});
    EXPECT_EQ(FilesBelow("E:\\T"), c.copied);
    t.ui().VerifyDone();
  }
}

TEST_F(TreeBackupTest, AStopLeftOverFromAnEarlierBackupDoesNotShortenARun) {
  FiveDirectories();
  gNoFileList = -1;  // after the start-up, which reads the options afresh
  t.ui().OnYield([&] {
    if (t.exists("E:\\T\\ONE.TXT")) probe().cmdStpBackingAllDir->click();
  });
  ExpectSelectorChoosing("E:\\");
  form->RunCommand(Command::BacDir);
  t.ui().OnYield({});
  ASSERT_EQ(FilesBelow("E:\\T"), 1) << "the earlier backup stopped after its first file";
  ExpectSelectorChoosing("E:\\");
  form->RunCommand(Command::BacDir);
  EXPECT_EQ(FilesBelow("E:\\T"), 10);
}

TEST_F(TreeBackupTest, ATargetOnTheSourceDriveCopiesNothing) {
  FiveDirectories();
  gNoFileList = -1;  // after the start-up, which reads the options afresh
  gMsgNoFiles = 0;
  ExpectSelectorChoosing("C:\\");
  form->RunCommand(Command::BacDir);
  EXPECT_THAT(t.ui().boxes(), IsEmpty());
  EXPECT_EQ(t.read("C:\\T\\D2\\ONE.TXT"), "one");
  EXPECT_THAT(t.leftoverTemporaries("C:\\T"), IsEmpty());
  EXPECT_EQ(FilesBelow("E:\\T"), 0);
}

TEST_F(TreeBackupTest, CancelBeforeAnyCopyAtASelectorOrADirectoryQuestion) {
  t.file("C:\\A\\X.TXT", "x", kStamp);
  t.file("C:\\A\\SUB\\Y.TXT", "y", kStamp);
  Open("C:\\A");
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) { dynamic_cast<frmSelectFD&>(f).cmdCancel_Click(); });
  form->RunCommand(Command::BacDir);
  EXPECT_FALSE(t.exists("E:\\A"));

  ExpectSelectorChoosing("E:\\");
  ExpectCreate("E:\\A");
  ExpectCreate("E:\\A\\SUB", mb::kCancel);
  form->RunCommand(Command::BacDir);
  EXPECT_TRUE(t.exists("E:\\A")) << "directories already made stay";
  EXPECT_FALSE(t.exists("E:\\A\\X.TXT"));
  EXPECT_EQ(t.platform().CurrentDrive(), 'C');
}

TEST_F(TreeBackupTest, ATargetDirectoryThatCannotBeMadeEndsTheRunBeforeAnyCopy) {
  t.file("C:\\A\\X.TXT", "x", kStamp);
  t.file("E:\\A", "a file where the directory should go");
  Open("C:\\A");
  ExpectSelectorChoosing("E:\\");
  ExpectCreate("E:\\A");
  t.ui().ExpectMsgBox("Dovra cannot create E:\\A\rPath/File access error: E:\\A", mb::kOkOnly | mb::kCritical, "",
                      mb::kOk);
  form->RunCommand(Command::BacDir);
  EXPECT_EQ(t.read("E:\\A"), "a file where the directory should go");
}

// The ZIP disk is a tmpfs of 64 KiB: the start directory's set does not fit and is left
// with the message, the run goes on with the subdirectory.
TEST_F(TreeBackupTest, ADirectoryThatDoesNotFitTheZipDiskIsLeftAndTheRunGoesOn) {
  testing::ScratchMount zip;
  if (!zip.MountTmpfs(t.host("E:\\"), "size=64k")) GTEST_SKIP() << zip.reason();
  t.file("C:\\T\\BIG.BIN", std::string(100 * 1024, 'b'), kStamp);
  t.file("C:\\T\\SUB\\ONE.TXT", "one", kStamp);
  t.file("C:\\T\\SUB\\TWO.TXT", "two", kStamp);
  t.dir("E:\\T\\SUB");
  const uint64_t freeBytes = QueryDiskSpace("E:\\").value().freeBytes;
  Open("C:\\T");
  gNoFileList = -1;  // after the start-up, which reads the options afresh
  ExpectSelectorChoosing("E:\\");
  t.ui().ExpectMsgBox("Not enough space on target disk!\rPlease deselect some more files!\r\rTargetdisk:  " +
                          GroupDigits(static_cast<int64_t>(freeBytes)) + " bytes \rYou need   :  102 400 bytes ",
                      mb::kRetryCancel | mb::kInformation, "", mb::kRetry);
  form->RunCommand(Command::BacDir);
  EXPECT_FALSE(t.exists("E:\\T\\BIG.BIN"));
  EXPECT_EQ(t.read("E:\\T\\SUB\\TWO.TXT"), "two");
  EXPECT_THAT(t.leftoverTemporaries("E:\\T"), IsEmpty());
}

// Without the list the sets leave the current directory to the run, which ends in the
// last directory whose set ran to its end, as when each set went back to its own source:
// a last set that does not fit leaves the one before it current. The ZIP disk is a tmpfs
// of 64 KiB; the start directory has nothing new, so its room stays as measured.
struct RunEndCase {
  const char* name;
  bool lastFits;
  const char* current;
};

class TreeBackupEndTest : public TreeBackupTest, public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(TreeBackupEndTest, ARunWithoutTheListEndsInTheLastDirectoryWhoseSetRan) {
  const RunEndCase& c = GetParam();
  testing::ScratchMount zip;
  if (!zip.MountTmpfs(t.host("E:\\"), "size=64k")) GTEST_SKIP() << zip.reason();
  t.file("C:\\T\\ONE.TXT", "one", kStamp);
  t.file("E:\\T\\ONE.TXT", "one", kStamp);
  t.file("C:\\T\\SUB\\BIG.BIN", std::string(c.lastFits ? 10 : 100 * 1024, 'b'), kStamp);
  t.dir("E:\\T\\SUB");
  const uint64_t freeBytes = QueryDiskSpace("E:\\").value().freeBytes;
  Open("C:\\T");
  gNoFileList = -1;  // after the start-up, which reads the options afresh
  gMsgNoFiles = 0;
  ExpectSelectorChoosing("E:\\");
  if (!c.lastFits) {
    t.ui().ExpectMsgBox("Not enough space on target disk!\rPlease deselect some more files!\r\rTargetdisk:  " +
                            GroupDigits(static_cast<int64_t>(freeBytes)) + " bytes \rYou need   :  102 400 bytes ",
                        mb::kRetryCancel | mb::kInformation, "", mb::kRetry);
  }
  form->RunCommand(Command::BacDir);
  EXPECT_EQ(t.exists("E:\\T\\SUB\\BIG.BIN"), c.lastFits);
  EXPECT_EQ(t.platform().CurDir('C'), c.current);
  EXPECT_EQ(t.platform().CurrentDrive(), 'C');
}

INSTANTIATE_TEST_SUITE_P(Sets, TreeBackupEndTest,
                         ::testing::Values(RunEndCase{"EverySetFits", true, "C:\\T\\SUB"},
                                           RunEndCase{"TheLastSetDoesNotFit", false, "C:\\T"}),
                         [](const ::testing::TestParamInfo<RunEndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dovra
