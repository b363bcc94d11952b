/*
 * Runs FileCopy and MoveFile against drive letters that TestDrives maps to host folders, and
 * checks the outcome on the host side: contents, times, mode, free space, temporaries left behind
 * and the DOS error number thrown. The recurring rule is that a failed copy leaves an existing
 * target as it was and no temporary beside it. Large sources make the copy yield between chunks,
 * and a callback set with OnYield uses that moment to change the source, kill the process or hold
 * the copy still. Cases that need a full, read-only or FAT disk mount a real file system over
 * drive A: and skip when the mount is refused. Copies that might hang or must die run in a child
 * process, so the test itself goes on.
 */
#include "core/platform/file_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/in_child.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ScratchMount;
using testing::TestDrives;
using testing::WriteHostFile;

// A failed stat is recorded as a test failure and the zeroed struct is returned, so the caller
// goes on and compares against zeros rather than against garbage.
struct stat StatOf(const std::string& host) {
  struct stat st {};
  EXPECT_EQ(stat(host.c_str(), &st), 0) << host;
  return st;
}

// Sets access and modification time to the same instant. The ASSERT inside returns from this
// helper alone: the calling test goes on after a failure.
void SetTimes(const std::string& host, time_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

// Byte i is seed + (i * 7) % 251: for 'a' (97) the bytes run 97, 104, 111, and at i = 36, where
// 252 % 251 is 1, comes 98. The pattern repeats every 251 bytes, a prime that divides no power of
// two, so a chunk of such a size that is lost, doubled or put in the wrong place changes the
// contents.
std::string Bytes(size_t count, char seed) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

constexpr size_t kMiB = 1u << 20;

TEST(FileCopyTest, CopiesDataTimesAndPermissions) {
  TestDrives t;
  // The 17 odd bytes make the copy end in a partial block.
  const std::string data = Bytes(3 * kMiB + 17, 'a');
  t.file("C:\\SRC\\DATA.BIN", data);
  chmod(t.host("C:\\SRC\\DATA.BIN").c_str(), 0640);
  SetTimes(t.host("C:\\SRC\\DATA.BIN"), 850979109, 123456789);
  t.dir("C:\\DST");
  FileCopy("C:\\SRC\\DATA.BIN", "C:\\DST\\DATA.BIN");
  EXPECT_EQ(t.read("C:\\DST\\DATA.BIN"), data);
  const struct stat st = StatOf(t.host("C:\\DST\\DATA.BIN"));
  EXPECT_EQ(st.st_mtim.tv_sec, 850979109);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  // The mask drops the file type bits of st_mode and keeps the permission bits with setuid, setgid
  // and sticky, so 0640 is compared exactly.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());
  EXPECT_EQ(t.read("C:\\SRC\\DATA.BIN"), data) << "the source stays";
}

TEST(FileCopyTest, ReplacesAnExistingTarget) {
  TestDrives t;
  t.file("C:\\NEW.TXT", "new contents");
  t.file("A:\\OLD\\NOTE.TXT", "old");
  FileCopy("C:\\NEW.TXT", "A:\\OLD\\NOTE.TXT");
  EXPECT_EQ(t.read("A:\\OLD\\NOTE.TXT"), "new contents");
  // One entry after the replacement: the new contents took over the old name and no second file is
  // listed beside it.
  EXPECT_EQ(ListMatching("A:\\OLD\\*.*").size(), 1u);
  EXPECT_THAT(t.leftoverTemporaries("A:\\OLD"), IsEmpty());
}

TEST(FileCopyTest, EmptyAndSmallFilesDoNotYield) {
  TestDrives t;
  t.file("C:\\EMPTY.TXT", "");
  t.file("C:\\SMALL.TXT", "x");
  FileCopy("C:\\EMPTY.TXT", "A:\\EMPTY.TXT");
  FileCopy("C:\\SMALL.TXT", "A:\\SMALL.TXT");
  EXPECT_EQ(t.read("A:\\EMPTY.TXT"), "");
  EXPECT_EQ(t.read("A:\\SMALL.TXT"), "x");
  // The yield belongs between two chunks, not after the last one: a file that fits into one chunk,
  // or has no data, must finish without giving control away.
  EXPECT_EQ(t.ui().yields(), 0);
}

TEST(FileCopyTest, LargeFileYieldsBetweenChunks) {
  TestDrives t;
  // If 16 MiB is two whole chunks, as the test of a growing source has it, a chunk is 8 MiB and
  // this file goes as 8 + 8 + 4, with two gaps to yield in.
  const std::string data = Bytes(20 * kMiB, 'q');
  t.file("C:\\BIG.BIN", data);
  FileCopy("C:\\BIG.BIN", "C:\\BIG2.BIN");
  EXPECT_GE(t.ui().yields(), 2);
  EXPECT_EQ(t.read("C:\\BIG2.BIN"), data);
}

TEST(FileCopyTest, RefusedCopiesLeaveEverythingAsItWas) {
  TestDrives t;
  t.file("C:\\SRC.TXT", "source");
  t.file("C:\\LOCKED.TXT", "locked");
  SetAttr("C:\\LOCKED.TXT", kAttrReadOnly);
  t.dir("C:\\FOLDER");
  t.ejectDisk('E');
  // The cases share one set of drives and run in order, so the checks after each one also show
  // that no earlier refusal left damage. C:\X.TXT is the target of several cases and must not come
  // into being in any of them.
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    int number;
  } const cases[] = {
      {"missing source", "C:\\NONE.TXT", "C:\\X.TXT", kErrFileNotFound},
      {"missing source folder", "C:\\NOWHERE\\NONE.TXT", "C:\\X.TXT", kErrPathNotFound},
      {"missing target folder", "C:\\SRC.TXT", "C:\\NOWHERE\\X.TXT", kErrPathNotFound},
      {"target folder is a file", "C:\\SRC.TXT", "C:\\LOCKED.TXT\\X.TXT", kErrPathNotFound},
      {"source is a folder", "C:\\FOLDER", "C:\\X.TXT", kErrPathFileAccess},
      {"target is a folder", "C:\\SRC.TXT", "C:\\FOLDER", kErrPathFileAccess},
      {"onto itself", "C:\\SRC.TXT", "C:\\SRC.TXT", kErrPathFileAccess},
      {"read-only target", "C:\\SRC.TXT", "C:\\LOCKED.TXT", kErrPathFileAccess},
      {"target drive not ready", "C:\\SRC.TXT", "E:\\X.TXT", kErrDiskNotReady},
      {"no such drive", "C:\\SRC.TXT", "Q:\\X.TXT", kErrPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::DosErrorOf([&] { FileCopy(c.source, c.target); }).number, c.number);
    EXPECT_EQ(t.read("C:\\SRC.TXT"), "source");
    EXPECT_EQ(t.read("C:\\LOCKED.TXT"), "locked");
    EXPECT_FALSE(t.exists("C:\\X.TXT"));
    EXPECT_THAT(t.leftoverTemporaries("C:\\"), IsEmpty());
  }
}

