/*
 * Checks reading and writing text files by DOS path, on host folders that TestDrives sets up for
 * each test. Most tests walk a table of cases: they put bytes on a drive, call the reading side
 * and compare lines, stamps or DOS error numbers. The two line-end scans are held against plain
 * byte-by-byte loops, on chosen and on random input. The writer tests look at the target and at
 * leftover temporaries before and after Commit, since a target may change only there. Tests that
 * need a mount or a special file skip themselves where the host refuses one.
 */
#include "core/platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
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

// Collects what ReadLine yields until it first returns false, so that the tables can hold the
// line-by-line reader against the same expected vector as ReadTextLines.
std::vector<std::string> LinesByReader(const std::string& dosPath) {
  TextFileReader reader(dosPath);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

// A line end closes a line and opens none: "one\r\ntwo\r\n" and "one\r\ntwo" both give two lines.
// The four ends in "\r\n\r\nx\r\n\r\n" therefore give four lines, the last of them empty, and an
// empty file gives no line at all.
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
  // 204,800 bytes, a little over three blocks of 65,536, so the line has to be pieced together
  // from several of them.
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
  // In the CR CR LF case the first CR is the last byte of its block and ends the y line by itself;
  // the CR LF that opens the next block ends one empty line. Swallowing whatever follows a CR at a
  // block's end would lose that line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\T.TXT", c.bytes);
    EXPECT_EQ(LinesByReader("C:\\T.TXT"), c.lines);
  }
}

// Where lines end, one byte at a time: every LF, and every CR that no LF follows.
std::vector<size_t> LineEndsOneByOne(std::string_view s) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < s.size(); ++i) {
    // A CR LF is recorded once, at its LF: "a\r\nb" gives {2}, while "a\rb" gives {1}.
    if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) ends.push_back(i);
  }
  return ends;
}

// Unlike the list above, this stops at the CR of a CR LF, because FindLineEnd reports where the
// text of a line stops. With no end left, or with from at the size, the answer is npos.
size_t FirstCrOrLf(std::string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') return i;
  }
  return std::string_view::npos;
}

// Both scans take 16 bytes at a time: line ends on either side of every multiple of 16, a
// CR LF cut by one, ranges that end between a CR and its LF, and more ends than one lane
// of the counting holds.
TEST(LineEnds, AgreeWithOneByteAtATime) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t from, to;
    size_t ends;
  } const named[] = {
      {"no end", "abc", 0, 3, 0},
      {"CR LF is one end", "a\r\nb", 0, 4, 1},
      {"a CR at the very end ends a line", std::string(40, 'x') + "\r", 0, 41, 1},
      {"a CR whose LF lies past the range is no end in it", std::string(31, 'x') + "\r\n", 0, 32, 0},
      {"the LF after it is", std::string(31, 'x') + "\r\n", 32, 33, 1},
      {"8,192 LF: more than a lane counts", std::string(8192, '\n'), 0, 8192, 8192},
      {"8,192 lone CR", std::string(8192, '\r'), 0, 8192, 8192},
  };
  // Counts of adjoining ranges must add up to the count of the whole. For 31 x and a CR LF, the CR
  // is byte 31 and the LF byte 32: 0..32 counts 0, 32..33 counts 1, together the one end there is.
  for (const Case& c : named) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountLineEnds(c.bytes, c.from, c.to), c.ends);
  }

  // A fixed seed makes each run see the same bytes, so a failure can be repeated.
  std::mt19937 random(13);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\xC3', ' '};
  for (int round = 0; round < 400; ++round) {
    std::string bytes(random() % 300, 'a');
    // Mostly letters, as in text; now and then only line ends.
    const unsigned letters = round % 7 == 0 ? 0 : 4;
    // With letters at 4, about half the bytes are a plain 'a' and the rest come from the alphabet.
    // With 0, in every seventh round, all come from the alphabet, where two of six entries are
    // line ends.
    for (char& b : bytes) b = random() % 8 < letters ? 'a' : alphabet[random() % std::size(alphabet)];
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::vector<size_t> ends = LineEndsOneByOne(bytes);
    // The random steps shift both bounds against the 16-byte grid. The inner loop starts with to
    // equal to from, so empty ranges are tried too, and they must count 0.
    for (size_t from = 0; from <= bytes.size(); from += 1 + random() % 17) {
      EXPECT_EQ(FindLineEnd(bytes, from), FirstCrOrLf(bytes, from)) << "from " << from;
      for (size_t to = from; to <= bytes.size(); to += 1 + random() % 23) {
        // A CR just before `to` that the LF at `to` follows ends no line in the range.
        const auto inRange = std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e >= from && e < to; });
        EXPECT_EQ(CountLineEnds(bytes, from, to), static_cast<size_t>(inRange)) << from << ".." << to;
      }
    }
  }
}

