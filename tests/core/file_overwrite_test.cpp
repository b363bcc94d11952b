// Replacing a file in place: what it refuses before writing (the target untouched), what a
// finished write leaves, and a write that fails or is killed once begun.

#include "core/platform/file_overwrite.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/text_helpers.h"
#include "tests/support/in_child.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using ::testing::IsEmpty;
using testing::TestDrives;

constexpr int64_t kStamp = 1000000000;

// What FileOverwrite threw: the number, and whether the old target is said to be damaged.
struct Outcome {
  int number = 0;
  bool damaged = false;
};

Outcome Overwrite(const std::string& src, const std::string& dst) {
  try {
    FileOverwrite(src, dst);
  } catch (const OverwriteFailed& e) {
    return {e.number(), true};
  } catch (const DosError& e) {
    return {e.number(), false};
  }
  return {};
}

// What the next backup thinks of the target: 1 when the file is to be copied again.
int DueAgain(const std::string& src, const std::string& dst) {
  int16_t exists = 0;
  return NeedsCopy(src, dst, exists);
}

TEST(FileOverwrite, RefusesBeforeWritingAndLeavesTheTargetWhole) {
  TestDrives t;
  t.file("C:\\SRC.TXT", "source", kStamp);
  t.file("C:\\OLD.TXT", "old target", kStamp - 10);
  t.file("C:\\LOCKED.TXT", "locked");
  SetAttr("C:\\LOCKED.TXT", kAttrReadOnly);
  t.dir("C:\\FOLDER");
  t.ejectDisk('E');
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    int number;
  } const cases[] = {
      {"missing source", "C:\\NONE.TXT", "C:\\OLD.TXT", kErrFileNotFound},
      {"missing target", "C:\\SRC.TXT", "C:\\NEW.TXT", kErrFileNotFound},
      {"target is a folder", "C:\\SRC.TXT", "C:\\FOLDER", kErrPathFileAccess},
      {"read-only target", "C:\\SRC.TXT", "C:\\LOCKED.TXT", kErrPathFileAccess},
      {"over itself", "C:\\OLD.TXT", "C:\\OLD.TXT", kErrPathFileAccess},
      {"target drive not ready", "C:\\SRC.TXT", "E:\\OLD.TXT", kErrDiskNotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Overwrite(c.source, c.target);
    EXPECT_EQ(o.number, c.number);
    EXPECT_FALSE(o.damaged);
    EXPECT_EQ(t.read("C:\\OLD.TXT"), "old target");
    EXPECT_EQ(t.read("C:\\LOCKED.TXT"), "locked");
    EXPECT_FALSE(t.exists("C:\\NEW.TXT"));
  }
}

