/*
 * Exercises the services that list drives, measure free space, read and set labels, and decide
 * whether a drive can be used. They take no platform argument but work on the installed one, so
 * each test builds its drives first and scripts the expected message boxes in order before the
 * call. Readiness is layered: ProbeDrive asks Retry or Cancel while a drive is empty, and
 * DriveReady probes the root of a path and adds a Disk Error box for a failure that escapes the
 * probe. ChangeToDir and SetVolumeLabel do nothing further once the user cancels.
 */
#include "core/drive_services.h"

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/platform.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::RecordingStarter;
using testing::ScriptedUi;
using testing::TempDir;
using testing::TestDrives;

const std::string kNotReadyA = "Drive A is not ready or corrupt!";
// The Disk Error box has the same two buttons but the critical icon, which keeps the two kinds of
// box apart in the scripts below.
constexpr int kNotReadyButtons = mb::kRetryCancel | mb::kExclamation;

TEST(DriveLettersTest, ListsUsableDrivesOnceAndKeepsThemForTheRun) {
  TestDrives t({{'A', kDriveRemovable, {}},
                {'B', kDriveUnknown, {}},
                {'C', kDriveFixed, {}},
                {'D', kDriveCdRom, {}},
                {'F', kDriveRemote, {}}});
  EXPECT_EQ(DriveLetters(), "ACDF");
  // Set by the first call; from then on the stored letters are the answer.
  EXPECT_EQ(t.platform().driveCache().gDriveListRead, 1);

  Drive later;
  later.letter = 'G';
  later.type = kDriveFixed;
  later.hostRoot = t.root();
  // G has a usable type and is in the live table, so only the stored list can explain why it does
  // not show up.
  t.platform().drives().put(later);
  EXPECT_EQ(DriveLetters(), "ACDF") << "a drive added after the first call is not seen";
}

