// Replacing a file in place: what it refuses before writing (the target untouched), what a
// finished write leaves, and a write that fails once begun.

#include "core/platform/file_overwrite.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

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
  const Outcome o = Overwrite("C:\\SRC.BIN", "A:\\X.BIN");
  EXPECT_EQ(o.number, kErrDiskFull);
  EXPECT_TRUE(o.damaged);
  EXPECT_EQ(t.read("C:\\SRC.BIN"), std::string(300 * 1024, 'n'));
}

}  // namespace
}  // namespace dovra
