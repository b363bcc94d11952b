// The record of backup runs: the lines of a run, names that would break a line, the trim
// below the limit that drops whole old runs and keeps the newest, a record that cannot be
// written (told once a run, the run going on), and where the file lives by the XDG rule.

#include "backup/backup_log.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::ReadHostFile;
using testing::ScopedEnv;
using testing::TempDir;

// The first time the test clock gives out; the times in the expected lines count up from it, so
// the seventh line written in a test carries 12:00:06.
constexpr int64_t kNoon = 1798200000;  // 2026-12-25 12:00:00 UTC

// A final line end closes the last line and adds no empty one: "a\nb\n" gives two lines, and so
// does "a\nb". Empty lines in the middle are kept, so the counts in the tests also catch a stray
// line end.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// All writers of one test share the record's path and the clock, so a second writer goes on in the
// same file at the next second.
class BackupLogTest : public ::testing::Test {
 protected:
  // A writer on the record of this test, its clock one second on at each line.
  BackupLog Writer(uint64_t limit = kBackupLogLimit) {
    // The clock is raised after it is read, so the first line gets kNoon itself. The writer's
    // clock holds a pointer to the fixture and must not be used after it.
    return BackupLog(path_, limit, [this] { return now_++; });
  }
  // One run of `files` copied files with names of `nameBytes` letters.
  void Run(BackupLog& log, int files, size_t nameBytes = 8) {
    // A run gives `files` + 2 lines, for its start and its end: five files make seven lines and
    // move the clock on by seven seconds.
    log.Start(BackupRunKind::kFilesWithoutList);
    for (int i = 0; i < files; ++i) {
      // The number makes each name unique within its run, and a test can look for the last file by
      // it.
      const std::string name = std::string(nameBytes, 'N') + std::to_string(i);
      log.Copied("C:\\WORK\\" + name, "A:\\" + name, 100);
    }
    log.End(false);
  }
  // Reads the file afresh at each call, so it shows what has reached the disk and not what a
  // writer still holds back.
  std::string Record() const { return ReadHostFile(path_); }

  // Pins the time zone, so that the times written out in the expected lines do not depend on the
  // machine's own zone.
  testing::ScopedTimeZone utc_{"UTC0"};
  TempDir dir_;
  // Built from dir_, which must stay declared above it. Neither folder below dir_ exists at the
  // start, so the writer has to make them.
  std::string path_ = dir_.path() + "/state/dovra/backup.log";
  int64_t now_ = kNoon;
};

TEST_F(BackupLogTest, ARunIsOneLinePerEventWithItsFieldsInOrder) {
  BackupLog log = Writer();
  log.Start(BackupRunKind::kFilesWithList);
  log.Set("C:\\WORK\\LETTERS", "A:\\", "LETTERS");
  log.Copied("C:\\WORK\\LETTERS\\L1.TXT", "A:\\L1.TXT", 1234);
  log.LeftOut("C:\\WORK\\LETTERS\\L2.TXT", "A:\\L2.TXT", "Dovra will not bac up this file !");
  log.Failed("C:\\WORK\\LETTERS\\L3.TXT", "A:\\L3.TXT", "the copy on the backup disk differs from the source");
  // An empty label is recorded as "no label". Set lines do not count in the totals: the end line
  // tells only of the copied, left out and failed files.
  log.Set("C:\\WORK\\NOTES", "A:\\", "");
  log.End(false);
  EXPECT_THAT(LinesOf(Record()),
              ElementsAre("2026-12-25 12:00:00\tstart\tfiles with the list",
                          "2026-12-25 12:00:01\tset\tC:\\WORK\\LETTERS\tA:\\\tlabel LETTERS",
                          "2026-12-25 12:00:02\tcopied\tC:\\WORK\\LETTERS\\L1.TXT\tA:\\L1.TXT\t1 234 bytes",
                          "2026-12-25 12:00:03\tleft-out\tC:\\WORK\\LETTERS\\L2.TXT\tA:\\L2.TXT\tDovra will not bac up "
                          "this file !",
                          "2026-12-25 12:00:04\tfailed\tC:\\WORK\\LETTERS\\L3.TXT\tA:\\L3.TXT\tthe copy on the backup "
                          "disk differs from the source",
                          "2026-12-25 12:00:05\tset\tC:\\WORK\\NOTES\tA:\\\tno label",
                          "2026-12-25 12:00:06\tend\t1 copied, 1 left out, 1 failed"));
  EXPECT_EQ(LinesOf(Record()).size(), 7u);

  // A fresh writer must append to the record it finds: its three lines follow the seven already
  // there, from 12:00:07 to 12:00:09.
  BackupLog next = Writer();
  next.Start(BackupRunKind::kSpecialFromFloppy);
  next.Copied("A:\\L1.TXT", "C:\\WORK\\LETTERS\\L1.TXT", 0);
  // True marks the run as stopped: the last line then says "stopped" where it would say "end",
  // with the same totals.
  next.End(true);
  EXPECT_THAT(LinesOf(Record()),
              ::testing::IsSupersetOf({"2026-12-25 12:00:07\tstart\tspecial backup, floppy to hard disk",
                                       "2026-12-25 12:00:09\tstopped\t1 copied, 0 left out, 0 failed"}))
      << "a second run is appended, and says it was stopped";
  EXPECT_EQ(LinesOf(Record()).size(), 10u);
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(fs::path(path_).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all)
      << "missing folders are made for the user alone";
}

