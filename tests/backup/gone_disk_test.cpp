// Every command that writes files, with the disk of its target drive unmounted while it
// runs: a real tmpfs in drive A, found by discovery as any mount is (a RAM disk, so not a
// removable drive). What comes after the pull fails as "not ready", is told like any failed
// copy and counted as not backed up, and nothing lands in the bare folder left behind.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QPushButton>
#include <gtest/gtest.h>

#include "backup/backup_copy.h"
#include "backup/frm_sp_bac.h"
#include "backup/sp_bac_texts.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_copy.h"
#include "dialogs/dialogs_commands.h"
#include "dialogs/zip_commands.h"
#include "fileops/copy_move_logic.h"
#include "fileops/fileops_commands.h"
#include "tests/backup/backup_fixture.h"
#include "tests/dialogs/zip_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::FileSet;
using testing::kStamp;

const std::vector<std::string> kNames = {"F1.TXT", "F2.TXT", "F3.TXT"};
const std::string kNotReady = "Disk not ready: drive A:";

class GoneDiskTest;

struct WritingCommand {
  const char* name;  // in the test's name
  std::function<void(GoneDiskTest&)> run;
};

void PrintTo(const WritingCommand& c, std::ostream* out) { *out << c.name; }

class GoneDiskTest : public testing::BackupFixture, public ::testing::WithParamInterface<WritingCommand> {
 public:
  using BackupFixture::ExpectBac;
  using BackupFixture::ExpectSelectorChoosing;
  using BackupFixture::form;
  using BackupFixture::t;

  void SetUp() override {
    bare_ = t.host("A:\\");
    if (!stick_.MountTmpfs(bare_, "size=1m")) GTEST_SKIP() << stick_.reason();
    const DriveTable found = DiscoverHostDrives();
    const Drive* drive = found.driveOfHostPath(bare_);
    if (drive == nullptr || drive->hostRoot != bare_) GTEST_SKIP() << "discovery finds no drive at " << bare_;
    Drive a = *drive;
    a.letter = 'A';
    a.mapLabel = "WORK";  // the floppy of C:\WORK
    t.platform().drives().put(a);
    for (const std::string& name : kNames) t.file("C:\\WORK\\" + name, name, kStamp);
    Open();
    InstallFileopsCommands(*form);
    InstallDialogsCommands(*form);
  }

  // The stick goes once the first file of the set is in `targetDir` on it, between two
  // files.
  void PullAfterTheFirstFile(const std::string& targetDir = "A:\\") {
    const std::string first = t.host(targetDir + kNames[0]);
    t.ui().OnYield([this, first] {
      if (fs::exists(first)) stick_.Unmount();
    });
  }

  void Select(const std::vector<std::string>& names) {
    probe().List1->setAllSelected(false);
    const std::vector<std::string> listed = probe().FileNames();
    for (size_t i = 0; i < listed.size(); ++i) {
      if (std::find(names.begin(), names.end(), listed[i]) != names.end()) {
        probe().List1->setSelected(static_cast<int>(i), true);
      }
    }
  }

  // Copy or Move of the three files to A:\, the stick pulled after the first.
  void CopyOrMoveAll(bool move) {
    Select(kNames);
    ExpectSelectorChoosing("A:\\");
    PullAfterTheFirstFile();
    for (size_t i = 1; i < kNames.size(); ++i) {
      t.ui().ExpectMsgBox(CopyFailureMessage(kNames[i], "A:\\", move, kNotReady), mb::kOkOnly, "", mb::kOk);
    }
    form->RunCommand(move ? Command::Move : Command::Copy);
  }

  // The selector comes; the stick goes while it is open; the user presses OK on A:\.
  void ExpectPullInTheSelector() {
    t.ui().ExpectModal("frmSelectFD", [this](ModalForm& f) {
      stick_.Unmount();
      auto& s = dynamic_cast<frmSelectFD&>(f);
      s.Dir1->setPath("A:\\");
      s.cmdOk_Click();
    });
  }

  // The backup's question after each file that failed, answered Yes, and its closing box.
  void ExpectBackupFailures(const std::string& targetDir) {
    for (size_t i = 1; i < kNames.size(); ++i) {
      t.ui().ExpectMsgBox(CopyFailureText("C:\\WORK\\" + kNames[i], targetDir + kNames[i], kNotReady, false),
                          mb::kYesNo | mb::kExclamation, "", mb::kYes);
    }
    t.ui().ExpectMsgBox(IncompleteSetText(2, 3), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  }

  void ExpectBacOk() {
    ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  }

  std::vector<std::string> BareFolder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(bare_)) names.push_back(e.path().string());
    return names;
  }

  std::string bare_;
  testing::ScratchMount stick_;
};