TEST(ReadFileStart, TheFirstBytesUpToTheCapAndTheWholeLength) {
  TestDrives t;
  std::string bytes(100, 'x');
  // Marks the tenth byte, the last one a cap of 10 lets through, so a start that is one byte short
  // or shifted cannot match.
  bytes[9] = 'y';
  t.file("C:\\T.TXT", bytes);
  t.file("C:\\EMPTY.TXT", "");
  struct Case {
    const char* path;
    size_t cap;
    std::string bytes;
    uint64_t length;
  } const cases[] = {
      {"C:\\T.TXT", 10, bytes.substr(0, 10), 100},
      {"C:\\T.TXT", 100, bytes, 100},
      {"C:\\T.TXT", 1u << 20, bytes, 100},
      {"C:\\EMPTY.TXT", 10, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
    const FileStart start = ReadFileStart(c.path, c.cap);
    EXPECT_EQ(start.bytes.view(), c.bytes);
    // The length is that of the file, whatever the cap: 10 bytes read from T.TXT still report 100.
    EXPECT_EQ(start.length, c.length);
    // The stamp that comes with the bytes must equal one asked for separately, or a later
    // comparison would see a change where there was none.
    EXPECT_EQ(start.stamp, StampOfFile(c.path));
  }
}

// The viewer reads a file again only when its stamp changed: every way a file is changed
// must change it, and looking at a file must not.
TEST(StampOfFile, ChangesWithTheSizeTheTimeOrTheInode) {
  TestDrives t;
  const int64_t time = 1700000000;
  struct Case {
    const char* name;
    // Returns void because ASSERT macros need that. A failing ASSERT inside leaves only the
    // lambda, not the test.
    std::function<void()> change;
    bool changes;
  } const cases[] = {
      {"read, not changed", [] { (void)ReadFileStart("C:\\T.TXT", 100); }, false},
      {"a byte more", [&] { t.file("C:\\T.TXT", "content!", time); }, true},
      {"the same bytes, another time", [&] { t.file("C:\\T.TXT", "content", time + 60); }, true},
      {"another file of the same bytes and time put in its place",
       [&] {
         // Both files exist at the same moment, so their inodes differ. After the rename the size
         // and time at T.TXT are as before and only the inode can give the change away.
         t.file("C:\\NEW.TXT", "content", time);
         ASSERT_EQ(std::rename(t.host("C:\\NEW.TXT").c_str(), t.host("C:\\T.TXT").c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same seven bytes and the same time, so nothing carries over from
    // the case before.
    t.file("C:\\T.TXT", "content", time);
    const std::optional<FileStamp> before = StampOfFile("C:\\T.TXT");
    ASSERT_TRUE(before.has_value());
    c.change();
    const std::optional<FileStamp> after = StampOfFile("C:\\T.TXT");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after != *before, c.changes);
  }
  // A missing file or drive gives no value here, where the reading functions throw.
  EXPECT_EQ(StampOfFile("C:\\NONE.TXT"), std::nullopt);
  EXPECT_EQ(StampOfFile("Q:\\T.TXT"), std::nullopt) << "no such drive";
}

TEST(TextFileReaderTest, ReadLineAtTheEndStaysFalse) {
  TestDrives t;
  t.file("C:\\T.TXT", "only");
  TextFileReader reader("C:\\T.TXT");
  // Filled beforehand to show that ReadLine replaces old text, and that the failing call below
  // empties the string instead of leaving the last line in it.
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
    // The reader must throw from its constructor, for no line is asked of it here.
    EXPECT_EQ(testing::DosErrorNumberOf([&] { TextFileReader reader(c.path); }), c.number);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { ReadFileStart(c.path, 100); }), c.number);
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
    // The loop uses one name for every kind, so the node of the previous round has to go first. In
    // the first round there is nothing to remove, which is why the result is ignored.
    unlink(host.c_str());
    if (!testing::MakeSpecialFile(host, kind)) GTEST_SKIP() << "cannot make a " << kind.name << " here";
    // Runs in a child process because a read that blocks must not block the tests. The ASSERT then
    // ends the test before the reader is tried in this process.
    const testing::ChildOutcome outcome = testing::DosErrorNumberInChild([] { ReadTextLines("C:\\DEV\\SPECIAL"); });
    ASSERT_TRUE(outcome.exited && outcome.code == kErrPathFileAccess) << outcome.Describe();
    const testing::ThrownDosError e = testing::DosErrorOf([] { TextFileReader reader("C:\\DEV\\SPECIAL"); });
    EXPECT_EQ(e.number, kErrPathFileAccess);
    EXPECT_THAT(e.message, HasSubstr("C:\\DEV\\SPECIAL is not a file"));
    const testing::ChildOutcome whole = testing::DosErrorNumberInChild([] { ReadFileStart("C:\\DEV\\SPECIAL", 100); });
    EXPECT_TRUE(whole.exited && whole.code == kErrPathFileAccess) << whole.Describe();
  }
}

TEST(TextFileWriterTest, WritesCrLfLinesOnCommit) {
  TestDrives t;
  WriteTextLines("C:\\OUT.TXT", {"first", "", "last"});
  EXPECT_EQ(t.read("C:\\OUT.TXT"), "first\r\n\r\nlast\r\n");
  EXPECT_THAT(ReadTextLines("C:\\OUT.TXT"), ElementsAre("first", "", "last"));
  EXPECT_THAT(t.leftoverTemporaries("C:\\"), IsEmpty());
  // Committing no lines still creates the file, with a length of 0.
  WriteTextLines("C:\\EMPTY.TXT", {});
  EXPECT_EQ(t.read("C:\\EMPTY.TXT"), "");
}

TEST(TextFileWriterTest, NothingReplacesTheTargetBeforeCommit) {
  TestDrives t;
  t.file("C:\\OUT.TXT", "old\r\n");
  {
    // The inner scope destroys this writer without a Commit; its temporary must be gone right
    // after.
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
  // A new file under the common umask of 022 would get 0644, so 0640 can only come from the file
  // replaced.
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
  // Every refusal here has to come from the constructor, before any line is written, and must
  // leave no temporary on C: behind.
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
  // Written after the mount, which would otherwise hide it.
  t.file("A:\\LIST.TXT", "old\r\n");
  const std::string line(64 * 1024, 'x');
  // Covers the writes and the Commit together, as the test does not care which of them first meets
  // the full disk.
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
  // Comes after the old file is written, since nothing can be put on the disk from here on.
  if (!mount.RemountReadOnly()) GTEST_SKIP() << mount.reason();
  EXPECT_EQ(testing::DosErrorNumberOf([] { WriteTextLines("A:\\LIST.TXT", {"new"}); }), kErrPermissionDenied);
  EXPECT_EQ(t.read("A:\\LIST.TXT"), "old\r\n");
}

}  // namespace
}  // namespace dovra
