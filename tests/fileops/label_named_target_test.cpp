// fusefat shows the volume label of a FAT floppy as an empty file in its root, named like
// the label. A file of that name copied, moved, backed up, renamed, unpacked or made there
// would be written over the label's entry and wipe the label off the disk (a later backup
// then refuses the floppy as labelled wrongly). Every writer refuses that name with the
// reason, the run goes on with the next file, and the label stays.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "backup/backup_copy.h"
#include "backup/backup_engine.h"
#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/file_overwrite.h"
#include "core/platform/host_programs.h"
#include "dialogs/dialogs_commands.h"
#include "dialogs/zip_commands.h"
#include "fileops/copy_move_logic.h"
#include "fileops/rename_delete_logic.h"
#include "tests/dialogs/zip_fixture.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/listed_selection.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/shared_settings.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStamp = 1'600'000'000;  // an even second
const std::string kLettersBytes = "the file named like the label";

// What a writer says of A:\<name> on the floppy labelled LETTERS.
std::string Refusal(int number, const std::string& target) {
  return DosErrorText(number) + ": " + target + ": the disk keeps its volume label under that name";
}

void ExpectRefusal(const std::function<void()>& write, int number, const std::string& target) {
  const testing::ThrownDosError e = testing::DosErrorOf(write);
  EXPECT_EQ(e.number, number);
  EXPECT_EQ(e.message, Refusal(number, target));
}

class LabelNamedTarget : public testing::FileCommandTest {
 protected:
  LabelNamedTarget() { testing::ResetSharedSettings(); }

  // A floppy labelled LETTERS in drive A, its label read from its image, and the folder
  // C:\WORK\LETTERS holding LETTERS and ANN.TXT. Returns false when the machine cannot
  // mount one (reason()).
  bool InsertFloppy() {
    floppy_.emplace();
    const std::string image = t.root() + "/floppy.img";
    if (!floppy_->MountFuseFat(image, t.host("A:\\"), 1440, "LETTERS")) return false;
    Drive a = *t.platform().drives().find('A');
    a.mapLabel.reset();
    a.device = image;
    a.fsType = "vfat";
    t.platform().drives().put(a);
    t.file("C:\\WORK\\LETTERS\\LETTERS", kLettersBytes, kStamp);
    t.file("C:\\WORK\\LETTERS\\ANN.TXT", "Dear Ann", kStamp);
    return true;
  }
  void EjectFloppy() {
    form.reset();
    t.platform().ChDrive('C');
    floppy_.reset();
  }
  void TearDown() override { EjectFloppy(); }

  std::string reason() const { return floppy_ ? floppy_->reason() : std::string(); }

  // The label still on the disk, its entry still empty, and no temporary left.
  void ExpectLabelWhole() {
    EXPECT_EQ(GetVolumeLabel("A:\\"), "LETTERS");
    std::error_code error;
    EXPECT_EQ(fs::file_size(t.host("A:\\") + "/LETTERS", error), 0u) << "the label's entry got bytes";
    EXPECT_FALSE(FindFile("A:\\LETTERS", NameFrom::kListing, kAttrHidden | kAttrSystem | kAttrDirectory))
        << "the label's entry became a file";
    EXPECT_TRUE(t.leftoverTemporaries("A:\\").empty());
  }

  // The Copy or Move command on ANN.TXT and LETTERS to A:\, the label's name refused.
  void CopyOrMoveAnnAndLetters(bool move) {
    Open("C:\\WORK\\LETTERS");
    Select({"ANN.TXT", "LETTERS"});
    ExpectSelectorOk("A:\\", move ? "Directory Selecter  for   MOVE" : "Directory Selecter  for   COPY");
    t.ui().ExpectMsgBox(CopyFailureMessage("LETTERS", "A:\\", move, Refusal(kErrFileExists, "A:\\LETTERS")),
                        mb::kOkOnly, "", mb::kOk);
    form->RunCommand(move ? Command::Move : Command::Copy);
    EXPECT_EQ(t.read("A:\\ANN.TXT"), "Dear Ann");
  }

  std::optional<testing::ScratchMount> floppy_;
};

struct Writer {
  const char* name;
  std::function<void()> write;
};