TEST(ZipDriveLetterTest, IsTheFirstRemovableDriveAfterB) {
  struct Case {
    const char* name;
    std::vector<testing::TestDriveSpec> drives;
    std::string zip;
  } cases[] = {
      {"A, B, C fixed, E removable", {{'A', kDriveRemovable, {}}, {'B', kDriveRemovable, {}}, {'C', kDriveFixed, {}}, {'E', kDriveRemovable, {}}}, "E"},
      {"first of E and G", {{'C', kDriveFixed, {}}, {'E', kDriveRemovable, {}}, {'G', kDriveRemovable, {}}}, "E"},
      {"removable A and B only", {{'A', kDriveRemovable, {}}, {'B', kDriveRemovable, {}}, {'C', kDriveFixed, {}}}, ""},
      {"CD-ROM and network are no ZIP drive", {{'C', kDriveFixed, {}}, {'D', kDriveCdRom, {}}, {'F', kDriveRemote, {}}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is stored in the platform's driveCache, so each row needs a platform of its own
    // or it could see the letter of the row before.
    TestDrives t(c.drives);
    EXPECT_EQ(ZipDriveLetter(), c.zip);
    // An empty answer has to survive a second call as well, so "no ZIP drive" is a result like any
    // other.
    EXPECT_EQ(ZipDriveLetter(), c.zip) << "second call";
    EXPECT_EQ(t.platform().driveCache().gZipDrive, c.zip);
  }
}

TEST(GetFreeSpaceTest, AsksTheRootOfThePathAndReportsSizesAbove2GiB) {
  TestDrives t({{'A', kDriveRemovable, {}}, {'C', kDriveFixed, {}}, {'D', kDriveFixed, {}}});
  const std::string hostD = t.host("D:\\");
  testing::ScratchMount disk;
  // Mounting needs rights that a test run may lack, hence a skip and not a failure. The mount
  // gives D a size known in advance; tmpfs takes up memory only for what is stored in it.
  if (!disk.MountTmpfs(hostD, "size=8g")) GTEST_SKIP() << disk.reason();
  struct statvfs vfs;
  ASSERT_EQ(statvfs(hostD.c_str(), &vfs), 0);

  // Starting from -1 tells a reported 0 from a value that was never written.
  int64_t total = -1;
  int64_t free = -1;
  // The folder does not exist and the letter is lower-case: only the drive's root may matter.
  GetFreeSpace("d:\\any\\dir", total, free);
  // 8 << 30 is 8589934592 bytes, which a 32-bit count could not hold.
  EXPECT_EQ(total, int64_t{8} << 30);
  // f_bavail counts the blocks open to ordinary users, and its unit is f_frsize, not f_bsize.
  EXPECT_EQ(free, static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize));

  t.ejectDisk('A');
  total = free = -1;
  GetFreeSpace("A:\\", total, free);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(free, 0);

  total = free = -1;
  GetFreeSpace("Q:\\", total, free);
  EXPECT_EQ(total, 0) << "no such drive";
  EXPECT_EQ(free, 0);
}

TEST(GetVolumeLabelTest, ReadsTheLabelOfThePathsDrive) {
  TestDrives t;  // A: labelled BACKUP, C: without label
  t.dir("A:\\SOME\\DIR");
  EXPECT_EQ(GetVolumeLabel("A:\\SOME\\DIR"), "BACKUP");
  EXPECT_EQ(GetVolumeLabel("a:"), "BACKUP");
  EXPECT_EQ(GetVolumeLabel("C:\\"), "");
  // The label belongs to the disk, not to the letter, so it has to be read anew after a swap.
  t.swapDisk('A', "NEW");
  EXPECT_EQ(GetVolumeLabel("A:\\"), "NEW");
  t.ejectDisk('A');
  // An empty drive raises an error; "" is left to mean a disk without a label, as on C above.
  EXPECT_EQ(testing::DosErrorNumberOf([&] { GetVolumeLabel("A:\\"); }), kErrDiskNotReady);
}

TEST(ProbeDriveTest, TellsWhetherADirectoryCanBeReached) {
  struct Case {
    const char* name;
    std::string dir;
    bool showMessages;
    std::vector<int> answers;  // to the not-ready box, in order
    bool reachable;
  } cases[] = {
      {"root without win.com", "C:\\", true, {}, true},
      {"existing folder", "C:\\WORK", true, {}, true},
      {"folder with trailing backslash", "C:\\WORK\\", true, {}, true},
      {"missing folder, no message", "C:\\NOPE", true, {}, false},
      {"a file is no folder", "C:\\WORK\\A.TXT", true, {}, false},
      {"no such drive", "Q:\\", true, {}, false},
      {"empty drive, messages off", "A:\\", false, {}, false},
      {"empty drive, Cancel", "A:\\", true, {mb::kCancel}, false},
      {"empty drive, Retry then Cancel", "A:\\X", true, {mb::kRetry, mb::kCancel}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    // Also brings C:\WORK into being, on which the folder rows depend.
    t.file("C:\\WORK\\A.TXT");
    t.ejectDisk('A');
    for (int answer : c.answers) t.ui().ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", answer);
    EXPECT_EQ(ProbeDrive(c.dir, c.showMessages, NameFrom::kListing), c.reachable);
    // The number of boxes must equal the number of scripted answers. Rows without answers thereby
    // prove that a missing folder or an unknown drive is reported by the result alone, without
    // asking.
    EXPECT_EQ(t.ui().boxes().size(), c.answers.size());
  }
}

TEST(ProbeDriveTest, RootHoldingWinComIsReachable) {
  TestDrives t;
  // The table above has a root without this file; both must be reachable, so its presence makes no
  // difference.
  t.file("C:\\win.com", "");
  EXPECT_TRUE(ProbeDrive("C:\\", true, NameFrom::kListing));
}

TEST(ProbeDriveTest, BoxNamesTheLetterAsWritten) {
  TestDrives t;
  t.ejectDisk('A');
  t.ui().ExpectMsgBox("Drive a is not ready or corrupt!", kNotReadyButtons, "", mb::kCancel);
  EXPECT_FALSE(ProbeDrive("a:\\", true, NameFrom::kListing));
}

// A ScriptedUi that acts while a box is open, as the user (inserting a disk) or as a
// platform failing inside the question.
class ActingUi : public ScriptedUi {
 public:
  // Runs while the box counts as open, before the caller gets the answer. It may throw, and then
  // the scripted answer never reaches the caller.
  std::function<void(const std::string& text)> onBox;
  int MsgBox(const std::string& text, int buttons, const std::string& title) override {
    // The script comes first, so a box whose action throws has still used up its expectation and
    // the next box meets the right one.
    const int answer = ScriptedUi::MsgBox(text, buttons, title);
    if (onBox) onBox(text);
    return answer;
  }
};

// Drive C fixed and an empty removable drive A, with an ActingUi.
class ActingDrives : public ::testing::Test {
 protected:
  ActingDrives() {
    std::filesystem::create_directories(tmp.path() + "/C");
    std::filesystem::create_directories(disk());
    Drive c;
    c.letter = 'C';
    c.type = kDriveFixed;
    c.hostRoot = tmp.path() + "/C";
    Drive a;
    a.letter = 'A';
    a.type = kDriveRemovable;
    // This folder is never created, which is what makes A empty; disk() is created but not yet
    // attached to the drive.
    a.hostRoot = tmp.path() + "/no-disk";
    a.mapLabel = "";
    platform = std::make_unique<Platform>(DriveTable({a, c}), tmp.path() + "/settings", ui, starter, c.hostRoot);
    installed = std::make_unique<ScopedPlatform>(*platform);
  }
  std::string disk() const { return tmp.path() + "/disk"; }
  // Points A at the existing folder in the platform's own table, so the very next probe finds a
  // disk.
  void insertDisk() { platform->drives().setHostRoot('A', disk()); }

  // Members are destroyed in reverse order: the platform is uninstalled, then destroyed, and only
  // then do the starter, the ui and the folders it was built on go. Keep this order when adding
  // members.
  TempDir tmp;
  ActingUi ui;
  RecordingStarter starter;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<ScopedPlatform> installed;
};

TEST_F(ActingDrives, RetryAfterTheDiskIsInsertedReachesTheDrive) {
  ui.ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kRetry);
  // The disk arrives while the box is open, so the Retry that follows succeeds and no second box
  // appears.
  ui.onBox = [&](const std::string&) { insertDisk(); };
  EXPECT_TRUE(ProbeDrive("A:\\", true, NameFrom::kListing));
  EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST_F(ActingDrives, FailureEscapingTheProbeAsksDiskErrorAndRetriesTheProbe) {
  ui.ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kRetry);
  // Names the root, although the path asked about is A:\WORK.
  ui.ExpectMsgBox("Disk A:\\ is not ready!\r", mb::kRetryCancel | mb::kCritical, "Disk Error", mb::kRetry);
  ui.ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kRetry);
  int boxes = 0;
  ui.onBox = [&](const std::string&) {
    // Box 1 throws, so its Retry is lost and the error leaves the probe. DriveReady answers with
    // the Disk Error box, which is box 2, and its Retry starts the probe afresh. Box 3 inserts the
    // disk, and its Retry reaches the drive.
    if (++boxes == 1) throw DosError(kErrDiskNotReady, "drive A: failed");
    if (boxes == 3) insertDisk();
  };
  EXPECT_TRUE(DriveReady("A:\\WORK", true));
}