// A drive of 2 MiB on a real tmpfs: a copy that does not fit fails with "disk full".
class SmallDisk : public ::testing::Test {
 protected:
  // The tmpfs is mounted over the host folder of A:, so what the tests put on A: lands on the
  // small disk while C: stays outside it. A skip in SetUp also keeps the test body from running on
  // an unlimited A:.
  void SetUp() override {
    if (!mount_.MountTmpfs(t.host("A:\\"), "size=2m")) GTEST_SKIP() << mount_.reason();
  }
  // Asks the file system anew at each call, so a value taken before a copy and one taken after it
  // show whether space was lost.
  uint64_t FreeBytes() { return QueryDiskSpace("A:\\").value().freeBytes; }
  TestDrives t;
  // Declared after t, and so destroyed before it: the mount's destructor runs while the drives
  // still exist.
  ScratchMount mount_;
};

TEST_F(SmallDisk, CopyThatDoesNotFitKeepsTheOldTarget) {
  const std::string old = Bytes(300 * 1024, 'o');
  t.file("A:\\DATA.BIN", old);
  // Measured once the old target is in place, so the later comparison counts nothing but what the
  // failed copy left behind.
  const uint64_t freeBefore = FreeBytes();
  // 3 MiB cannot fit on the 2 MiB disk even with the old target gone, so the failure does not
  // depend on what else is stored there.
  t.file("C:\\DATA.BIN", Bytes(3 * kMiB, 'n'));
  const testing::ThrownDosError e = testing::DosErrorOf([] { FileCopy("C:\\DATA.BIN", "A:\\DATA.BIN"); });
  EXPECT_EQ(e.number, kErrDiskFull) << e.message;
  EXPECT_EQ(t.read("A:\\DATA.BIN"), old);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_EQ(FreeBytes(), freeBefore) << "the partial copy's space is given back";
}

