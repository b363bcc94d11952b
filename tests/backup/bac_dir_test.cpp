// BAC.DIR on a drive table of temporary folders: the bytes written, what reading gives back
// of odd files, a write that fails on a full disk, and the list editing of its dialog.

#include "backup/bac_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::ReadHostFile;
using testing::TestDrives;
using testing::WriteHostFile;

// Checks BAC.DIR from both sides: WriteBacDir and ReadBacDir work on its DOS path, while
// HostFile() names the same file on the host, so a test can plant or inspect the bytes without the
// code it is testing. The file holds one disk line and then one directory per line, which come
// back as diskLine and directories. Each test has its own TestDrives, so no list carries over to
// the next. The BacDirListTest cases need no drives, as they edit plain vectors and judge single
// lines.
class BacDirTest : public ::testing::Test {
 protected:
  std::string HostFile() const { return t.settingsHost() + "/BAC.DIR"; }
  TestDrives t;
};

TEST_F(BacDirTest, WritesTheLetterLineThenOneDirectoryPerLineInCrLf) {
  WriteBacDir(BacDirPath(), "A", {"C:\\WORK", "C:\\WORK\\LETTERS", "D:\\"});
  EXPECT_EQ(ReadHostFile(HostFile()), "A\r\nC:\\WORK\r\nC:\\WORK\\LETTERS\r\nD:\\\r\n");

  const BacDirList back = ReadBacDir(BacDirPath());
  EXPECT_EQ(back.diskLine, "A");
  EXPECT_EQ(back.directories, (std::vector<std::string>{"C:\\WORK", "C:\\WORK\\LETTERS", "D:\\"}));
}

TEST_F(BacDirTest, AnEmptyListIsAFileOfOneLine) {
  WriteBacDir(BacDirPath(), "B", {});
  EXPECT_EQ(ReadHostFile(HostFile()), "B\r\n");
  const BacDirList back = ReadBacDir(BacDirPath());
  EXPECT_EQ(back.diskLine, "B");
  EXPECT_TRUE(back.directories.empty());
}

TEST_F(BacDirTest, WritingReplacesAnOlderLongerListWhole) {
  // The older file has 29 bytes and the new one 11, so writing over it without cutting it would
  // leave the last 18 bytes, C:\TWO and C:\THREE, behind the new list.
  WriteHostFile(HostFile(), "A\r\nC:\\ONE\r\nC:\\TWO\r\nC:\\THREE\r\n");
  WriteBacDir(BacDirPath(), "A", {"C:\\TWO"});
  EXPECT_EQ(ReadHostFile(HostFile()), "A\r\nC:\\TWO\r\n");
  EXPECT_TRUE(t.leftoverTemporaries("C:\\DOVRA").empty());
}

TEST_F(BacDirTest, ReadingOddFiles) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file at all
    std::string diskLine;
    std::vector<std::string> directories;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, "", {}},
      {"empty file", "", "", {}},
      {"letter line only, no line end", "B", "B", {}},
      {"other first line kept as it stands", "Z:\r\nC:\\WORK\r\n", "Z:", {"C:\\WORK"}},
      {"lines ending in LF alone", "A\nC:\\WORK\nC:\\TEMP\n", "A", {"C:\\WORK", "C:\\TEMP"}},
      {"last line without its end", "A\r\nC:\\WORK\r\nC:\\TEMP", "A", {"C:\\WORK", "C:\\TEMP"}},
      {"empty lines name no directory", "A\r\n\r\nC:\\WORK\r\n\r\n", "A", {"C:\\WORK"}},
      {"names keep their case and blanks", "A\r\nC:\\My Work \r\nc:\\work\r\n", "A", {"C:\\My Work ", "c:\\work"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, so that a case with nullopt really has no file. On the
    // first pass there is nothing to remove, and that failure is ignored.
    std::remove(HostFile().c_str());
    if (c.bytes) WriteHostFile(HostFile(), *c.bytes);
    const BacDirList list = ReadBacDir(BacDirPath());
    EXPECT_EQ(list.diskLine, c.diskLine);
    EXPECT_EQ(list.directories, c.directories);
  }
}

