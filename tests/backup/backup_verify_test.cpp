// Every kind of backup with "Verify each backup copy" on, to a real disk in drive A (a tmpfs,
// and a FAT image served by fusefat), one copy made to read back wrong after it was written:
// the copy is told as a failed one with go on / stop, left with the oldest time its disk
// holds so that the next backup takes it again, counted among the files not backed up, and
// the run's record holds every file with what became of it.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup_copy.h"
#include "backup/backup_log.h"
#include "backup/backup_set.h"
#include "backup/frm_sp_bac.h"
#include "backup/sp_bac_texts.h"
#include "core/platform/copy_verify.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_ops.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_mounts.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FileSet;
using testing::kStamp;

const std::vector<std::string> kNames = {"F1.TXT", "F2.TXT", "F3.TXT"};
constexpr const char* kBadName = "F2.TXT";
constexpr const char* kDiffers = "the copy on the backup disk differs from the source";

// The medium in drive A.
enum class Medium { kTmpfs, kFuseFat };

class VerifyTest;

struct BackupKindCase {
  const char* name;
  const char* recordKind;  // the kind its start line names
  const char* sourceDir;   // the folder on view, whose files are backed up
  const char* targetDir;   // where they land
  std::function<void(VerifyTest&)> run;
};

void PrintTo(const BackupKindCase& c, std::ostream* out) { *out << c.name; }

class VerifyTest : public testing::BackupFixture,
                   public ::testing::WithParamInterface<std::tuple<Medium, BackupKindCase>> {
 public:
  using BackupFixture::ExpectBac;
  using BackupFixture::ExpectSelectorChoosing;
  using BackupFixture::form;
  using BackupFixture::probe;
  using BackupFixture::t;

  void SetUp() override {
    const std::string mountPoint = t.host("A:\\");
    Drive a = *t.platform().drives().find('A');
    if (std::get<Medium>(GetParam()) == Medium::kTmpfs) {
      if (!disk_.MountTmpfs(mountPoint, "size=4m")) GTEST_SKIP() << disk_.reason();
      a.mapLabel = "WORK";
    } else {
      if (!disk_.MountFuseFat(t.root() + "/floppy.img", mountPoint, 1440, "WORK")) GTEST_SKIP() << disk_.reason();
      a.mapLabel.reset();  // the label is the image's
      a.device = t.root() + "/floppy.img";
      a.fsType = "vfat";
    }
    t.platform().drives().put(a);
    const std::string source = std::get<BackupKindCase>(GetParam()).sourceDir;
    for (const std::string& name : kNames) t.file(source + "\\" + name, name, kStamp);
    Open(source);
    gVerifyBackupCopies = true;  // after the start-up, which reads the options afresh
    SetReadBackHookForTests([](const std::string& copyHost) {
      if (!copyHost.ends_with(std::string("/") + kBadName)) return;
      // One byte changed in place, as a disk that gives back other bytes than it took.
      const int fd = open(copyHost.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, "X", 1, 0), 1);
      close(fd);
    });
  }
  void TearDown() override {
    SetReadBackHookForTests({});
    form.reset();
    t.platform().ChDrive('C');  // off the floppy, or its mount is busy
  }

  void SelectAll() { probe().List1->setAllSelected(true); }

  // The question after the copy that read back wrong, answered Yes, and the closing box.
  void ExpectTheBadCopyTold(const std::string& sourceDir, const std::string& targetDir) {
    t.ui().ExpectMsgBox(CopyFailureText(sourceDir + kBadName, targetDir + kBadName, kDiffers, false),
                        mb::kYesNo | mb::kExclamation, "", mb::kYes);
    t.ui().ExpectMsgBox(IncompleteSetText(1, 3), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  }

  const std::string recordPath_ = t.root() + "/state/dovra/backup.log";

 private:
  testing::ScratchMount disk_;
  testing::ScopedEnv stateHome_{"XDG_STATE_HOME", t.root() + "/state"};
};