// Copied files are gathered, not written one by one; what the user is asked about next (a
// failed copy) is in the record at once, in order, and so is everything at the end of a set.
TEST_F(BackupLogTest, AFailedFileIsInTheRecordAtOnceWithTheLinesGatheredBeforeIt) {
  BackupLog log = Writer();
  log.Start(BackupRunKind::kFilesWithList);
  EXPECT_EQ(LinesOf(Record()).size(), 1u) << "the start is written at once";
  log.Copied("C:\\A.TXT", "A:\\A.TXT", 1);
  log.Copied("C:\\B.TXT", "A:\\B.TXT", 1);
  log.Failed("C:\\C.TXT", "A:\\C.TXT", "the copy on the backup disk differs from the source");
  const std::vector<std::string> lines = LinesOf(Record());
  // Start, two copies and the failure make four lines, the copies ahead of the failure. The check
  // must end the test when it fails, since lines[3] is read next.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[3], HasSubstr("\tfailed\tC:\\C.TXT\t"));
  log.Copied("C:\\D.TXT", "A:\\D.TXT", 1);
  // Without this the line of D.TXT could still be waiting in the writer; the flush brings the
  // record to five lines, and the end makes six.
  log.Flush();
  EXPECT_EQ(LinesOf(Record()).size(), 5u);
  log.End(false);
  EXPECT_EQ(LinesOf(Record()).size(), 6u);
}

TEST_F(BackupLogTest, EveryKindHasItsOwnWords) {
  const BackupRunKind kinds[] = {BackupRunKind::kFilesWithList,     BackupRunKind::kFilesWithoutList,
                                 BackupRunKind::kSpecialToFloppy,   BackupRunKind::kSpecialFromFloppy,
                                 BackupRunKind::kSpecialToZip,      BackupRunKind::kTreeToZip};
  // The views are kept after RunKindText returns, so the text behind them has to outlive the call.
  std::vector<std::string_view> texts;
  for (const BackupRunKind kind : kinds) texts.push_back(RunKindText(kind));
  EXPECT_THAT(texts, ElementsAre("files with the list", "files without the list", "special backup, hard disk to floppy",
                                 "special backup, floppy to hard disk", "special backup, hard disk to ZIP drive",
                                 "tree backup to ZIP drive"));
}

