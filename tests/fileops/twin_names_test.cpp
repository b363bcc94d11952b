// Names that differ only in case are two files: every command that copies, moves, renames,
// backs up or makes a folder keeps README and readme apart where the disk tells cases
// apart; on a FAT disk, which holds only one of them, the second is told and the first's
// copy stays whole. Only a typed path finds a folder the disk spells in another case.

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/backup_copy.h"
#include "backup/backup_engine.h"
#include "backup/tree_backup.h"
#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/start_directory.h"
#include "core/text_helpers.h"
#include "fileops/copy_move_logic.h"
#include "fileops/rename_delete_logic.h"
#include "mainwin/globals.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/listed_selection.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/shared_settings.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStamp = 1'600'000'000;  // an even second
const std::string kFirstBytes = "the first twin";
const std::string kSecondBytes = "the second twin, longer";

struct Twins {
  const char* first;
  const char* second;
};

const Twins kTwins[] = {{"README", "readme"}, {"Ärger.txt", "ärger.txt"}, {"Notes.TXT", "notes.txt"}};

class TwinNames : public testing::FileCommandTest {
 protected:
  TwinNames() { testing::ResetSharedSettings(); }

  // The file `name` in `dir` (folders below it made as needed), by host path: a DOS path
  // given to the fixture would be looked up by the very rule under test.
  void Put(const std::string& dir, const std::string& name, const std::string& bytes) {
    t.dir(dir);
    const std::string host = t.host(dir) + "/" + name;
    testing::WriteHostFile(host, bytes);
    const struct timespec times[2] = {{kStamp, 0}, {kStamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  }
  std::string Read(const std::string& dir, const std::string& name) const {
    return testing::ReadHostFile(t.host(dir) + "/" + name);
  }

  // `dir` holding both twins, each with bytes of its own, and `others` more files.
  void MakeTwins(const Twins& c, const std::string& dir, int others = 0) {
    Put(dir, c.first, kFirstBytes);
    Put(dir, c.second, kSecondBytes);
    for (int i = 0; i < others; ++i) Put(dir, "OTHER" + std::to_string(i) + ".TXT", "other");
  }

  // Every file of `dir` by name with its bytes, as the disk holds them.
  std::map<std::string, std::string> Files(const std::string& dir) const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(t.host(dir))) {
      if (e.is_regular_file()) files[e.path().filename().string()] = testing::ReadHostFile(e.path().string());
    }
    return files;
  }

  // Both twins in `dir`, each holding its own bytes.
  void ExpectBothTwins(const std::string& dir, const Twins& c) {
    const std::map<std::string, std::string> files = Files(dir);
    EXPECT_EQ(files.count(c.first) ? files.at(c.first) : "(missing)", kFirstBytes);
    EXPECT_EQ(files.count(c.second) ? files.at(c.second) : "(missing)", kSecondBytes);
    EXPECT_TRUE(t.leftoverTemporaries(dir).empty());
  }

  // A folder path of `drive` not used before in this test.
  std::string FreshFolder(char drive) { return std::string(1, drive) + ":\\F" + std::to_string(++folders_); }

  // Runs `run` for each pair of kTwins, with a source folder of its own holding both twins
  // (and `others` more files) and an empty target folder of its own.
  void ForEachPair(const std::function<void(const Twins&, const std::string&, const std::string&)>& run,
                   int others = 0) {
    for (const Twins& c : kTwins) {
      SCOPED_TRACE(std::string(c.first) + (others ? ", in a larger set" : ""));
      const std::string source = FreshFolder('C');
      const std::string target = FreshFolder('D');
      MakeTwins(c, source, others);
      t.dir(target);
      run(c, source, target);
    }
  }

  Selection FileSetOf(const std::string& source, const Twins& c, int others) {
    std::vector<std::string> names{c.first, c.second};
    for (int i = 0; i < others; ++i) names.push_back("OTHER" + std::to_string(i) + ".TXT");
    return testing::ListedSelection(source, names);
  }

 private:
  int folders_ = 0;
};

TEST_F(TwinNames, TheCopyCommandCopiesBothWithoutAQuestion) {
  ForEachPair([this](const Twins& c, const std::string& source, const std::string& target) {
    Open(source);
    Select({c.first, c.second});
    ExpectSelectorOk(target);  // neither twin is there: no question
    form->RunCommand(Command::Copy);
    t.ui().VerifyDone();
    ExpectBothTwins(target, c);
  });
}

TEST_F(TwinNames, FileCopyWritesEachToItsOwnName) {
  ForEachPair([this](const Twins& c, const std::string& source, const std::string& target) {
    FileCopy(source + "\\" + c.first, target + "\\" + c.first);
    FileCopy(source + "\\" + c.second, target + "\\" + c.second);
    ExpectBothTwins(target, c);
    EXPECT_EQ(fs::last_write_time(t.host(target) + "/" + c.second), fs::last_write_time(t.host(source) + "/" + c.second));
  });
}