TEST_F(ActingDrives, DiskErrorCancelGivesFalse) {
  ui.ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kRetry);
  ui.ExpectMsgBox("Disk A:\\ is not ready!\r", mb::kRetryCancel | mb::kCritical, "Disk Error", mb::kCancel);
  ui.onBox = [&](const std::string& text) {
    // Throws for the not-ready text only, so that the Disk Error box can return its own Cancel.
    if (text == kNotReadyA) throw DosError(kErrDiskNotReady, "drive A: failed");
  };
  EXPECT_FALSE(DriveReady("A:", true));
}

TEST(DriveReadyTest, ProbesTheRootOfThePath) {
  TestDrives t;
  t.ejectDisk('A');
  EXPECT_TRUE(DriveReady("C:\\NOPE\\DEEP", true)) << "only the root counts";
  EXPECT_FALSE(DriveReady("A:\\", false));
  // Checked before the next box is scripted, so it speaks for the two calls above.
  EXPECT_TRUE(t.ui().boxes().empty()) << "messages off";

  t.ui().ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kCancel);
  EXPECT_FALSE(DriveReady("A:\\BACKUP", true));
}

TEST(ChangeToDirTest, MakesThePathCurrent) {
  TestDrives t({{'A', kDriveRemovable, {}}, {'C', kDriveFixed, {}}, {'D', kDriveFixed, {}}});
  t.dir("D:\\DATA");
  EXPECT_TRUE(ChangeToDir("D:\\DATA"));
  EXPECT_EQ(t.platform().CurrentDrive(), 'D');
  EXPECT_EQ(t.platform().CurDir(), "D:\\DATA");
}

TEST(ChangeToDirTest, CancelOnAnEmptyDriveLeavesTheCurrentDirectory) {
  TestDrives t;
  t.dir("C:\\WORK");
  ASSERT_TRUE(ChangeToDir("C:\\WORK"));
  t.ejectDisk('A');
  t.ui().ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kCancel);
  // Cancel is reported as false and not as an error, and it comes before either the drive or the
  // directory is changed.
  EXPECT_FALSE(ChangeToDir("A:\\BACKUP"));
  EXPECT_EQ(t.platform().CurrentDrive(), 'C');
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
}

TEST(ChangeToDirTest, MissingDirectoryFailsAfterTheDriveWasMadeCurrent) {
  TestDrives t({{'C', kDriveFixed, {}}, {'D', kDriveFixed, {}}});
  // The drive is changed first and the directory second, so a missing directory throws with D
  // already current. A caller that wants the old drive back has to restore it.
  EXPECT_EQ(testing::DosErrorNumberOf([&] { ChangeToDir("D:\\NOPE"); }), kErrPathNotFound);
  EXPECT_EQ(t.platform().CurrentDrive(), 'D');
}