const BackupKindCase kKinds[] = {
    {"WithTheList", "files with the list", "C:\\WORK", "A:\\",
     [](VerifyTest& v) {
       v.SelectAll();
       v.ExpectSelectorChoosing("A:\\");
       v.ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
       v.ExpectTheBadCopyTold("C:\\WORK\\", "A:\\");
       v.form->RunCommand(Command::Bac);
     }},
    {"WithoutTheList", "files without the list", "C:\\WORK", "A:\\",
     [](VerifyTest& v) {
       gNoFileList = -1;
       v.SelectAll();
       v.ExpectSelectorChoosing("A:\\");
       v.ExpectBac([](frmBac& bac) { bac.Form_Shown(); });
       v.ExpectTheBadCopyTold("C:\\WORK\\", "A:\\");
       v.form->RunCommand(Command::Bac);
     }},
    {"SpecialToTheFloppy", "special backup, hard disk to floppy", "C:\\WORK", "A:\\",
     [](VerifyTest& v) {
       testing::WriteHostFile(v.t.settingsHost() + "/BAC.DIR", "A\r\nC:\\WORK\r\n");
       v.form->RunCommand(Command::BacSpecial);
       frmSp_Bac* special = v.form->findChild<frmSp_Bac*>();
       ASSERT_NE(special, nullptr);
       v.t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK"), mb::kYesNoCancel | mb::kInformation, "", mb::kYes);
       v.ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
       v.ExpectTheBadCopyTold("C:\\WORK\\", "A:\\");
       special->cmdC_to_A->click();
       special->cmdCancel->click();
     }},
    // Not C:\WORK: fusefat takes the entry of the label WORK for a file of that name, so no
    // folder A:\WORK can be made there.
    {"TreeBackUp", "tree backup to ZIP drive", "C:\\DOCS", "A:\\DOCS\\",
     [](VerifyTest& v) {
       gNoFileList = -1;
       v.ExpectSelectorChoosing("A:\\");
       v.t.ui().ExpectMsgBox("A:\\DOCS\rdoes not exist on target disk!  Do you want me to create \rA:\\DOCS",
                             mb::kOkCancel | mb::kQuestion, "", mb::kOk);
       v.ExpectTheBadCopyTold("C:\\DOCS\\", "A:\\DOCS\\");
       v.form->RunCommand(Command::BacDir);
     }},
};

TEST_P(VerifyTest, ACopyThatReadsBackWrongIsToldRecordedAndDueAgain) {
  const BackupKindCase& kind = std::get<BackupKindCase>(GetParam());
  kind.run(*this);
  t.ui().VerifyDone();
  const std::string source = std::string(kind.sourceDir) + "\\";
  const std::string target = kind.targetDir;
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(t.exists(target + name));
    if (name == kBadName) {
      EXPECT_EQ(t.read(target + name), "X2.TXT") << "the bad copy stays on the disk";
      EXPECT_LT(FileMTime(target + name), kStamp) << "the bad copy is left older than its source";
    } else {
      EXPECT_EQ(t.read(target + name), name);
      EXPECT_EQ(FileMTime(target + name), kStamp);
    }
  }
  EXPECT_THAT(t.leftoverTemporaries(target), ::testing::IsEmpty());

  BackupOptions quiet;
  quiet.noSmallerMsg = true;
  const std::optional<BackupSet> next = BuildBackupSet(FileSet(kind.sourceDir, kNames).files(), source, target, quiet);
  ASSERT_TRUE(next.has_value());
  std::vector<std::string> due;
  for (const BackupEntry& e : next->entries) due.push_back(e.file.name);
  EXPECT_THAT(due, ElementsAre(kBadName)) << "the next backup takes the bad copy again, and only it";

  EXPECT_THAT(testing::RecordLinesOf(recordPath_),
              ElementsAreArray(std::vector<std::string>{
                  std::string("start\t") + kind.recordKind,
                  "set\t" + source + "\t" + target + "\tlabel WORK",
                  "copied\t" + source + "F1.TXT\t" + target + "F1.TXT\t6 bytes",
                  "failed\t" + source + "F2.TXT\t" + target + "F2.TXT\t" + kDiffers,
                  "copied\t" + source + "F3.TXT\t" + target + "F3.TXT\t6 bytes",
                  "end\t2 copied, 0 left out, 1 failed",
              }));
}

INSTANTIATE_TEST_SUITE_P(EveryBackup, VerifyTest,
                         ::testing::Combine(::testing::Values(Medium::kTmpfs, Medium::kFuseFat),
                                            ::testing::ValuesIn(kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<Medium, BackupKindCase>>& info) {
                           return std::string(std::get<Medium>(info.param) == Medium::kTmpfs ? "Tmpfs" : "FuseFat") +
                                  std::get<BackupKindCase>(info.param).name;
                         });

}  // namespace
}  // namespace dovra