// Each escaped byte becomes a percent sign and two capital hex digits, so a two-byte control gives
// two escapes. The percent sign is escaped too, or a name that really contains "%09" would read
// like one with a tab.
TEST(BackupLogFieldTest, NamesThatWouldBreakALineOrAFieldAreEscapedAndNothingElse) {
  const struct {
    const char* name;
    // A std::string and not a C string, because the NUL case needs its length of 3 given; a C
    // string would end after the A.
    std::string text;
    std::string field;
  } cases[] = {
      {"plain DOS path", "C:\\WORK\\A B.TXT", "C:\\WORK\\A B.TXT"},
      {"a tab", "C:\\A\tB", "C:\\A%09B"},
      {"a line feed and a carriage return", "A\nB\rC", "A%0AB%0DC"},
      {"an escape sequence", "\x1b[31mRED", "%1B[31mRED"},
      {"DEL", "A\x7f", "A%7F"},
      {"the percent sign itself", "100%.TXT", "100%25.TXT"},
      {"a byte that is no UTF-8", "caf\xe9.txt", "caf%E9.txt"},
      {"a UTF-8 sequence cut short", "A\xc3", "A%C3"},
      {"a C1 control in UTF-8", "A\xc2\x85Z", "A%C2%85Z"},
      {"letters of any script", "\xc3\x84rger \xe2\x82\xac \xf0\x9f\x93\x81",
       "\xc3\x84rger \xe2\x82\xac \xf0\x9f\x93\x81"},
      {"a NUL", std::string("A\0B", 3), "A%00B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogField(c.text), c.field);
  }
}

TEST_F(BackupLogTest, ANameWithLineEndsAndTabsStaysInItsLineAndField) {
  BackupLog log = Writer();
  log.Start(BackupRunKind::kTreeToZip);
  log.Copied("C:\\A\nB\tC", "E:\\A\nB\tC", 5);
  log.End(false);
  const std::vector<std::string> lines = LinesOf(Record());
  // A raw line feed in either path would add a line, five in place of three.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "2026-12-25 12:00:01\tcopied\tC:\\A%0AB%09C\tE:\\A%0AB%09C\t5 bytes");
}

// Runs of 50 files are about 3,600 bytes each: a limit of 12,000 keeps three of them.
TEST_F(BackupLogTest, TheRecordStaysBelowItsLimitByDroppingItsOldestWholeRuns) {
  // A line for a file takes 68 bytes with a one-digit number and 70 with two digits, so a run is
  // 3,585 bytes with its start and end. Three runs make 10,755 and fit; four would make 14,340.
  constexpr uint64_t kLimit = 12000;
  BackupLog log = Writer(kLimit);
  std::vector<std::string> runs;  // the text of each run as written
  for (int i = 0; i < 8; ++i) {
    Run(log, 50);
    const std::string after = Record();
    // Cuts out the newest run: the last start mark is found from the back, and the 19 characters
    // before it are the time that opens that line.
    runs.push_back(after.substr(after.rfind("\tstart\t") - 19));
    EXPECT_LT(after.size(), kLimit) << "after run " << i;
  }
  const std::string record = Record();
  EXPECT_THAT(record, StartsWith(runs[5])) << "the oldest run kept is whole";
  EXPECT_EQ(record, runs[5] + runs[6] + runs[7]) << "the newest runs that fit, in order";
  // Guards against dropping too much: the three kept runs together with the one before them must
  // reach the limit.
  EXPECT_GE(record.size() + runs[4].size(), kLimit) << "one more old run would not fit";
  EXPECT_THAT(testing::HostNamesIn(fs::path(path_).parent_path()), ElementsAre("backup.log")) << "no temporary left";
}

TEST_F(BackupLogTest, TheNewestRunIsKeptWholeEvenWhenItAloneIsOverTheLimit) {
  constexpr uint64_t kLimit = 2000;
  BackupLog log = Writer(kLimit);
  Run(log, 5);
  Run(log, 100);
  const std::string record = Record();
  EXPECT_GT(record.size(), kLimit);
  // The first run's seven lines took 12:00:00 to 12:00:06, so a record that opens at 12:00:07 has
  // lost that run and kept the start of the second.
  EXPECT_THAT(record, StartsWith("2026-12-25 12:00:07\tstart\t"));
  EXPECT_THAT(record, HasSubstr("\tcopied\tC:\\WORK\\NNNNNNNN99\t"));
  Run(log, 5);
  // The big run is kept only while it is the newest. Once a small one follows, just that one's
  // seven lines remain.
  EXPECT_LT(Record().size(), kLimit) << "the next run drops it";
  EXPECT_EQ(LinesOf(Record()).size(), 7u);
}

TEST_F(BackupLogTest, ARecordThatCannotBeWrittenIsToldOnceARunAndTheRunGoesOn) {
  // A plain file in the folder's place makes creating the path below it fail with "Not a
  // directory".
  testing::WriteHostFile(dir_.path() + "/state", "a file where the folder would be");
  BackupLog log = Writer();
  log.Start(BackupRunKind::kFilesWithList);
  log.Copied("C:\\A.TXT", "A:\\A.TXT", 1);
  // Taking the text also clears it, so a caller can ask after any step and show the message only
  // when there is one.
  const std::optional<std::string> text = log.TakeFailureText();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Dovra could not write the record of this back up to\r" + path_ +
                       "\rNot a directory\r\rThe back up goes on without it.");
  log.Copied("C:\\B.TXT", "A:\\B.TXT", 1);
  log.End(false);
  EXPECT_EQ(log.TakeFailureText(), std::nullopt) << "once a run";

  // A new start allows the message again, even though the same writer has already told of the same
  // fault.
  log.Start(BackupRunKind::kFilesWithList);
  log.End(false);
  EXPECT_TRUE(log.TakeFailureText()) << "and again in the next run";
  EXPECT_EQ(log.TakeFailureText(), std::nullopt);
}