// Each writer on a fresh floppy; the second file of a run (ANN.TXT) still lands.
TEST_F(LabelNamedTarget, EveryWriterRefusesTheLabelsNameAndTheLabelStays) {
  const std::string source = "C:\\WORK\\LETTERS\\LETTERS";
  const Writer writers[] = {
      {"FileCopy", [&] { ExpectRefusal([&] { FileCopy(source, "A:\\LETTERS"); }, kErrFileExists, "A:\\LETTERS"); }},
      {"FileCopy to the name in small letters",
       [&] { ExpectRefusal([&] { FileCopy(source, "A:\\letters"); }, kErrFileExists, "A:\\letters"); }},
      {"FileOverwrite (the backup's copy in place)",
       [&] { ExpectRefusal([&] { FileOverwrite(source, "A:\\LETTERS"); }, kErrFileExists, "A:\\LETTERS"); }},
      {"MoveFile",
       [&] {
         ExpectRefusal([&] { MoveFile(source, "A:\\LETTERS"); }, kErrFileExists, "A:\\LETTERS");
         EXPECT_EQ(t.read(source), kLettersBytes) << "the source stays";
       }},
      {"Name on the floppy",
       [&] {
         FileCopy("C:\\WORK\\LETTERS\\ANN.TXT", "A:\\ANN.TXT");
         ExpectRefusal([] { Name("A:\\ANN.TXT", "A:\\LETTERS"); }, kErrFileExists, "A:\\LETTERS");
         EXPECT_EQ(t.read("A:\\ANN.TXT"), "Dear Ann");
       }},
      {"MkDir", [&] { ExpectRefusal([] { MkDir("A:\\LETTERS"); }, kErrPathFileAccess, "A:\\LETTERS"); }},
      {"the Copy command", [&] { CopyOrMoveAnnAndLetters(false); }},
      {"the Move command",
       [&] {
         CopyOrMoveAnnAndLetters(true);
         EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\LETTERS"), kLettersBytes) << "the source stays";
       }},
      {"the backup",
       [&] {
         Open("C:\\WORK\\LETTERS");
         t.ui().ExpectMsgBox(CopyFailureText(source, "A:\\LETTERS", Refusal(kErrFileExists, "A:\\LETTERS"), false),
                             mb::kYesNo | mb::kExclamation, "", mb::kYes);
         t.ui().ExpectMsgBox(IncompleteSetText(1, 2), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
         BackupFilesDirect(*form, testing::ListedSelection("C:\\WORK\\LETTERS", {"ANN.TXT", "LETTERS"}), "A:\\");
         EXPECT_EQ(t.read("A:\\ANN.TXT"), "Dear Ann");
       }},
      {"the Rename command",
       [&] {
         FileCopy("C:\\WORK\\LETTERS\\ANN.TXT", "A:\\ANN.TXT");
         Open("A:\\");
         Select({"ANN.TXT"});
         t.ui().ExpectInputBox(RenamePrompt("ANN.TXT"), "RENAME", "ANN.TXT", "LETTERS");
         t.ui().ExpectMsgBox(RenameFailureMessage("ANN.TXT", "LETTERS", Refusal(kErrFileExists, "A:\\LETTERS")),
                             mb::kExclamation, "", mb::kOk);
         form->RunCommand(Command::Rename);
         EXPECT_EQ(t.read("A:\\ANN.TXT"), "Dear Ann");
       }},
      {"the new directory command",
       [&] {
         Open("A:\\");
         t.ui().ExpectInputBox("Please enter new sub directory name for A:\\", "", "", "LETTERS");
         t.ui().ExpectMsgBox(Refusal(kErrPathFileAccess, "A:\\LETTERS"), mb::kCritical, "", mb::kOk);
         form->RunCommand(Command::PopAddDir);
       }},
      {"the Copy directory command (LETTERS onto the floppy labelled so)",
       [&] {
         Open("C:\\WORK\\LETTERS");
         ExpectSelectorOk("A:\\", "COPY Directory ");
         t.ui().ExpectMsgBox(Refusal(kErrPathFileAccess, "A:\\LETTERS"), mb::kCritical, "", mb::kOk);
         form->RunCommand(Command::PopCopyDir);
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    if (!InsertFloppy()) GTEST_SKIP() << reason();
    ASSERT_EQ(GetVolumeLabel("A:\\"), "LETTERS");
    w.write();
    t.ui().VerifyDone();
    ExpectLabelWhole();
    EjectFloppy();
  }
}

// unzip -n would leave the label's entry alone, as any name it finds there, but say nothing:
// the entry named like the label is left out and told, the others are unpacked.
TEST_F(LabelNamedTarget, UnzipLeavesTheLabelsNameOutAndTellsIt) {
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  if (!InsertFloppy()) GTEST_SKIP() << reason();
  t.file("C:\\WORK\\LETTERS\\L.ZIP", testing::BuildZip({{"LETTERS", kLettersBytes}, {"ANN.TXT", "Dear Ann"}}));
  HostProgramStarter starter;
  Platform real(t.platform().drives(), t.settingsHost(), t.ui(), starter, t.host("C:\\"));
  ScopedPlatform installed(real);
  real.ChDir("C:\\WORK\\LETTERS");
  Open("C:\\WORK\\LETTERS");
  InstallDialogsCommands(*form);
  Select({"L.ZIP"});
  t.ui().ExpectMsgBox(UnzipQuestion("L.ZIP", {"", "ANN.TXT", "LETTERS"}, 2), mb::kYesNo | mb::kInformation,
                      "Unzipping", mb::kYes);
  ExpectSelectorOk("A:\\", "UNZIP C:\\WORK\\LETTERS\\L.ZIP");
  t.ui().ExpectMsgBox(LeftOutMessage("C:\\WORK\\LETTERS\\L.ZIP", "A:\\",
                                     {"LETTERS: the disk keeps its volume label under that name"}),
                      mb::kOkOnly | mb::kExclamation, "Unzipping", mb::kOk);
  t.ui().ExpectMsgBox("Please do not forget to close the DOS-BOX on your taskbar !", mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Unzip);
  t.ui().VerifyDone();
  // ANN.TXT is the archive's last entry: once it is whole, unzip has been through all.
  QElapsedTimer waited;
  waited.start();
  while (testing::ReadHostFile(t.host("A:\\") + "/ANN.TXT") != "Dear Ann" && waited.elapsed() < 20000) {
    starter.Reap();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(testing::ReadHostFile(t.host("A:\\") + "/ANN.TXT"), "Dear Ann") << "unzip did not end";
  t.ui().VerifyDone();
  ExpectLabelWhole();
  form.reset();
}

}  // namespace
}  // namespace dovra