// The net growth (0.05 MB) would fit, but the new copy is written beside the old file
// before it replaces it: the whole 1.25 MB must be free.
TEST_F(SmallDisk, ReplacingNeedsRoomForTheWholeNewCopy) {
  const std::string old = Bytes(1200000, 'o');
  t.file("A:\\DATA.BIN", old);
  t.file("C:\\DATA.BIN", Bytes(1250000, 'n'));
  const uint64_t block = QueryDiskSpace("A:\\").value().blockBytes;
  const uint64_t needed = QueryDiskSpace("A:\\").value().TakenBy(1250000);
  // Rounds up to whole blocks, apart from TakenBy's own arithmetic. With blocks of 4096 bytes,
  // 1250000 bytes need 306 blocks, which is 1253376 bytes.
  EXPECT_EQ(needed, (1250000 + block - 1) / block * block);
  // The old file leaves roughly 897,000 of the 2,097,152 bytes free, less than the new copy needs.
  // Should the sizes or the mount option change so that the copy fits, the test stops here instead
  // of failing for a misleading reason.
  ASSERT_GT(needed, FreeBytes()) << "the test needs a copy that does not fit";
  const testing::ThrownDosError e = testing::DosErrorOf([] { FileCopy("C:\\DATA.BIN", "A:\\DATA.BIN"); });
  EXPECT_EQ(e.number, kErrDiskFull);
  EXPECT_THAT(e.message, HasSubstr("A:\\DATA.BIN"));
  // The figure in the message is the room for the whole new copy in whole blocks, not the growth
  // over the old file.
  EXPECT_THAT(e.message, HasSubstr("needs " + std::to_string(needed) + " bytes free")) << e.message;
  EXPECT_EQ(t.read("A:\\DATA.BIN"), old);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST_F(SmallDisk, CopyThatFitsReplacesTheTarget) {
  // Old and new copy together take 300 KiB + 1 MiB, which fits on the 2 MiB disk, so both can lie
  // side by side until the replacement.
  t.file("A:\\DATA.BIN", Bytes(300 * 1024, 'o'));
  const std::string data = Bytes(kMiB, 'n');
  t.file("C:\\DATA.BIN", data);
  FileCopy("C:\\DATA.BIN", "A:\\DATA.BIN");
  EXPECT_EQ(t.read("A:\\DATA.BIN"), data);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST_F(SmallDisk, ReadOnlyMediumRefusesWith70) {
  t.file("A:\\DATA.BIN", "old");
  t.file("C:\\DATA.BIN", "new");
  // The old target has to be written before this remount, since nothing can be created on A:
  // afterwards. Replacing a file and making a new one are both tried, and both must give the same
  // error.
  if (!mount_.RemountReadOnly()) GTEST_SKIP() << mount_.reason();
  EXPECT_EQ(testing::DosErrorOf([] { FileCopy("C:\\DATA.BIN", "A:\\DATA.BIN"); }).number, kErrPermissionDenied);
  EXPECT_EQ(testing::DosErrorOf([] { FileCopy("C:\\DATA.BIN", "A:\\NEW.BIN"); }).number, kErrPermissionDenied);
  EXPECT_EQ(t.read("A:\\DATA.BIN"), "old");
}

TEST_F(SmallDisk, FailedMoveAcrossFileSystemsKeepsTheSource) {
  const std::string data = Bytes(3 * kMiB, 'm');
  t.file("C:\\DATA.BIN", data);
  // The source may be deleted only after the copy is complete. Here the copy runs out of space, so
  // the source must still be whole and the target's name must not exist.
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\DATA.BIN", "A:\\DATA.BIN"); }).number, kErrDiskFull);
  EXPECT_EQ(t.read("C:\\DATA.BIN"), data);
  EXPECT_FALSE(t.exists("A:\\DATA.BIN"));
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST_F(SmallDisk, MoveAcrossFileSystemsCopiesThenDeletes) {
  const std::string data = Bytes(kMiB, 'm');
  t.file("C:\\W\\DATA.BIN", data);
  SetTimes(t.host("C:\\W\\DATA.BIN"), 850979109, 500);
  MoveFile("C:\\W\\DATA.BIN", "A:\\DATA.BIN");
  EXPECT_EQ(t.read("A:\\DATA.BIN"), data);
  EXPECT_EQ(StatOf(t.host("A:\\DATA.BIN")).st_mtim.tv_sec, 850979109);
  EXPECT_FALSE(t.exists("C:\\W\\DATA.BIN"));

  // An existing target is refused, unlike with FileCopy, which would replace it. Both files keep
  // their contents.
  t.file("C:\\W\\OTHER.BIN", "other");
  t.file("A:\\OTHER.BIN", "kept");
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\W\\OTHER.BIN", "A:\\OTHER.BIN"); }).number, kErrFileExists);
  EXPECT_EQ(t.read("A:\\OTHER.BIN"), "kept");
  EXPECT_EQ(t.read("C:\\W\\OTHER.BIN"), "other");

  // Across file systems a move is a copy and a delete, and that is done for files only: a folder
  // is refused, with no empty folder left on the target drive.
  t.dir("C:\\W\\FOLDER");
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\W\\FOLDER", "A:\\FOLDER"); }).number, kErrPathFileAccess);
  EXPECT_TRUE(t.exists("C:\\W\\FOLDER"));
  EXPECT_FALSE(t.exists("A:\\FOLDER"));
}

// The copy succeeds but the source cannot be deleted: both stay, and the user hears of it.
TEST_F(SmallDisk, SourceThatCannotBeDeletedAfterTheCopyIsReported) {
  // The roles are turned round here: A: is the source, and once it is read-only its file can still
  // be read but not unlinked. The finished copy on C: is not taken back, which is why the message
  // must say that the source remains.
  t.file("A:\\DATA.BIN", "data");
  if (!mount_.RemountReadOnly()) GTEST_SKIP() << mount_.reason();
  const testing::ThrownDosError e = testing::DosErrorOf([] { MoveFile("A:\\DATA.BIN", "C:\\DATA.BIN"); });
  EXPECT_EQ(e.number, kErrPathFileAccess);
  EXPECT_THAT(e.message, HasSubstr("cannot be deleted"));
  EXPECT_EQ(t.read("A:\\DATA.BIN"), "data");
  EXPECT_EQ(t.read("C:\\DATA.BIN"), "data");
}

// The source changes under the copy (from the Yield between chunks): the old target stays.
TEST(FileCopyTest, SourceChangingWhileCopiedKeepsTheOldTarget) {
  // Truncating to 1 MiB puts the end of the source before the point the copy has reached. An
  // unlinked file stays readable through the open descriptor, so in the second case reading alone
  // would not fail: the copy has to notice that the file was removed.
  struct Case {
    const char* name;
    std::function<void(const std::string& sourceHost)> change;
    int number;
  } const cases[] = {
      {"cut short", [](const std::string& h) { ASSERT_EQ(truncate(h.c_str(), kMiB), 0); }, kErrPathFileAccess},
      {"deleted", [](const std::string& h) { ASSERT_EQ(unlink(h.c_str()), 0); }, kErrFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    t.file("C:\\SRC.BIN", Bytes(20 * kMiB, 's'));
    t.file("C:\\DST\\SRC.BIN", "old target");
    const std::string sourceHost = t.host("C:\\SRC.BIN");
    bool changed = false;
    // The change is made at the first yield and not again: a second unlink would fail its own
    // ASSERT.
    t.ui().OnYield([&] {
      if (!changed) c.change(sourceHost);
      changed = true;
    });
    EXPECT_EQ(testing::DosErrorOf([] { FileCopy("C:\\SRC.BIN", "C:\\DST\\SRC.BIN"); }).number, c.number);
    EXPECT_TRUE(changed) << "the copy never yielded: did the test run?";
    EXPECT_EQ(t.read("C:\\DST\\SRC.BIN"), "old target");
    EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());
  }
}

// A copy stops at the size the source had when opened without asking for more: a source
// that grew meanwhile has its new end copied too. Two whole chunks: the second one ends
// right at the old size.
TEST(FileCopyTest, SourceGrowingWhileCopiedIsCopiedWhole) {
  TestDrives t;
  t.file("C:\\LOG.TXT", Bytes(16 * kMiB, 'g'));
  const std::string sourceHost = t.host("C:\\LOG.TXT");
  bool grew = false;
  t.ui().OnYield([&] {
    if (grew) return;
    // The temporary stream is closed at the end of this statement, so the 13 bytes are in the file
    // before the copy goes on. The flag keeps it to one addition, which the size check of 16 MiB +
    // 13 relies on.
    std::ofstream(sourceHost, std::ios::app) << "the last line";
    grew = true;
  });
  FileCopy("C:\\LOG.TXT", "C:\\DST.TXT");
  EXPECT_TRUE(grew) << "the copy never yielded: did the test run?";
  EXPECT_EQ(t.read("C:\\DST.TXT"), t.read("C:\\LOG.TXT"));
  EXPECT_EQ(t.read("C:\\DST.TXT").size(), 16 * kMiB + 13);
}

TEST(FileCopyTest, ReadErrorKeepsTheOldTarget) {
  TestDrives t;
  // Reading a process's memory at offset 0 fails with EIO (71, as a medium that fails to
  // read): a regular file that cannot be read.
  ASSERT_EQ(symlink("/proc/self/mem", t.host("C:\\MEM.BIN").c_str()), 0);
  // The link leads to a file that reports a size of 0, so a copy that trusted the size would read
  // nothing and replace the old target with an empty file. The error appears because the copy
  // reads at least once.
  t.file("C:\\DST\\MEM.BIN", "old target");
  const testing::ThrownDosError e = testing::DosErrorOf([] { FileCopy("C:\\MEM.BIN", "C:\\DST\\MEM.BIN"); });
  EXPECT_EQ(e.number, kErrDiskNotReady) << e.message;
  EXPECT_THAT(e.message, HasSubstr("(Input/output error)"));
  EXPECT_THAT(e.message, HasSubstr("C:\\MEM.BIN")) << "the failing side is named";
  EXPECT_EQ(t.read("C:\\DST\\MEM.BIN"), "old target");
  EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());
}

// A FIFO as source once blocked the copy's open for good, /dev/zero never ended: the
// window hung. As target, the FIFO or device was replaced by a file.
TEST(FileCopyTest, FifoOrDeviceOnEitherSideIsRefusedAtOnce) {
  TestDrives t;
  for (const testing::SpecialFile& kind : testing::kSpecialFiles) {
    SCOPED_TRACE(kind.name);
    const std::string host = t.host("C:\\SPECIAL");
    // Clears away the special file of the round before; in the first round there is nothing to
    // remove and the failure is ignored.
    unlink(host.c_str());
    if (!testing::MakeSpecialFile(host, kind)) GTEST_SKIP() << "cannot make a " << kind.name << " here";
    t.file("C:\\DST\\SPECIAL", "old target");
    t.file("C:\\SRC.TXT", "source");

    // The first try runs in a child, whose exit code is the DOS error number, so a copy that
    // blocks does not block the test. The ASSERT after it stops the test before the same call is
    // made in this process.
    const testing::ChildOutcome fromSpecial =
        testing::DosErrorNumberInChild([] { FileCopy("C:\\SPECIAL", "C:\\DST\\SPECIAL"); });
    ASSERT_TRUE(fromSpecial.exited && fromSpecial.code == kErrPathFileAccess) << fromSpecial.Describe();
    // Repeated in this process because the child hands back a number and not the message.
    const testing::ThrownDosError e = testing::DosErrorOf([] { FileCopy("C:\\SPECIAL", "C:\\DST\\SPECIAL"); });
    EXPECT_THAT(e.message, HasSubstr("C:\\SPECIAL is not a file"));
    EXPECT_EQ(t.read("C:\\DST\\SPECIAL"), "old target");
    EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());

    const testing::ChildOutcome toSpecial = testing::DosErrorNumberInChild([] { FileCopy("C:\\SRC.TXT", "C:\\SPECIAL"); });
    EXPECT_TRUE(toSpecial.exited && toSpecial.code == kErrPathFileAccess) << toSpecial.Describe();
    // Compares the file type bits alone: what counts is that the FIFO or device was not replaced
    // by a regular file.
    EXPECT_EQ(StatOf(host).st_mode & S_IFMT, kind.mode & S_IFMT) << "still what it was";
    EXPECT_THAT(t.leftoverTemporaries("C:\\"), IsEmpty());
  }
}

// --- What copies killed in the middle leave behind ---

// Makes the next copy into `dosDir` in a child, which must end within its deadline (a FIFO
// among the leftovers must not stop it).
void CopyInto(TestDrives& t, const std::string& dosDir, const std::string& name) {
  t.file("C:\\" + name, "trigger");
  const testing::ChildOutcome copied = testing::RunInChild([&] {
    FileCopy("C:\\" + name, dosDir + "\\" + name);
    return 0;
  });
  ASSERT_TRUE(copied.exited && copied.code == 0) << copied.Describe();
}

// A copy over an existing target in a child that is killed once its first chunk is
// written, as a kill or a power cut would end it.
testing::ChildOutcome KilledReplacement(TestDrives& t, const std::string& src, const std::string& dst) {
  return testing::RunInChild(
      [&] {
        // SIGKILL cannot be caught, so no cleanup code runs and the temporary stays. The source
        // must be large enough to yield: otherwise the copy finishes, the child returns 0, and the
        // caller's check of the signal fails.
        t.ui().OnYield([] { raise(SIGKILL); });
        FileCopy(src, dst);
        return 0;
      },
      10);
}

// A kill left ".NAME.XXXXXX" (35-47 MB on a stick) for good: not listed, never removed.
TEST(CopyLeftovers, AKilledReplacementLeavesATemporaryThatTheNextCopyRemoves) {
  std::string longest;  // 255 bytes, cut for the temporary's name inside a letter
  // 127 letters of two bytes and the "x" make 255 bytes, the longest name common Linux file
  // systems allow. The leading dot, ".dovra-" and six characters take 14, leaving 241 for the
  // name: 120 letters and half of the next.
  for (int i = 0; i < 127; ++i) longest += "\xc3\xa4";
  longest += "x";
  struct Case {
    const char* what;
    std::string name;
  } const cases[] = {{"a short name", "BIG.BIN"}, {"the longest name", longest}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDrives t;
    t.file("C:\\BIG.BIN", Bytes(20 * kMiB, 'b'));
    t.file("A:\\" + c.name, "old copy");
    const testing::ChildOutcome killed = KilledReplacement(t, "C:\\BIG.BIN", "A:\\" + c.name);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe();
    ASSERT_EQ(t.leftoverTemporaries("A:\\").size(), 1u) << "the test needs a copy killed in the middle";
    EXPECT_EQ(t.read("A:\\" + c.name), "old copy");

    // The copy that clears up has another target name than the killed one: leftovers are found by
    // folder, not by the name being copied.
    CopyInto(t, "A:", "NEXT.TXT");
    EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
    EXPECT_EQ(t.read("A:\\" + c.name), "old copy");
    EXPECT_EQ(t.read("A:\\NEXT.TXT"), "trigger");
  }
}

// Only Dovra's own temporaries go: a name no other program makes, a regular file. The
// look-alikes of other programs and of the user stay, and so does whatever a link points to.
TEST(CopyLeftovers, OnlyDovrasOwnGoAndLookAlikesStay) {
  TestDrives t;
  t.file("C:\\OUTSIDE.TXT", "outside");
  struct Case {
    const char* name;
    const char* what;
    // Whether the next copy into the folder must remove the file; the check below expects
    // existence to be the opposite of this.
    bool goes;
  } const cases[] = {
      {".DATA.BIN.dovra-AbC123", "Dovra's leftover", true},
      {".n\xc3\xa4me with blanks .dovra-0aZ9xY", "Dovra's leftover of a name with blanks and letters", true},
      {".DATA.BIN.AbC123", "rsync's temporary", false},
      {".x.tmp", "a user's file", false},
      {"DATA.BIN.dovra-AbC123", "not hidden", false},
      {".dovra-AbC123", "no name before the mark", false},
      {".DATA.BIN.dovra-AbC12", "five letters", false},
      {".DATA.BIN.dovra-AbC1234", "seven letters", false},
      {".DATA.BIN.dovra-AbC_23", "not a letter", false},
      {".DATA.BIN.Dovra-AbC123", "another case", false},
  };
  for (const Case& c : cases) WriteHostFile(t.host("C:\\DST") + "/" + c.name, "leftover");
  // The folder, the link and the FIFO bear names that match in full, so what spares them is their
  // kind alone. The link points to a regular file, so its kind has to be judged without following
  // it.
  t.dir("C:\\DST\\.FOLDER.dovra-AbC123");
  ASSERT_EQ(symlink(t.host("C:\\OUTSIDE.TXT").c_str(), (t.host("C:\\DST") + "/.LINK.dovra-AbC123").c_str()), 0);
  ASSERT_EQ(mkfifo((t.host("C:\\DST") + "/.FIFO.dovra-AbC123").c_str(), 0600), 0);

  CopyInto(t, "C:\\DST", "NEW.TXT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::filesystem::exists(t.host("C:\\DST") + "/" + c.name), !c.goes) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(t.host("C:\\DST\\.FOLDER.dovra-AbC123")));
  EXPECT_TRUE(std::filesystem::is_symlink(t.host("C:\\DST") + "/.LINK.dovra-AbC123"));
  EXPECT_EQ(t.read("C:\\OUTSIDE.TXT"), "outside");
  EXPECT_TRUE(std::filesystem::is_fifo(t.host("C:\\DST") + "/.FIFO.dovra-AbC123"));
  EXPECT_EQ(t.read("C:\\DST\\NEW.TXT"), "trigger");
}

// A copy of another Dovra, stopped in the middle (a slow disk), while this one copies into
// the same folder: its temporary is in use, and its copy must still end whole.
TEST(CopyLeftovers, ALiveCopyKeepsItsTemporary) {
  TestDrives t;
  const std::string data = Bytes(20 * kMiB, 'l');
  t.file("C:\\BIG.BIN", data);
  t.file("C:\\DST\\BIG.BIN", "old copy");
  // Two pipes keep the processes in step: the child writes to `ready` when its copy is halfway,
  // then waits on `go` until the parent has made its own copy.
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child holds a write end of `go` itself, so its read would not end even if the parent
    // went away. The alarm ends the child in that case.
    alarm(10);
    t.ui().OnYield([&] {
      char c = 'r';
      if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
      // Takes the callback off after the first stop. A 20 MiB copy yields again, and that yield
      // would wait for a second byte the parent does not send.
      t.ui().OnYield({});
    });
    int code = 0;
    try {
      FileCopy("C:\\BIG.BIN", "C:\\DST\\BIG.BIN");
    } catch (...) {
      code = 2;
    }
    // _exit runs no destructors, so the child's copy of `t` is not torn down while the parent
    // still uses the same folders. The code tells the outcomes apart: 0 for a finished copy, 2 for
    // one that threw, 3 for a broken pipe.
    _exit(code);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the other copy never got to its middle";
  ASSERT_EQ(t.leftoverTemporaries("C:\\DST").size(), 1u);
  CopyInto(t, "C:\\DST", "NEW.TXT");
  EXPECT_EQ(t.leftoverTemporaries("C:\\DST").size(), 1u) << "the live copy's temporary was removed";
  // Must come after the count above: once released, the other copy finishes and renames its
  // temporary, and the count would say nothing about the cleanup.
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other copy failed: " << status;
  EXPECT_EQ(t.read("C:\\DST\\BIG.BIN"), data);
  EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());
  for (const int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A copy of 10,000 files must not read the folder 10,000 times: it is looked at once in a
// run. A leftover that turns up later stays until the next run; another folder is looked
// at on its own.
TEST(CopyLeftovers, AFolderIsLookedAtOnceInARun) {
  TestDrives t;
  t.file("C:\\ONE.TXT", "one");
  t.dir("C:\\DST");
  t.dir("C:\\OTHER");
  // One child process stands for one run, so the three copies share the record of folders looked
  // at, and nothing of it carries over into the test process.
  const testing::ChildOutcome run = testing::RunInChild([&] {
    FileCopy("C:\\ONE.TXT", "C:\\DST\\ONE.TXT");
    // Written after the first copy has already looked at C:\DST, so the second copy passes it by.
    // C:\OTHER is first looked at by the third copy, which therefore removes the same name there.
    WriteHostFile(t.host("C:\\DST") + "/.LATE.dovra-AbC123", "late");
    WriteHostFile(t.host("C:\\OTHER") + "/.LATE.dovra-AbC123", "late");
    FileCopy("C:\\ONE.TXT", "C:\\DST\\TWO.TXT");
    FileCopy("C:\\ONE.TXT", "C:\\OTHER\\ONE.TXT");
    return 0;
  });
  ASSERT_TRUE(run.exited && run.code == 0) << run.Describe();
  EXPECT_EQ(t.leftoverTemporaries("C:\\DST"), std::vector<std::string>{".LATE.dovra-AbC123"});
  EXPECT_THAT(t.leftoverTemporaries("C:\\OTHER"), IsEmpty());
}

TEST(DiskSpaceTest, AFileTakesWholeBlocks) {
  TestDrives t;
  const uint64_t block = QueryDiskSpace("A:\\").value().blockBytes;
  ASSERT_GT(block, 1u);
  // With blocks of 4096 bytes the table reads: 0 takes 0, 1 takes 4096, 4096 takes 4096 and 4097
  // takes 8192. A block size of 0 means it is not known, and the byte count must come back as it
  // is, with no division by zero.
  struct Case {
    const char* name;
    uint64_t blockBytes;
    uint64_t bytes;
    uint64_t taken;
  } const cases[] = {
      {"an empty file", block, 0, 0},
      {"one byte takes a block", block, 1, block},
      {"exactly a block", block, block, block},
      {"a byte over a block", block, block + 1, 2 * block},
      {"a block not known: the bytes themselves", 0, 1001, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskSpace space;
    space.blockBytes = c.blockBytes;
    EXPECT_EQ(space.TakenBy(c.bytes), c.taken);
  }
}

TEST(MoveFileTest, RenamesWithinAFileSystemNeverReplacing) {
  TestDrives t;
  t.file("C:\\A\\ONE.TXT", "one", 850979109);
  t.file("C:\\B\\TWO.TXT", "two");
  MoveFile("C:\\A\\ONE.TXT", "C:\\B\\ONE.TXT");
  EXPECT_EQ(t.read("C:\\B\\ONE.TXT"), "one");
  EXPECT_EQ(FileMTime("C:\\B\\ONE.TXT"), 850979109);
  EXPECT_FALSE(t.exists("C:\\A\\ONE.TXT"));
  // The same rule as between file systems: an existing target is refused and both files stay. The
  // two calls at the end keep a missing source file apart from a missing target folder.
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\B\\ONE.TXT", "C:\\B\\TWO.TXT"); }).number, kErrFileExists);
  EXPECT_EQ(t.read("C:\\B\\ONE.TXT"), "one");
  EXPECT_EQ(t.read("C:\\B\\TWO.TXT"), "two");
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\B\\NONE.TXT", "C:\\A\\NONE.TXT"); }).number, kErrFileNotFound);
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\B\\ONE.TXT", "C:\\NOWHERE\\ONE.TXT"); }).number, kErrPathNotFound);
}

// A FAT target keeps no file of 4 GiB or more: refused before a byte is written.
TEST(FatTarget, FileTooLargeIsRefusedBeforeWriting) {
  TestDrives t;
  ScratchMount mount;
  if (!mount.MountAnyFat(t.root() + "/fat.img", t.host("A:\\"))) GTEST_SKIP() << mount.reason();
  t.file("C:\\HUGE.BIN", "");
  // 4LL << 30 is 4294967296, one byte over the largest FAT file of 4294967295. The LL is needed
  // because the value does not fit into a 32-bit int.
  ASSERT_EQ(truncate(t.host("C:\\HUGE.BIN").c_str(), 4LL << 30), 0);  // sparse: costs nothing
  t.file("A:\\HUGE.BIN", "old");
  const uint64_t freeBefore = QueryDiskSpace("A:\\").value().freeBytes;
  // A copy of this size would yield many times, so a single call here shows that the size was not
  // checked before the data was read.
  t.ui().OnYield([] { ADD_FAILURE() << "data was copied"; });
  const testing::ThrownDosError e = testing::DosErrorOf([] { FileCopy("C:\\HUGE.BIN", "A:\\HUGE.BIN"); });
  EXPECT_EQ(e.number, kErrDiskFull);
  EXPECT_EQ(e.message,
            "C:\\HUGE.BIN is too large for the FAT file system of drive A: (at most 4 GiB - 1 byte)");
  EXPECT_EQ(t.read("A:\\HUGE.BIN"), "old");
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_EQ(QueryDiskSpace("A:\\").value().freeBytes, freeBefore);
  // A move to another file system must meet the same limit, and the source must survive the
  // refusal.
  EXPECT_EQ(testing::DosErrorOf([] { MoveFile("C:\\HUGE.BIN", "A:\\NEW.BIN"); }).number, kErrDiskFull);
  EXPECT_TRUE(t.exists("C:\\HUGE.BIN"));
}

TEST(FatTarget, CopyKeepsTheTimeToTheEvenSecond) {
  TestDrives t;
  ScratchMount mount;
  if (!mount.MountAnyFat(t.root() + "/fat.img", t.host("A:\\"))) GTEST_SKIP() << mount.reason();
  // FAT keeps modification times in steps of two seconds, so the test uses an even number, which
  // comes back unchanged. The probe file finds out whether the driver keeps times at all before
  // the copy is blamed for losing one.
  t.file("A:\\PROBE.TXT", "", 850979110);
  if (FileMTime("A:\\PROBE.TXT") != 850979110) GTEST_SKIP() << "this FAT driver keeps no modification times";
  t.file("C:\\F.TXT", "fat", 850979110);
  chmod(t.host("C:\\F.TXT").c_str(), 0604);  // a mode FAT cannot keep must not fail the copy
  FileCopy("C:\\F.TXT", "A:\\F.TXT");
  EXPECT_EQ(t.read("A:\\F.TXT"), "fat");
  EXPECT_EQ(FileMTime("A:\\F.TXT"), 850979110);
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

}  // namespace
}  // namespace dovra