TEST_F(BackupLogTest, ARecordOnAReadOnlyDiskIsToldOnce) {
  testing::ScratchMount disk;
  if (!disk.MountTmpfs(dir_.path() + "/state", "size=64k")) GTEST_SKIP() << disk.reason();
  if (!disk.RemountReadOnly()) GTEST_SKIP() << disk.reason();
  BackupLog log = Writer();
  // The start, the copies and the end all meet the read-only disk, yet they leave a single message
  // behind.
  Run(log, 3);
  const std::optional<std::string> text = log.TakeFailureText();
  ASSERT_TRUE(text);
  EXPECT_THAT(*text, HasSubstr("Read-only file system"));
  EXPECT_EQ(log.TakeFailureText(), std::nullopt);
}

TEST(BackupLogPathTest, TheStateFolderByTheXdgRule) {
  const struct {
    const char* name;
    // No value means the variable is not set at all, which is a different case from set but empty;
    // both lead to the folder under HOME.
    std::optional<std::string> state;
    std::string path;
  } cases[] = {
      {"unset", std::nullopt, "/home/ann/.local/state/dovra/backup.log"},
      {"empty", "", "/home/ann/.local/state/dovra/backup.log"},
      {"relative: ignored", "state", "/home/ann/.local/state/dovra/backup.log"},
      {"relative with a dot", "./state", "/home/ann/.local/state/dovra/backup.log"},
      {"absolute", "/var/lib/ann", "/var/lib/ann/dovra/backup.log"},
  };
  // Fixed for all the cases, since every one but the absolute path falls back on it.
  const ScopedEnv home("HOME", "/home/ann");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv state("XDG_STATE_HOME", c.state);
    EXPECT_EQ(BackupLogPath(), c.path);
  }
}

TEST(BackupLogPathTest, WithoutAHomeInTheEnvironmentTheUsersOwnIsTaken) {
  const ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  const ScopedEnv home("HOME", std::nullopt);
  const std::string path = BackupLogPath();
  // The home found this way depends on who runs the test, so only the two ends of the path can be
  // checked.
  EXPECT_THAT(path, StartsWith("/"));
  EXPECT_THAT(path, ::testing::EndsWith("/.local/state/dovra/backup.log"));
}

TEST(BackupLogPathTest, TheProgramsWriterMakesTheFoldersOfTheStateHome) {
  TempDir dir;
  // Set before the writer is made, so that the test does not write into the real record of the
  // user who runs it.
  const ScopedEnv state("XDG_STATE_HOME", dir.path() + "/deep/state");
  // Made without arguments, unlike the fixture's writers, so it uses its own path, limit and
  // clock; that is why only the number of lines is checked.
  BackupLog log;
  log.Start(BackupRunKind::kTreeToZip);
  log.End(false);
  EXPECT_EQ(log.TakeFailureText(), std::nullopt);
  EXPECT_EQ(LinesOf(ReadHostFile(dir.path() + "/deep/state/dovra/backup.log")).size(), 2u);
}

}  // namespace
}  // namespace dovra