const WritingCommand kCommands[] = {
      {"Copy", [](GoneDiskTest& g) { g.CopyOrMoveAll(false); }},
      {"Move",
       [](GoneDiskTest& g) {
         g.CopyOrMoveAll(true);
         EXPECT_FALSE(g.t.exists("C:\\WORK\\F1.TXT"));
         EXPECT_TRUE(g.t.exists("C:\\WORK\\F2.TXT")) << "a move that failed keeps its source";
         EXPECT_TRUE(g.t.exists("C:\\WORK\\F3.TXT"));
       }},
      {"BackUpWithTheFileList",
       [](GoneDiskTest& g) {
         g.Select(kNames);
         g.ExpectSelectorChoosing("A:\\");
         g.ExpectBacOk();
         g.PullAfterTheFirstFile();
         g.ExpectBackupFailures("A:\\");
         g.form->RunCommand(Command::Bac);
       }},
      {"BackUpWithoutTheFileList",
       [](GoneDiskTest& g) {
         g.PullAfterTheFirstFile();
         g.ExpectBackupFailures("A:\\");
         const Selection files = FileSet("C:\\WORK", kNames);
         BackupFilesDirect(*g.form, files, "A:\\");
       }},
      {"SpecialBackUpToTheFloppy",
       [](GoneDiskTest& g) {
         testing::WriteHostFile(g.t.settingsHost() + "/BAC.DIR", "A\r\nC:\\WORK\r\n");
         g.form->RunCommand(Command::BacSpecial);
         frmSp_Bac* special = g.form->findChild<frmSp_Bac*>();
         ASSERT_NE(special, nullptr);
         g.t.ui().ExpectMsgBox(ToFloppyQuestion("C:\\WORK"), mb::kYesNoCancel | mb::kInformation, "", mb::kYes);
         g.ExpectBacOk();
         g.PullAfterTheFirstFile();
         g.ExpectBackupFailures("A:\\");
         special->cmdC_to_A->click();
         special->cmdCancel->click();
       }},
      {"TreeBackUp",
       [](GoneDiskTest& g) {
         gNoFileList = -1;  // after the start-up, which reads the options afresh
         g.ExpectSelectorChoosing("A:\\");
         g.t.ui().ExpectMsgBox("A:\\WORK\rdoes not exist on target disk!  Do you want me to create \rA:\\WORK",
                               mb::kOkCancel | mb::kQuestion, "", mb::kOk);
         g.PullAfterTheFirstFile("A:\\WORK\\");
         g.ExpectBackupFailures("A:\\WORK\\");
         g.form->RunCommand(Command::BacDir);
       }},
      {"Unzip",
       [](GoneDiskTest& g) {
         g.t.file("C:\\WORK\\R.ZIP", testing::BuildZip({{"R.TXT"}}));
         g.form->ReadShownFolderAgain();
         g.Select({"R.ZIP"});
         g.t.ui().ExpectMsgBox(UnzipQuestion("R.ZIP", {"", "R.TXT"}, 1), mb::kYesNo | mb::kInformation, "Unzipping",
                               mb::kYes);
         g.ExpectPullInTheSelector();
         g.t.ui().ExpectMsgBox(kNotReady, mb::kCritical, "", mb::kOk);
         g.form->RunCommand(Command::Unzip);
         EXPECT_TRUE(g.t.starter().started.empty());
       }},
      {"CopyDirectory",
       [](GoneDiskTest& g) {
         g.ExpectPullInTheSelector();
         g.t.ui().ExpectMsgBox(kNotReady, mb::kCritical, "", mb::kOk);
         g.form->RunCommand(Command::CopyDir);
         EXPECT_TRUE(g.t.starter().started.empty());
       }},
};

TEST_P(GoneDiskTest, NothingIsWrittenIntoTheBareFolderOfADiskThatWent) {
  GetParam().run(*this);
  t.ui().VerifyDone();
  t.ui().OnYield({});
  EXPECT_EQ(BareFolder(), std::vector<std::string>{}) << "written into the mount point on C:";
}

// The disk goes while a file is on its way (between two chunks of it): the copy fails as
// not ready, not with what the bare folder then answers for the half-written file.
TEST_F(GoneDiskTest, ADiskPulledInTheMiddleOfAFileFailsItAsNotReady) {
  t.file("C:\\WORK\\BIG.BIN", std::string(20u << 20, 'b'));
  t.ui().OnYield([this] { stick_.Unmount(); });
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    stick_.Unmount();  // a stick with room for the file
    ASSERT_TRUE(stick_.MountTmpfs(bare_, "size=64m")) << stick_.reason();
    const testing::ThrownDosError e = testing::DosErrorOf([move] {
      if (move) {
        MoveFile("C:\\WORK\\BIG.BIN", "A:\\BIG.BIN");
      } else {
        FileCopy("C:\\WORK\\BIG.BIN", "A:\\BIG.BIN");
      }
    });
    EXPECT_EQ(e.number, kErrDiskNotReady) << e.message;
    EXPECT_EQ(e.message, kNotReady);
    EXPECT_EQ(BareFolder(), std::vector<std::string>{}) << "written into the mount point on C:";
    EXPECT_TRUE(t.exists("C:\\WORK\\BIG.BIN")) << "the source of a move that failed stays";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommandThatWrites, GoneDiskTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<WritingCommand>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dovra