TEST_F(BacDirTest, AFolderNamedBacDirIsNoListAndCannotBeWritten) {
  // With a folder in the file's place, reading gives an empty list without an error, while writing
  // raises one.
  t.dir("C:\\DOVRA\\BAC.DIR");
  EXPECT_TRUE(ReadBacDir(BacDirPath()).directories.empty());
  EXPECT_EQ(testing::DosErrorNumberOf([&] { WriteBacDir(BacDirPath(), "A", {"C:\\WORK"}); }), kErrPathFileAccess);
}

TEST_F(BacDirTest, AFullDiskLeavesTheOldListWhole) {
  // The small file system must be mounted before the old list is written, because a mount covers
  // what the folder held until then.
  testing::ScratchMount disk;
  if (!disk.MountTmpfs(t.settingsHost(), "size=64k")) GTEST_SKIP() << disk.reason();
  const std::string old = "A\r\nC:\\OLD\r\n";
  WriteHostFile(HostFile(), old);
  {
    const int fill = open((t.settingsHost() + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fill, 0);
    const std::string block(1024, 'f');
    // Writes until the disk takes no more. The filler stays in place, so the list written below
    // finds no room.
    while (write(fill, block.data(), block.size()) > 0) {
    }
    close(fill);
  }
  // 2000 lines of 31 characters and a CR LF make 66000 bytes, more than the 65536 of the whole
  // disk even if it were empty.
  const std::vector<std::string> many(2000, "C:\\A-DIRECTORY-WITH-A-LONG-NAME");

  EXPECT_EQ(testing::DosErrorNumberOf([&] { WriteBacDir(BacDirPath(), "A", many); }), kErrDiskFull);
  // The old list must stay readable to the last byte, so a new one may not take its place before
  // it has been written whole.
  EXPECT_EQ(ReadHostFile(HostFile()), old);
  EXPECT_TRUE(t.leftoverTemporaries("C:\\DOVRA").empty());
}

TEST(BacDirListTest, AddingComparesExactly) {
  std::vector<std::string> dirs{"C:\\work"};
  // An exact double is refused with false and the list stays as it is. Another case or a final
  // backslash makes a different entry, so the two below are added.
  EXPECT_FALSE(AddBacDirectory(dirs, "C:\\work"));
  EXPECT_TRUE(AddBacDirectory(dirs, "C:\\WORK"));
  EXPECT_TRUE(AddBacDirectory(dirs, "C:\\work\\"));
  EXPECT_EQ(dirs, (std::vector<std::string>{"C:\\work", "C:\\WORK", "C:\\work\\"}));
}

TEST(BacDirListTest, RemovingTakesEverySelectedRowAndOnlyThose) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"nothing selected", {}, {"A", "B", "C", "D", "E"}},
      {"adjacent rows", {1, 2}, {"A", "D", "E"}},
      {"first and last", {4, 0}, {"B", "C", "D"}},
      {"all", {0, 1, 2, 3, 4}, {}},
      {"rows past the end ignored", {3, 9, -1}, {"A", "B", "C", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> dirs{"A", "B", "C", "D", "E"};
    // The rows count in the list as it was before any removal. With {1, 2}, taking B out first
    // would move C to row 1 and D to row 2; the expected rest A, D, E shows that C goes and D
    // stays.
    RemoveBacDirectories(dirs, c.rows);
    EXPECT_EQ(dirs, c.left);
  }
  std::vector<std::string> none;
  RemoveBacDirectories(none, {0});
  EXPECT_TRUE(none.empty());
}

TEST(BacDirListTest, OnlyACapitalAOrBChoosesADisk) {
  EXPECT_EQ(BacDiskOfLine("A"), 'A');
  EXPECT_EQ(BacDiskOfLine("B"), 'B');
  // "A " and "AB" show that the whole line must match, not its first character. Any other line
  // gives 0, no disk.
  for (const char* other : {"", "a", "b", "C", "A ", "AB"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(BacDiskOfLine(other), 0);
  }
}

}  // namespace
}  // namespace dovra