TEST(SetVolumeLabelTest, CancelStartsNothing) {
  TestDrives t;
  t.dir("C:\\WORK");
  ASSERT_TRUE(ChangeToDir("C:\\WORK"));
  t.ejectDisk('A');
  t.ui().ExpectMsgBox(kNotReadyA, kNotReadyButtons, "", mb::kCancel);
  SetVolumeLabel("A:\\", "NEWLBL");
  // SetVolumeLabel returns nothing, so a cancelled call shows only in what was not started and in
  // the unchanged directory.
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_EQ(t.platform().CurrentDrive(), 'C');
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
}

TEST(SetVolumeLabelTest, StartsLabelHiddenOnThePathsDriveAndReturns) {
  TestDrives t;  // A: labelled BACKUP
  t.dir("C:\\WORK");
  t.dir("A:\\SUB");
  // Every drive remembers a directory of its own. A gets \SUB here, before C becomes current, so
  // that the checks below can tell whether labelling disturbed it.
  t.platform().ChDir("A:\\SUB");
  ASSERT_TRUE(ChangeToDir("C:\\WORK"));

  // DEEPER does not exist, which must not matter: only the drive is taken from the path.
  SetVolumeLabel("A:\\SUB\\DEEPER", "NEWLBL");

  ASSERT_EQ(t.starter().started.size(), 1u);
  EXPECT_EQ(t.starter().started[0].windowStyle, kWindowHidden);
  EXPECT_EQ(t.platform().CurrentDrive(), 'C');
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
  EXPECT_EQ(t.platform().CurDir('A'), "A:\\SUB") << "the labelled drive keeps its own directory";

  // A folder-backed drive keeps its label in the drive map: the command is carried out in
  // the process, on the drive that was current when it was started.
  const HostCommand& label = t.starter().started[0].command;
  ASSERT_TRUE(label.inProcess);
  // Run after SetVolumeLabel has already gone back to C. The label must still land on A, and C
  // must stay without one.
  label.inProcess();
  EXPECT_EQ(GetVolumeLabel("A:"), "NEWLBL");
  EXPECT_EQ(GetVolumeLabel("C:"), "");
}

// Putting the directories back must neither hide the error of a failed start nor turn a
// good start into a failure when a saved folder went away meanwhile.
TEST(SetVolumeLabelTest, FolderGoneMeanwhileGivesWayToTheRoot) {
  struct Case {
    const char* name;
    bool removeDirOfTarget;    // A:\SUB, the labelled drive's own directory
    bool removePreviousDir;    // C:\WORK, current when the label was asked for
    bool startFails;           // drive A has a file system without a label tool
    int error;                 // what SetVolumeLabel throws, 0 for nothing
    const char* dirOfTarget;   // A's directory afterwards
    const char* currentDir;    // afterwards, on drive C
  } cases[] = {
      {"labelled drive's folder gone, start succeeds", true, false, false, 0, "A:\\", "C:\\WORK"},
      {"previous folder gone, start succeeds", false, true, false, 0, "A:\\SUB", "C:\\"},
      {"both gone, start succeeds", true, true, false, 0, "A:\\", "C:\\"},
      {"start fails: its own error, not the missing folder's", true, false, true, kErrPathFileAccess, "A:\\",
       "C:\\WORK"},
      {"start fails, nothing gone", false, false, true, kErrPathFileAccess, "A:\\SUB", "C:\\WORK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;  // A: labelled BACKUP
    t.dir("C:\\WORK");
    t.dir("A:\\SUB");
    if (c.startFails) {
      // find gives access to the table's entry, so a copy is changed and put back under the same
      // letter. The made-up file system is what leaves the start without a label tool.
      Drive a = *t.platform().drives().find('A');
      a.device = "/dev/dovra-test-no-such-device";
      a.fsType = "dovrafs";
      t.platform().drives().put(a);
    }
    t.platform().ChDir("A:\\SUB");
    ASSERT_TRUE(ChangeToDir("C:\\WORK"));
    // Removed only after both directories were made current, since a folder that is already
    // missing could not be entered.
    if (c.removeDirOfTarget) std::filesystem::remove_all(t.host("A:\\SUB"));
    if (c.removePreviousDir) std::filesystem::remove_all(t.host("C:\\WORK"));

    // Catches the error so that the state left behind can be checked; the number is 0 when nothing
    // was thrown.
    const testing::ThrownDosError thrown = testing::DosErrorOf([] { SetVolumeLabel("A:\\", "NEWLBL"); });

    EXPECT_EQ(thrown.number, c.error) << thrown.message;
    // The failure comes before the starter is reached, so nothing is recorded.
    EXPECT_EQ(t.starter().started.size(), c.startFails ? 0u : 1u);
    EXPECT_EQ(t.platform().CurrentDrive(), 'C');
    EXPECT_EQ(t.platform().CurDir(), c.currentDir);
    EXPECT_EQ(t.platform().CurDir('A'), c.dirOfTarget);
  }
}

}  // namespace
}  // namespace dovra
