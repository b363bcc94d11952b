// The backup on a disk that fills up in the middle of a set (a real tmpfs in drive A): a
// replacement that fits only in place, a copy that fails part way through the set, an
// in-place write that fails or is killed, the room of what a killed copy left, and the way
// each file goes to its target.

#include "backup/backup_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "backup/backup_set.h"
#include "core/platform/file_overwrite.h"
#include "core/platform/target_folder.h"
#include "core/platform/file_ops.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/in_child.h"
#include "tests/support/scratch_mounts.h"

namespace dovra {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::BackupFixture;
using testing::FileSet;
using testing::kStamp;

constexpr const char* kOldCopyGone = "The old copy on the backup disk is gone; the source is untouched.";

TEST(ChooseCopyWay, InPlaceOnlyWhereTheGrowthFitsButNotTheWholeCopy) {
  struct Case {
    const char* name;
    bool exists;
    uint64_t free, newCopy, oldCopy;
    CopyWay way;
  } const cases[] = {
      {"new file", false, 100, 4096, 0, CopyWay::Atomic},
      {"room for the whole copy", true, 8192, 8192, 4096, CopyWay::Atomic},
      {"room for the growth only", true, 4096, 8192, 4096, CopyWay::InPlace},
      {"shrinking on a full disk", true, 0, 4096, 8192, CopyWay::InPlace},
      {"not even the growth", true, 4095, 8192, 4096, CopyWay::Atomic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseCopyWay(c.exists, c.free, c.newCopy, c.oldCopy), c.way);
  }
}

// Drive A is a tmpfs of 1 MiB.
class FullFloppy : public BackupFixture {
 protected:
  void SetUp() override {
    if (!mount_.MountTmpfs(t.host("A:\\"), MountOptions())) GTEST_SKIP() << mount_.reason();
    Open();
  }
  virtual std::string MountOptions() const { return "size=1m"; }
  uint64_t FreeBytes() { return QueryDiskSpace("A:\\").value().freeBytes; }
  void LeaveFree(uint64_t left) { t.file("A:\\FILLER.BIN", std::string(FreeBytes() - left, 'f')); }
  void BackUpDirect(std::vector<std::string> names, const BackupCall& call = {}) {
    const Selection files = FileSet("C:\\WORK", names);
    BackupFilesDirect(*form, files, "A:\\", call);
  }
  testing::ScratchMount mount_;
};

// The net check counts the growth (100 KiB, and 150 KiB are free), but the new copy beside
// the old one would need 700 KiB: a set that passed the check must not then fail.
TEST_F(FullFloppy, AReplacementThatFitsOnlyInPlaceIsWrittenInPlace) {
  t.file("A:\\DATA.BIN", std::string(600 * 1024, 'o'), kStamp - 10);
  const std::string fresh(700 * 1024, 'n');
  t.file("C:\\WORK\\DATA.BIN", fresh, kStamp);
  LeaveFree(150 * 1024);
  BackUpDirect({"DATA.BIN"});
  EXPECT_EQ(t.read("A:\\DATA.BIN"), fresh);
  EXPECT_EQ(FileMTime("A:\\DATA.BIN"), kStamp);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_THAT(t.ui().boxes(), IsEmpty());
}

// The room known at the first copy would hold the whole new copy of DATA.BIN (350 KiB of
// 500 free), but NEW.BIN takes 200 KiB of it first: the replacement must still be written
// in place, not fail for want of room.
TEST_F(FullFloppy, TheRoomLeftByEarlierCopiesOfTheSetDecidesTheWay) {
  t.file("A:\\DATA.BIN", std::string(300 * 1024, 'o'), kStamp - 10);
  const std::string fresh(350 * 1024, 'n');
  t.file("C:\\WORK\\NEW.BIN", std::string(200 * 1024, 'w'), kStamp);
  t.file("C:\\WORK\\DATA.BIN", fresh, kStamp);
  LeaveFree(500 * 1024);
  BackUpDirect({"NEW.BIN", "DATA.BIN"});
  EXPECT_EQ(t.read("A:\\DATA.BIN"), fresh);
  EXPECT_EQ(t.read("A:\\NEW.BIN"), std::string(200 * 1024, 'w'));
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_THAT(t.ui().boxes(), IsEmpty());
}

// The leftover of a copy killed in the middle took its room for good: the next set did not
// fit any more ("Not enough space on target disk!"). A set of one file asks for its target
// alone, a larger one lists the target folder once (and removes leftovers only when that
// listing shows one): both free the room.
class LeftoverOnAFullFloppy : public FullFloppy, public ::testing::WithParamInterface<int> {};

TEST_P(LeftoverOnAFullFloppy, ALeftoverOfAKilledCopyGivesItsRoomToTheNextSet) {
  testing::WriteHostFile(t.host("A:\\") + "/.DATA.BIN.dovra-AbC123", std::string(600 * 1024, 'l'));
  const std::string fresh(500 * 1024, 'n');
  t.file("C:\\WORK\\DATA.BIN", fresh, kStamp);
  std::vector<std::string> names = {"DATA.BIN"};
  for (int i = 0; i < GetParam(); ++i) {
    names.push_back("SMALL" + std::to_string(i) + ".TXT");
    t.file("C:\\WORK\\" + names.back(), "small", kStamp);
  }
  LeaveFree(150 * 1024 + static_cast<uint64_t>(GetParam()) * 8 * 1024);
  BackUpDirect(names);
  EXPECT_EQ(t.read("A:\\DATA.BIN"), fresh);
  EXPECT_EQ(t.exists("A:\\SMALL0.TXT"), GetParam() > 0);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_THAT(t.ui().boxes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(SetSizes, LeftoverOnAFullFloppy, ::testing::Values(0, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("OneFile") : std::string("TenFiles");
                         });

// Drive A is a tmpfs of 32 MiB, room for files that a copy yields in the middle of.
class FullStick : public FullFloppy {
 protected:
  std::string MountOptions() const override { return "size=32m"; }
};

// A kill (a power cut, a pulled stick) in the middle of a copy written in place left the
// file under its name stamped with the time of the kill, newer than the source: every
// later backup said "There is no files to backup" (7 of 16 kills).
TEST_F(FullStick, AnInPlaceCopyKilledInTheMiddleIsTakenAgainByTheNextSet) {
  t.file("A:\\DATA.BIN", std::string(12u << 20, 'o'), kStamp - 10);
  const std::string fresh(20u << 20, 'n');
  t.file("C:\\WORK\\DATA.BIN", fresh, kStamp);
  LeaveFree(10u << 20);
  const testing::ChildOutcome killed = testing::RunInChild(
      [&] {
        TargetFolder folder("A:\\");
        if (RoomTracker().WayFor(fresh.size(), folder, "DATA.BIN") != CopyWay::InPlace) return 1;
        t.ui().OnYield([] { raise(SIGKILL); });
        FileOverwrite("C:\\WORK\\DATA.BIN", "A:\\DATA.BIN");
        return 0;
      },
      10);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe() << ": the test needs an in-place copy killed in the middle";
  BackUpDirect({"DATA.BIN"});
  EXPECT_THAT(t.ui().boxes(), IsEmpty()) << "the next set did not take the file again";
  EXPECT_EQ(t.read("A:\\DATA.BIN"), fresh);
  EXPECT_EQ(FileMTime("A:\\DATA.BIN"), kStamp);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST_F(FullFloppy, TheRoundingFillsTheDiskPartWay) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // to the failure questions, in order
    int copied;
    std::optional<std::string> summary;
  } const cases[] = {
      {"go on every time", {mb::kYes, mb::kYes, mb::kYes}, 5,
       "The back up is not complete!\r3 of 8 files could not be backed up."},
      {"stop at the second failure", {mb::kYes, mb::kNo}, 5, std::nullopt},
  };
  const std::vector<std::string> names = {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT", "F5.TXT", "F6.TXT", "F7.TXT", "F8.TXT"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(t.host("A:\\"))) std::filesystem::remove(entry.path());
    for (const std::string& name : names) t.file("C:\\WORK\\" + name, std::string(100, 'x'), kStamp);
    // 800 net bytes, but every file takes a whole page of 4 KiB: five fit.
    LeaveFree(5 * 4096);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      const std::string name = names[5 + i];
      t.ui().ExpectMsgBox("Dovra could not back up C:\\WORK\\" + name + "\rto A:\\" + name + "\rDisk full: A:\\" + name +
                              ": the copy needs 4096 bytes free\r\rGo on with the other files?",
                          mb::kYesNo | mb::kExclamation, "", c.answers[i]);
    }
    if (c.summary) t.ui().ExpectMsgBox(*c.summary, mb::kOkOnly | mb::kExclamation, "", mb::kOk);
    const BackupCall call;
    BackUpDirect(names, call);
    int copied = 0;
    for (const std::string& name : names) copied += t.exists("A:\\" + name) ? 1 : 0;
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(call.stop.stop_requested(), !c.summary) << "stopping ends a tree backup too";
    EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  }
}

// A sparse old copy takes no room for its length, so writing over it needs more than its
// growth: the in-place write fails half-way, and the message must not pretend the old copy
// is still there.
TEST_F(FullFloppy, AnInPlaceWriteThatFailsSaysTheOldCopyIsGone) {
  t.file("A:\\DATA.BIN", "", kStamp - 10);
  std::filesystem::resize_file(t.host("A:\\DATA.BIN"), 600 * 1024);
  const struct timespec old[2] = {{kStamp - 10, 0}, {kStamp - 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, t.host("A:\\DATA.BIN").c_str(), old, 0), 0);
  const std::string fresh(700 * 1024, 'n');
  t.file("C:\\WORK\\DATA.BIN", fresh, kStamp);
  LeaveFree(150 * 1024);
  t.ui().ExpectMsgBox(
      "Dovra could not back up C:\\WORK\\DATA.BIN\rto A:\\DATA.BIN\r"
      "Disk full: A:\\DATA.BIN ran out of room while it was written in place\r" +
          std::string(kOldCopyGone) + "\r\rGo on with the other files?",
      mb::kYesNo | mb::kExclamation, "", mb::kYes);
  t.ui().ExpectMsgBox("The back up is not complete!\r1 of 1 files could not be backed up.",
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  BackUpDirect({"DATA.BIN"});
  EXPECT_EQ(t.read("C:\\WORK\\DATA.BIN"), fresh) << "the source is untouched";
  // The damaged copy, stamped at the time of the failure, looked newer than the source.
  const std::optional<BackupSet> set = BuildBackupSet(FileSet("C:\\WORK", {"DATA.BIN"}).files(), "C:\\WORK\\", "A:\\");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->entries.size(), 1u) << "the next set does not take the failed file again";
  EXPECT_FALSE(t.exists("A:\\DATA.BIN")) << "a damaged copy is there under the file's name";
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST_F(FullFloppy, ASourceThatVanishedBeforeItsCopyIsNamedAndTheRestGoesOn) {
  t.file("C:\\WORK\\A.TXT", "alpha", kStamp);
  t.file("C:\\WORK\\B.TXT", "bravo", kStamp);
  t.file("C:\\WORK\\C.TXT", "charlie", kStamp);
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  t.ui().OnYield([&] {
    if (t.exists("A:\\A.TXT")) std::filesystem::remove(t.host("C:\\WORK\\B.TXT"));
  });
  t.ui().ExpectMsgBox(
      "Dovra could not back up C:\\WORK\\B.TXT\rto A:\\B.TXT\rFile not found: C:\\WORK\\B.TXT\r(No such file or directory)\r\r"
      "Go on with the other files?",
      mb::kYesNo | mb::kExclamation, "", mb::kYes);
  t.ui().ExpectMsgBox("The back up is not complete!\r1 of 3 files could not be backed up.",
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  const Selection files = FileSet("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
  BackupFiles(*form, files, "A:\\");
  EXPECT_EQ(t.read("A:\\C.TXT"), "charlie");
  EXPECT_FALSE(t.exists("A:\\B.TXT"));
}

}  // namespace
}  // namespace dovra