TEST_F(TwinNames, TheMoveCommandMovesBoth) {
  ForEachPair([this](const Twins& c, const std::string& source, const std::string& target) {
    Open(source);
    Select({c.first, c.second});
    ExpectSelectorOk(target, "Directory Selecter  for   MOVE");
    form->RunCommand(Command::Move);
    t.ui().VerifyDone();
    ExpectBothTwins(target, c);
    EXPECT_TRUE(Files(source).empty());
  });
}

TEST_F(TwinNames, RenamingToTheOtherTwinsNameMakesTheSecondTwin) {
  for (const Twins& c : kTwins) {
    SCOPED_TRACE(c.first);
    const std::string dir = FreshFolder('C');
    Put(dir, c.first, kFirstBytes);
    Put(dir, "NEW", kSecondBytes);
    Open(dir);
    Select({"NEW"});
    t.ui().ExpectInputBox(RenamePrompt("NEW"), "RENAME", "NEW", c.second);
    form->RunCommand(Command::Rename);
    t.ui().VerifyDone();
    ExpectBothTwins(dir, c);
    EXPECT_TRUE(Listed(c.first));
    EXPECT_TRUE(Listed(c.second));
  }
}

// The set of a few files asks the disk per file, a larger one reads both directories once:
// either way each twin is weighed against its own copy, and only its own copy is replaced.
TEST_F(TwinNames, TheBackupCopiesBothAndLaterOnlyTheOneThatChanged) {
  for (const int others : {0, 8}) {
    ForEachPair(
        [&](const Twins& c, const std::string& source, const std::string& target) {
          Open(source);
          BackupFilesDirect(*form, FileSetOf(source, c, others), target);
          t.ui().VerifyDone();
          ExpectBothTwins(target, c);

          testing::WriteHostFile(t.host(source) + "/" + c.second, "the second twin, changed");
          BackupFilesDirect(*form, FileSetOf(source, c, others), target);
          t.ui().VerifyDone();
          EXPECT_EQ(Read(target, c.first), kFirstBytes);
          EXPECT_EQ(Read(target, c.second), "the second twin, changed");
        },
        others);
  }
}

// Twin folders too: the second folder's copy is made beside the first's, never merged into it.
TEST_F(TwinNames, TheTreeBackupKeepsTwinFilesAndTwinFoldersApart) {
  for (const Twins& c : kTwins) {
    SCOPED_TRACE(c.first);
    const std::string tree = FreshFolder('C');
    const std::string mirror = "D" + tree.substr(1);
    MakeTwins(c, tree);
    Put(tree + "\\SUB", std::string(c.first) + "/IN.TXT", kFirstBytes);
    Put(tree + "\\SUB", std::string(c.second) + "/IN.TXT", kSecondBytes);
    // An earlier backup made the first twin folder's copy only.
    Put(mirror + "\\SUB", std::string(c.first) + "/IN.TXT", kFirstBytes);
    Open(tree);
    gNoFileList = -1;  // copied at once, as the settings file may say
    gMsgNoFiles = 0;
    ExpectSelectorOk("D:\\", "Directory Selecter  for   BACK UP to ZIP drive");
    const std::string missing = mirror + "\\SUB\\" + c.second;
    t.ui().ExpectMsgBox(missing + "\rdoes not exist on target disk!  Do you want me to create \r" + missing,
                        mb::kOkCancel | mb::kQuestion, "", mb::kOk);
    BackupTreeToZip(*form);
    t.ui().VerifyDone();
    ExpectBothTwins(mirror, c);
    EXPECT_EQ(Read(mirror + "\\SUB", std::string(c.first) + "/IN.TXT"), kFirstBytes);
    EXPECT_EQ(Read(mirror + "\\SUB", std::string(c.second) + "/IN.TXT"), kSecondBytes);
  }
}

TEST_F(TwinNames, ANewDirectoryBesideItsTwinIsMade) {
  for (const Twins& c : kTwins) {
    SCOPED_TRACE(c.first);
    const std::string dir = FreshFolder('C');
    Put(dir, std::string(c.first) + "/IN.TXT", kFirstBytes);
    Open(dir);
    t.ui().ExpectInputBox("Please enter new sub directory name for " + dir, "", "", c.second);
    form->RunCommand(Command::PopAddDir);
    t.ui().VerifyDone();
    EXPECT_TRUE(fs::is_directory(t.host(dir) + "/" + c.second));
    EXPECT_TRUE(fs::is_empty(t.host(dir) + "/" + c.second));
    EXPECT_EQ(Read(dir, std::string(c.first) + "/IN.TXT"), kFirstBytes);
  }
}

// A path a person typed, or one read from a stored file, still finds the folder that the
// disk spells in another case.
TEST_F(TwinNames, ATypedPathFindsTheFolderInAnotherCase) {
  t.file("C:\\WORK\\A.TXT", "a", kStamp);
  t.dir("D:\\Müll");
  Open();
  Select({"A.TXT"});
  ExpectSelectorOk("d:\\MÜLL");
  form->RunCommand(Command::Copy);
  t.ui().VerifyDone();
  EXPECT_EQ(Files("D:\\Müll"), (std::map<std::string, std::string>{{"A.TXT", "a"}}));
  EXPECT_EQ(form->LastTargetDir(), "D:\\Müll\\");

  ChangeToStartDirectory(t.platform(), "d:\\müll", "/");
  EXPECT_EQ(t.platform().CurDir(), "D:\\Müll") << "the command line";
}

