#include "core/platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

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

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ScratchMount;
using testing::TestDrives;

std::vector<std::string> LinesByReader(const std::string& dosPath) {
  TextFileReader reader(dosPath);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(ReadTextLines, EveryLineEndAndAMissingLastOne) {
  TestDrives t;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF only", "one\ntwo\n", {"one", "two"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"LF only, last without end", "one\ntwo", {"one", "two"}},
      {"lone CR", "one\rtwo\r", {"one", "two"}},
      {"empty lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
      {"empty file", "", {}},
      {"blanks and tabs stay", " a \tb \r\n", {" a \tb "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\T.TXT", c.bytes);
    EXPECT_EQ(ReadTextLines("C:\\T.TXT"), c.lines);
    EXPECT_EQ(LinesByReader("C:\\T.TXT"), c.lines);
  }
}

// Lines that do not fit in one block of the reader, and line ends cut by a block's end.
TEST(TextFileReaderTest, LinesAcrossBlocks) {
  TestDrives t;
  const std::string longLine(200 * 1024, 'x');
  const std::string upToBlockEnd(65535, 'y');  // its CR ends the first block, the LF starts the next
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"a line longer than a block", "a\r\n" + longLine + "\r\nb", {"a", longLine, "b"}},
      {"CR LF split by the block end", upToBlockEnd + "\r\nnext\r\n", {upToBlockEnd, "next"}},
      {"lone CR at the block end", upToBlockEnd + "\rnext", {upToBlockEnd, "next"}},
      {"CR CR LF at the block end", upToBlockEnd + "\r\r\n", {upToBlockEnd, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\T.TXT", c.bytes);
    EXPECT_EQ(LinesByReader("C:\\T.TXT"), c.lines);
  }
}

TEST(TextFileReaderTest, ReadLineAtTheEndStaysFalse) {
  TestDrives t;
  t.file("C:\\T.TXT", "only");
  TextFileReader reader("C:\\T.TXT");
  std::string line = "stale";
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "only");
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(ReadTextLines, Errors) {
  TestDrives t;
  t.dir("C:\\DIR");
  t.ejectDisk('A');
  struct Case {
    const char* path;
    int number;
  } const cases[] = {
      {"C:\\NONE.TXT", kErrFileNotFound},
      {"C:\\NOWHERE\\NONE.TXT", kErrPathNotFound},
      {"C:\\DIR", kErrPathFileAccess},
      {"A:\\X.TXT", kErrDiskNotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { ReadTextLines(c.path); }), c.number);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { TextFileReader reader(c.path); }), c.number);
  }
}

// Reading a FIFO once waited for a writer for good, and a device like /dev/zero never
// ended: the window hung.
TEST(ReadTextLines, AFifoOrDeviceIsRefusedAtOnce) {
  TestDrives t;
  for (const testing::SpecialFile& kind : testing::kSpecialFiles) {
    SCOPED_TRACE(kind.name);
    t.dir("C:\\DEV");
    const std::string host = t.host("C:\\DEV\\SPECIAL");
    unlink(host.c_str());
    if (!testing::MakeSpecialFile(host, kind)) GTEST_SKIP() << "cannot make a " << kind.name << " here";
    const testing::ChildOutcome outcome = testing::DosErrorNumberInChild([] { ReadTextLines("C:\\DEV\\SPECIAL"); });
    ASSERT_TRUE(outcome.exited && outcome.code == kErrPathFileAccess) << outcome.Describe();
    const testing::ThrownDosError e = testing::DosErrorOf([] { TextFileReader reader("C:\\DEV\\SPECIAL"); });
    EXPECT_EQ(e.number, kErrPathFileAccess);
    EXPECT_THAT(e.message, HasSubstr("C:\\DEV\\SPECIAL is not a file"));
  }
}

TEST(TextFileWriterTest, WritesCrLfLinesOnCommit) {
  TestDrives t;
  WriteTextLines("C:\\OUT.TXT", {"first", "", "last"});
  EXPECT_EQ(t.read("C:\\OUT.TXT"), "first\r\n\r\nlast\r\n");
  EXPECT_THAT(ReadTextLines("C:\\OUT.TXT"), ElementsAre("first", "", "last"));
  EXPECT_THAT(t.leftoverTemporaries("C:\\"), IsEmpty());
  WriteTextLines("C:\\EMPTY.TXT", {});
  EXPECT_EQ(t.read("C:\\EMPTY.TXT"), "");
}

