// The record of backups as the commands write it: one run per command however many sets it
// has, a line for a set only where it has files to tell of, every file left out with its reason, a set given up or stopped recorded as stopped,
// and a record that cannot be written told once while the backup goes on.

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup_set.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/scoped_env.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::kStamp;

class BackupRecordTest : public testing::BackupFixture {
 protected:
  std::vector<std::string> RecordLines() const { return testing::RecordLinesOf(stateHome_ + "/dovra/backup.log"); }
  void SelectAll() { probe().List1->setAllSelected(true); }

  const std::string stateHome_ = t.root() + "/state";
  testing::ScopedEnv stateEnv_{"XDG_STATE_HOME", stateHome_};
};

TEST_F(BackupRecordTest, FilesLeftOutByTheWeighingAndInTheListAreRecordedWithTheirReasons) {
  t.file("C:\\WORK\\EMPTY.TXT", "", kStamp);
  t.file("A:\\EMPTY.TXT", "kept", kStamp - 10);
  t.file("C:\\WORK\\SKIP.TXT", "skip", kStamp);
  t.file("C:\\WORK\\TAKE.TXT", "take it", kStamp);
  Open();
  SelectAll();
  ExpectSelectorChoosing("A:\\");
  t.ui().ExpectMsgBox("Source: C:\\WORK\\EMPTY.TXT    0  bytes !\rTarget: A:\\EMPTY.TXT    4 bytes\r\r"
                      "Dovra will not bac up this file !",
                      mb::kOkOnly | mb::kCritical, "", mb::kOk);
  ExpectBac([](frmBac& bac) {
    bac.ListBac->setSelected(0, true);  // SKIP.TXT
    bac.cmdOk_Click();
  });
  form->RunCommand(Command::Bac);
  EXPECT_EQ(t.read("A:\\TAKE.TXT"), "take it");
  EXPECT_THAT(RecordLines(), ElementsAre("start\tfiles with the list", "set\tC:\\WORK\\\tA:\\\tlabel WORK",
                                         std::string("left-out\tC:\\WORK\\EMPTY.TXT\tA:\\EMPTY.TXT\t") + kLeftOutEmpty,
                                         "left-out\tC:\\WORK\\SKIP.TXT\tA:\\SKIP.TXT\tleft out in the list",
                                         "copied\tC:\\WORK\\TAKE.TXT\tA:\\TAKE.TXT\t7 bytes",
                                         "end\t1 copied, 2 left out, 0 failed"));
}

TEST_F(BackupRecordTest, ASetCancelledInTheListIsRecordedAsStoppedAndACancelledSelectorNotAtAll) {
  t.file("C:\\WORK\\ONE.TXT", "one", kStamp);
  Open();
  SelectAll();
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) { dynamic_cast<frmSelectFD&>(f).cmdCancel_Click(); });
  form->RunCommand(Command::Bac);
  EXPECT_THAT(RecordLines(), IsEmpty()) << "no backup ran";

  SelectAll();
  ExpectSelectorChoosing("A:\\");
  ExpectBac([](frmBac& bac) { bac.cmdCancel_Click(); });
  form->RunCommand(Command::Bac);
  EXPECT_FALSE(t.exists("A:\\ONE.TXT"));
  EXPECT_THAT(RecordLines(), ElementsAre("start\tfiles with the list", "set\tC:\\WORK\\\tA:\\\tlabel WORK",
                                         "stopped\t0 copied, 0 left out, 0 failed"));
}

// One run however many directories; a directory with nothing to tell of adds no line, so an
// unchanged tree is not a line per directory at every backup.
TEST_F(BackupRecordTest, ATreeBackupIsOneRunWithASetLineForEachDirectoryWithFilesToTell) {
  t.file("C:\\T\\ONE.TXT", "one", kStamp);
  t.file("C:\\T\\SAME\\S.TXT", "same", kStamp);
  t.file("E:\\T\\SAME\\S.TXT", "same", kStamp);
  t.file("C:\\T\\SUB\\TWO.TXT", "two", kStamp);
  t.dir("E:\\T\\SUB");
  Open("C:\\T");
  gNoFileList = -1;  // after the start-up, which reads the options afresh
  ExpectSelectorChoosing("E:\\");
  t.ui().ExpectMsgBox("There is no files to backup from\r\rC:\\T\\SAME\rto\rE:\\T\\SAME", mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::BacDir);
  EXPECT_THAT(RecordLines(),
              ElementsAre("start\ttree backup to ZIP drive", "set\tC:\\T\\\tE:\\T\\\tno label",
                          "copied\tC:\\T\\ONE.TXT\tE:\\T\\ONE.TXT\t3 bytes", "set\tC:\\T\\SUB\\\tE:\\T\\SUB\\\tno label",
                          "copied\tC:\\T\\SUB\\TWO.TXT\tE:\\T\\SUB\\TWO.TXT\t3 bytes", "end\t2 copied, 0 left out, 0 failed"));
}

// A state folder that cannot be made (its place taken by a file): the user hears of it once
// for the whole run, and every file is backed up all the same.
TEST_F(BackupRecordTest, ARecordThatCannotBeWrittenIsToldOnceAndTheBackupGoesOn) {
  testing::WriteHostFile(stateHome_, "not a folder");
  t.file("C:\\WORK\\ONE.TXT", "one", kStamp);
  t.file("C:\\WORK\\TWO.TXT", "two", kStamp);
  Open();
  SelectAll();
  ExpectSelectorChoosing("A:\\");
  t.ui().ExpectMsgBox("Dovra could not write the record of this back up to\r" + stateHome_ + "/dovra/backup.log\r" +
                          std::strerror(ENOTDIR) + "\r\rThe back up goes on without it.",
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  form->RunCommand(Command::Bac);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("A:\\ONE.TXT"), "one");
  EXPECT_EQ(t.read("A:\\TWO.TXT"), "two");
}

}  // namespace
}  // namespace dovra