TEST(FileOverwrite, TheTargetBecomesTheSourceWithItsTime) {
  struct Case {
    const char* name;
    std::string old;
    std::string fresh;
  } const cases[] = {
      {"growing", "short", "a longer text"},
      {"shrinking: the tail is cut", "a much longer old text", "short"},
      {"emptied", "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    t.file("C:\\SRC.TXT", c.fresh, kStamp);
    t.file("A:\\X.TXT", c.old, kStamp - 10);
    struct stat before {};
    ASSERT_EQ(stat(t.host("A:\\X.TXT").c_str(), &before), 0);
    EXPECT_EQ(Overwrite("C:\\SRC.TXT", "A:\\X.TXT").number, 0);
    struct stat after {};
    ASSERT_EQ(stat(t.host("A:\\X.TXT").c_str(), &after), 0);
    EXPECT_EQ(t.read("A:\\X.TXT"), c.fresh);
    EXPECT_EQ(FileMTime("A:\\X.TXT"), kStamp);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, not replaced";
  }
}

// A sparse old file holds no blocks for its length: overwriting it on a nearly full disk
// runs out of room half-way.
TEST(FileOverwrite, AWriteThatFailsOnceBegunSaysTheTargetIsDamaged) {
  TestDrives t;
  testing::ScratchMount mount;
  if (!mount.MountTmpfs(t.host("A:\\"), "size=256k")) GTEST_SKIP() << mount.reason();
  t.file("A:\\X.BIN", "");
  std::filesystem::resize_file(t.host("A:\\X.BIN"), 200 * 1024);
  t.file("C:\\SRC.BIN", std::string(300 * 1024, 'n'), kStamp);
  const uint64_t freeBefore = QueryDiskSpace("A:\\").value().freeBytes;
  const Outcome o = Overwrite("C:\\SRC.BIN", "A:\\X.BIN");
  EXPECT_EQ(o.number, kErrDiskFull);
  EXPECT_TRUE(o.damaged);
  EXPECT_EQ(t.read("C:\\SRC.BIN"), std::string(300 * 1024, 'n'));
  // The damaged copy, stamped at the time of the failure, looked newer than the source:
  // every later backup passed it over.
  EXPECT_EQ(DueAgain("C:\\SRC.BIN", "A:\\X.BIN"), 1) << "the damaged copy looks finished";
  EXPECT_FALSE(t.exists("A:\\X.BIN")) << "nothing of the damaged copy under the target's name";
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_EQ(QueryDiskSpace("A:\\").value().freeBytes, freeBefore) << "the damaged copy's room is given back";
}

// A kill, a power cut or a pulled stick in the middle of the write: the file under the
// target's name held other bytes, stamped with the time of the kill, and every later
// backup said "There is no files to backup".
TEST(FileOverwrite, AWriteKilledInTheMiddleLeavesTheFileDueAgain) {
  TestDrives t;
  t.file("C:\\SRC.BIN", std::string(20u << 20, 'n'), kStamp);
  t.file("A:\\X.BIN", std::string(12u << 20, 'o'), kStamp - 10);
  const testing::ChildOutcome killed = testing::RunInChild(
      [&] {
        t.ui().OnYield([] { raise(SIGKILL); });
        FileOverwrite("C:\\SRC.BIN", "A:\\X.BIN");
        return 0;
      },
      10);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.Describe() << ": the test needs a write killed in the middle";
  EXPECT_EQ(DueAgain("C:\\SRC.BIN", "A:\\X.BIN"), 1) << "the damaged copy looks finished";
  // The damaged copy is a leftover for the next copy into the folder.
  t.file("C:\\NEXT.TXT", "next");
  FileCopy("C:\\NEXT.TXT", "A:\\NEXT.TXT");
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

// fusefat stamps the time anew when a file is flushed or renamed, and refuses to set a
// file to the length it has: the finished copy must still hold the source, with its time.
TEST(FileOverwrite, OnFatTheTargetBecomesTheSourceWithItsTime) {
  TestDrives t;
  testing::ScratchMount mount;
  if (!mount.MountAnyFat(t.root() + "/fat.img", t.host("A:\\"))) GTEST_SKIP() << mount.reason();
  t.file("A:\\PROBE.TXT", "", kStamp);
  if (FileMTime("A:\\PROBE.TXT") != kStamp) GTEST_SKIP() << "this FAT driver keeps no modification times";
  struct Case {
    const char* name;
    const char* target;
    std::string old;
    std::string fresh;
  } const cases[] = {
      {"growing", "A:\\GROWING.TXT", "short", std::string(100000, 'g')},
      {"shrinking", "A:\\SHRINKS.TXT", std::string(100000, 'o'), "short"},
      {"the same length", "A:\\SAME.TXT", "12345", "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file(c.target, c.old, kStamp - 10);
    t.file("C:\\SRC.TXT", c.fresh, kStamp);
    EXPECT_EQ(Overwrite("C:\\SRC.TXT", c.target).number, 0);
    EXPECT_EQ(t.read(c.target), c.fresh);
    EXPECT_EQ(FileMTime(c.target), kStamp);
    EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  }
}

}  // namespace
}  // namespace dovra