TEST(TextFileWriterTest, NothingReplacesTheTargetBeforeCommit) {
  TestDrives t;
  t.file("C:\\OUT.TXT", "old\r\n");
  {
    TextFileWriter w("C:\\OUT.TXT");
    w.WriteLine("new");
    EXPECT_EQ(t.read("C:\\OUT.TXT"), "old\r\n");
    EXPECT_EQ(t.leftoverTemporaries("C:\\").size(), 1u) << "the lines go to a temporary beside it";
  }
  EXPECT_EQ(t.read("C:\\OUT.TXT"), "old\r\n") << "a writer never committed leaves the old file";
  EXPECT_THAT(t.leftoverTemporaries("C:\\"), IsEmpty());

  TextFileWriter w("C:\\OUT.TXT");
  w.WriteLine("new");
  w.Commit();
  EXPECT_EQ(t.read("C:\\OUT.TXT"), "new\r\n");
}

TEST(TextFileWriterTest, KeepsTheOldPermissions) {
  TestDrives t;
  t.file("C:\\OUT.TXT", "old");
  chmod(t.host("C:\\OUT.TXT").c_str(), 0640);
  WriteTextLines("C:\\OUT.TXT", {"new"});
  struct stat st {};
  ASSERT_EQ(stat(t.host("C:\\OUT.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(TextFileWriterTest, RefusedTargets) {
  TestDrives t;
  t.file("C:\\LOCKED.TXT", "locked");
  SetAttr("C:\\LOCKED.TXT", kAttrReadOnly);
  t.dir("C:\\DIR");
  ASSERT_TRUE(testing::MakeSpecialFile(t.host("C:\\FIFO"), testing::kSpecialFiles[0])) << "a FIFO needs no privilege";
  EXPECT_EQ(testing::DosErrorNumberOf([] { TextFileWriter w("C:\\NOWHERE\\X.TXT"); }), kErrPathNotFound);
  EXPECT_EQ(testing::DosErrorNumberOf([] { TextFileWriter w("C:\\LOCKED.TXT"); }), kErrPathFileAccess);
  EXPECT_EQ(testing::DosErrorNumberOf([] { TextFileWriter w("C:\\DIR"); }), kErrPathFileAccess);
  EXPECT_EQ(t.read("C:\\LOCKED.TXT"), "locked");
  EXPECT_EQ(testing::DosErrorNumberOf([] { TextFileWriter w("C:\\FIFO"); }), kErrPathFileAccess);
  struct stat st {};
  EXPECT_TRUE(stat(t.host("C:\\FIFO").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO stays";
  t.ejectDisk('A');
  EXPECT_EQ(testing::DosErrorNumberOf([] { TextFileWriter w("A:\\X.TXT"); }), kErrDiskNotReady);
  EXPECT_THAT(t.leftoverTemporaries("C:\\"), IsEmpty());
}

TEST(TextFileWriterTest, FullDiskFailsWith61AndKeepsTheOldFile) {
  TestDrives t;
  ScratchMount mount;
  if (!mount.MountTmpfs(t.host("A:\\"), "size=2m")) GTEST_SKIP() << mount.reason();
  t.file("A:\\LIST.TXT", "old\r\n");
  const std::string line(64 * 1024, 'x');
  const int number = testing::DosErrorNumberOf([&] {
    TextFileWriter w("A:\\LIST.TXT");
    for (int i = 0; i < 64; ++i) w.WriteLine(line);  // 4 MiB on a 2 MiB disk
    w.Commit();
  });
  EXPECT_EQ(number, kErrDiskFull);
  EXPECT_EQ(t.read("A:\\LIST.TXT"), "old\r\n");
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

TEST(TextFileWriterTest, ReadOnlyMediumFailsWith70) {
  TestDrives t;
  ScratchMount mount;
  if (!mount.MountTmpfs(t.host("A:\\"), "size=2m")) GTEST_SKIP() << mount.reason();
  t.file("A:\\LIST.TXT", "old\r\n");
  if (!mount.RemountReadOnly()) GTEST_SKIP() << mount.reason();
  EXPECT_EQ(testing::DosErrorNumberOf([] { WriteTextLines("A:\\LIST.TXT", {"new"}); }), kErrPermissionDenied);
  EXPECT_EQ(t.read("A:\\LIST.TXT"), "old\r\n");
}

}  // namespace
}  // namespace dovra