// On FAT, which keeps one name for both cases, the second twin cannot be stored beside the
// first: it is told, and the first's copy stays whole. (fusefat stores no names beyond ASCII,
// so the twins here are ASCII ones.)
class TwinNamesOnFat : public TwinNames {
 protected:
  void SetUp() override {
    if (!fat_.MountAnyFat(t.root() + "/fat.img", t.host("A:\\"), 1440)) GTEST_SKIP() << fat_.reason();
    for (const char* name : {"README", "readme", "Notes.TXT", "notes.txt"}) Put("C:\\WORK", name, std::string(name) + " bytes");
  }
  void TearDown() override {
    form.reset();
    t.platform().ChDrive('C');
  }
  static std::string TakenText(const std::string& target, const std::string& held) {
    return DosErrorText(kErrFileExists) + ": " + target + ": the disk does not tell names apart by case and holds " +
           held + " there already";
  }
  // A:\ holds README and Notes.TXT, each with its own bytes, and nothing else.
  void ExpectFirstTwinsWhole() {
    EXPECT_EQ(Files("A:\\"),
              (std::map<std::string, std::string>{{"Notes.TXT", "Notes.TXT bytes"}, {"README", "README bytes"}}));
    EXPECT_TRUE(t.leftoverTemporaries("A:\\").empty());
  }
  testing::ScratchMount fat_;
};

// What the Copy and Move commands ask and do for each file: the second twin is not taken for
// the first's copy (no existing-file question), and its copy or move fails with the reason.
// (The commands themselves run on a drive that tells its size: fusefat tells none, which asks
// for room before every file.)
TEST_F(TwinNamesOnFat, TheSecondTwinIsNoExistingTargetAndItsCopyFails) {
  FileCopy("C:\\WORK\\README", "A:\\README");
  int16_t exists = 0;
  EXPECT_EQ(NeedsCopy("C:\\WORK\\readme", "A:\\readme", exists), 1);
  EXPECT_EQ(exists, 0) << "no question showing README's details for readme";
  EXPECT_EQ(NeedsCopy("C:\\WORK\\README", "A:\\README", exists), 0);
  EXPECT_EQ(exists, 1);
  const testing::ThrownDosError copied = testing::DosErrorOf([] { FileCopy("C:\\WORK\\readme", "A:\\readme"); });
  EXPECT_EQ(copied.number, kErrFileExists);
  EXPECT_EQ(copied.message, TakenText("A:\\readme", "README"));
  const testing::ThrownDosError moved = testing::DosErrorOf([] { MoveFile("C:\\WORK\\readme", "A:\\readme"); });
  EXPECT_EQ(moved.number, kErrFileExists);
  EXPECT_EQ(Read("C:\\WORK", "readme"), "readme bytes") << "the source stays";
  FileCopy("C:\\WORK\\Notes.TXT", "A:\\Notes.TXT");
  ExpectFirstTwinsWhole();

  // A change of case alone still renames.
  Name("A:\\README", "A:\\readme");
  EXPECT_EQ(Files("A:\\").count("readme"), 1u);
  EXPECT_EQ(Files("A:\\").count("README"), 0u);
}

// A folder too: the twin of a folder there is no folder of its own, and cannot be made; a
// typed name still finds the folder.
TEST_F(TwinNamesOnFat, TheTwinOfAFolderIsNeitherThereNorMade) {
  MkDir("A:\\DOCS");
  EXPECT_FALSE(ProbeDrive("A:\\docs", false, NameFrom::kTarget));
  EXPECT_TRUE(ProbeDrive("A:\\docs", false, NameFrom::kTyped));
  const testing::ThrownDosError made = testing::DosErrorOf([] { MkDir("A:\\docs"); });
  EXPECT_EQ(made.number, kErrPathFileAccess);
  EXPECT_EQ(made.message, DosErrorText(kErrPathFileAccess) + ": A:\\docs: the disk does not tell names apart by case "
                                                            "and holds DOCS there already");
}

TEST_F(TwinNamesOnFat, TheBackupTellsTheSecondTwinAndGoesOn) {
  Open();
  const Selection files = testing::ListedSelection("C:\\WORK", {"README", "readme", "Notes.TXT", "notes.txt"});
  t.ui().ExpectMsgBox(CopyFailureText("C:\\WORK\\readme", "A:\\readme", TakenText("A:\\readme", "README"), false),
                      mb::kYesNo | mb::kExclamation, "", mb::kYes);
  t.ui().ExpectMsgBox(
      CopyFailureText("C:\\WORK\\notes.txt", "A:\\notes.txt", TakenText("A:\\notes.txt", "Notes.TXT"), false),
      mb::kYesNo | mb::kExclamation, "", mb::kYes);
  t.ui().ExpectMsgBox(IncompleteSetText(2, 4), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  BackupFilesDirect(*form, files, "A:\\");
  t.ui().VerifyDone();
  ExpectFirstTwinsWhole();
}

}  // namespace
}  // namespace dovra
