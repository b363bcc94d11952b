/*
 * Checks the directory walker by building small trees on scratch DOS drives, walking them and
 * comparing the byte total, the directory list and the written tree file with known values or with
 * a second, plain recursion over the host file system. The drives are not passed to the walk, so a
 * test sets up its TestDrives before it calls the walker. Lists are 1-based: slot 0 stands apart,
 * and the directories found fill the slots up to the count. Cases that need a lower limit or
 * another user run in a forked child, which sends its result back as lines of text through a pipe.
 */
#include "core/walker.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/text_file.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::TestDrives;

// The outcome of one walk, in a form that lets the walker and the reference recursion be compared
// field by field.
struct Walked {
  int64_t total = 0;
  std::vector<std::string> dirs;  // list(1) .. list(count)
};

// Takes the directory by value because WalkTree wants a modifiable string. The list starts with
// the one reserved slot, and only slots 1 to count are copied out, since the list may have grown
// with empty spare slots behind them.
Walked Walk(std::string dir) {
  std::vector<std::string> list(1);
  int count = 0;
  Walked w;
  w.total = WalkTree(dir, list, count);
  w.dirs.assign(list.begin() + 1, list.begin() + 1 + count);
  return w;
}

std::string Child(const std::string& dosDir, const std::string& name) {
  return dosDir.back() == '\\' ? dosDir + name : dosDir + "\\" + name;
}

// What a walk must give: pre-order, each directory's subdirectories in the order the file
// system lists them (directory_iterator reads the directory as the walker does). For trees
// without links, mounts or unreadable folders.
void ReferenceWalk(const fs::path& host, const std::string& dos, Walked& into) {
  // Subdirectories are collected first and entered only after the loop, so the directory handle is
  // closed before the recursion goes deeper and the listing order is kept.
  std::vector<std::pair<fs::path, std::string>> subdirs;
  for (const fs::directory_entry& e : fs::directory_iterator(host)) {
    if (e.is_directory()) {
      subdirs.emplace_back(e.path(), Child(dos, e.path().filename().string()));
    } else {
      into.total += static_cast<int64_t>(e.file_size());
    }
  }
  for (const auto& [subHost, subDos] : subdirs) {
    // Adding the directory before its own subtree is what makes the result pre-order: B, B\D, then
    // C.
    into.dirs.push_back(subDos);
    ReferenceWalk(subHost, subDos, into);
  }
}

Walked Reference(TestDrives& t, const std::string& dosDir) {
  Walked w;
  ReferenceWalk(t.host(dosDir), dosDir, w);
  return w;
}

// For tests where the listing order depends on the file system. A set also hides duplicates, so a
// test that must notice them has to check the count as well.
std::set<std::string> AsSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Only text ended by a line feed becomes a line; a remainder after the last one is dropped.
// "15\nC:\A\n" gives the two lines "15" and "C:\A".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Lets the parent tell a missing privilege or limit, which skips the test, from a failed walk,
// which ends in code 4 for an incomplete report or 5 for an exception.
constexpr int kChildCannotPrepare = 3;

struct ChildResult {
  // This value also stays when the pipe or the fork fails and no child ever runs.
  int exitCode = -1;  // -1: the child did not exit normally
  std::string report;
};

// Runs `work` in a forked child, so that what `prepare` changes (the user, a limit) stays
// there. The child exits with kChildCannotPrepare when `prepare` fails.
ChildResult RunInChild(const std::function<bool()>& prepare, const std::function<std::string()>& work) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    close(pipeFds[0]);
    // The child leaves through _exit on every path, so it runs no destructors or exit handlers for
    // the objects it copied from the parent, such as the scratch drives, which the parent still
    // needs.
    if (!prepare()) _exit(kChildCannotPrepare);
    std::string report;
    try {
      report = work();
    } catch (...) {
      _exit(5);
    }
    const bool written = write(pipeFds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    _exit(written ? 0 : 4);
  }
  // The parent must give up its own copy of the write end; otherwise read would never see end of
  // file after the child exits.
  close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  // The report is drained before waitpid. A report larger than the pipe can hold would block the
  // child in write, and a parent already waiting for its exit would never read it.
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.report.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Files are given by their path below C:\A, so a nested one such as B\D\3.TXT also brings its
// parent directories into being. In the last case the sizes 1, 2, 3 and 4 add up to 10, and B\D\E
// shows that an empty leaf is listed.
TEST(WalkTreeTest, TotalsAndListsSmallTrees) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // below C:\A
    std::vector<std::string> dirs;            // below C:\A
    int64_t total;
    std::set<std::string> listed;
  } cases[] = {
      {"empty directory", {}, {}, 0, {}},
      {"files only", {{"X.TXT", "12345"}, {"Y.BIN", std::string(1000, 'y')}, {"EMPTY", ""}}, {}, 1005, {}},
      {"hidden files and directories count",
       {{".hidden", "abc"}, {".cfg\\in.txt", "12"}},
       {"SYS"},
       5,
       {"C:\\A\\.cfg", "C:\\A\\SYS"}},
      {"files at every depth",
       {{"1.TXT", "1"}, {"B\\2.TXT", "22"}, {"B\\D\\3.TXT", "333"}, {"C\\4.TXT", "4444"}},
       {"B\\D\\E"},
       10,
       {"C:\\A\\B", "C:\\A\\B\\D", "C:\\A\\B\\D\\E", "C:\\A\\C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    t.dir("C:\\A");
    for (const auto& [name, bytes] : c.files) t.file("C:\\A\\" + name, bytes);
    for (const std::string& d : c.dirs) t.dir("C:\\A\\" + d);
    std::vector<std::string> list(1);
    int count = 0;
    std::string dir = "C:\\A";
    EXPECT_EQ(WalkTree(dir, list, count), c.total);
    // The set comparison below would miss a directory listed twice; the count does not.
    EXPECT_EQ(count, static_cast<int>(c.listed.size()));
    EXPECT_EQ(AsSet({list.begin() + 1, list.begin() + 1 + count}), c.listed);
    EXPECT_EQ(dir, "C:\\A");
  }
}

// Either B or C may come first, depending on the file system, but B\D has to follow B directly.
// The reference itself is checked against both orders before the walker is measured by it.
TEST(WalkTreeTest, ListsPreOrderInTheFileSystemsOrder) {
  TestDrives t;
  t.dir("C:\\A\\B\\D");
  t.dir("C:\\A\\C");
  const Walked expected = Reference(t, "C:\\A");
  ASSERT_EQ(expected.dirs.size(), 3u);
  const std::vector<std::string> bFirst = {"C:\\A\\B", "C:\\A\\B\\D", "C:\\A\\C"};
  const std::vector<std::string> cFirst = {"C:\\A\\C", "C:\\A\\B", "C:\\A\\B\\D"};
  ASSERT_TRUE(expected.dirs == bFirst || expected.dirs == cFirst) << "reference is no pre-order";

  EXPECT_EQ(Walk("C:\\A").dirs, expected.dirs);

  std::vector<std::string> list(1);
  int count = 0;
  std::string dir = "C:\\A";
  WalkTreeList(dir, list, count);
  ASSERT_EQ(count, 3);
  // WalkTreeList puts the start directory into slot 0, while WalkTree leaves that slot as it was.
  EXPECT_EQ(list[0], "C:\\A");
  EXPECT_EQ(std::vector<std::string>(list.begin() + 1, list.begin() + 4), expected.dirs);
}

TEST(WalkTreeTest, MatchesTheFileSystemOnALargerTree) {
  TestDrives t;
  // The fixed seed gives the same tree on each run. Every new directory hangs below a randomly
  // chosen earlier one and gets up to three files of at most 4999 bytes.
  std::mt19937 random(20240611);
  std::vector<std::string> dirs = {"C:\\T"};
  t.dir("C:\\T");
  for (int i = 0; i < 300; ++i) {
    const std::string parent = dirs[random() % dirs.size()];
    dirs.push_back(parent + "\\D" + std::to_string(i));
    t.dir(dirs.back());
    for (unsigned f = random() % 4; f > 0; --f) {
      t.file(dirs.back() + "\\F" + std::to_string(f) + ".DAT", std::string(random() % 5000, 'x'));
    }
  }
  const Walked expected = Reference(t, "C:\\T");
  // Guards the comparison: if the tree were not fully built, the walker and the reference could
  // agree on too little.
  ASSERT_EQ(expected.dirs.size(), 300u);
  ASSERT_GT(expected.total, 0);

  std::vector<std::string> reported;
  std::vector<std::string> list(1);
  int count = 0;
  std::string dir = "C:\\T";
  const int64_t total = WalkTree(dir, list, count, [&](const std::string& d) { reported.push_back(d); });
  EXPECT_EQ(total, expected.total);
  ASSERT_EQ(count, 300);
  EXPECT_EQ(std::vector<std::string>(list.begin() + 1, list.begin() + 301), expected.dirs);
  EXPECT_EQ(reported, expected.dirs) << "each directory is reported as it is entered";
  // The start directory is neither reported nor counted, so 300 directories below it mean 300
  // yields, not 301.
  EXPECT_EQ(t.ui().yields(), 300) << "one yield per directory";
}

TEST(WalkTreeTest, DriveRootGivesSingleBackslashPaths) {
  TestDrives t;
  t.dir("C:\\WINDOWS\\SYSTEM");
  const Walked w = Walk("C:\\");
  EXPECT_EQ(w.dirs, Reference(t, "C:\\").dirs);
  EXPECT_NE(std::find(w.dirs.begin(), w.dirs.end(), "C:\\WINDOWS\\SYSTEM"), w.dirs.end());
  for (const std::string& d : w.dirs) {
    SCOPED_TRACE(d);
    EXPECT_EQ(d.find("\\\\"), std::string::npos);
    EXPECT_NE(d.back(), '\\');
  }
}

// An empty start string is replaced by the current directory, and the caller gets it back both in
// the string and in slot 0.
TEST(WalkTreeTest, EmptyDirWalksTheCurrentDirectoryAndHandsItBack) {
  TestDrives t;
  t.dir("C:\\WORK\\SUB");
  t.platform().ChDrive('C');
  t.platform().ChDir("C:\\WORK");
  std::vector<std::string> list(1);
  int count = 0;
  std::string dir;
  WalkTreeList(dir, list, count);
  EXPECT_EQ(dir, "C:\\WORK");
  EXPECT_EQ(list[0], "C:\\WORK");
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[1], "C:\\WORK\\SUB");
}

// When the next entry does not fit, the upper index becomes the new count plus ten. From one slot,
// the first directory gives index 11, the twelfth 22 and the twenty-third 33, so 25 directories
// end with 34 slots. Starting at count 5 with 6 slots, the sixth entry gives index 16 and 17
// slots.
TEST(WalkTreeTest, ListGrowsByTenPastTheCount) {
  struct Case {
    const char* name;
    int directories;
    size_t startSize;  // upper index + 1
    int startCount;
    size_t endSize;
  } cases[] = {
      {"no directory keeps the list", 0, 1, 0, 1},
      {"first directory: upper index 11", 1, 1, 0, 12},
      {"twelfth directory: upper index 22", 12, 1, 0, 23},
      {"25 directories: upper index 33", 25, 1, 0, 34},
      {"room enough: not enlarged", 25, 41, 0, 41},
      {"count not starting at 0", 3, 6, 5, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    t.dir("C:\\A");
    for (int i = 0; i < c.directories; ++i) t.dir("C:\\A\\D" + std::to_string(i));
    std::vector<std::string> list(c.startSize);
    // Marks slot 0 and the entries already counted, to show that the walk appends behind them and
    // overwrites none.
    for (int i = 0; i <= c.startCount; ++i) list[i] = "KEEP" + std::to_string(i);
    int count = c.startCount;
    std::string dir = "C:\\A";
    WalkTree(dir, list, count);
    EXPECT_EQ(count, c.startCount + c.directories);
    EXPECT_EQ(list.size(), c.endSize);
    for (int i = 0; i <= c.startCount; ++i) EXPECT_EQ(list[i], "KEEP" + std::to_string(i)) << "kept " << i;
    for (size_t i = count + 1; i < list.size(); ++i) EXPECT_EQ(list[i], "") << "entry " << i;
  }
}

TEST(WalkTreeTest, StartThatCannotBeSearchedGivesNothing) {
  TestDrives t;
  t.ejectDisk('A');
  for (const std::string dir : {"C:\\NOPE", "A:\\", "Q:\\"}) {
    SCOPED_TRACE(dir);
    // The marker in slot 0 shows that a failed start neither changes nor enlarges the list.
    std::vector<std::string> list = {"HEAD"};
    int count = 0;
    std::string d = dir;
    EXPECT_EQ(WalkTree(d, list, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, std::vector<std::string>{"HEAD"});
  }
}

TEST(WalkTreeTest, TotalsAbove2GiB) {
  TestDrives t;
  t.file("C:\\A\\ONE.TXT", "1");
  t.file("C:\\A\\BIG\\HUGE.BIN", "");
  fs::resize_file(t.host("C:\\A\\BIG\\HUGE.BIN"), uint64_t{3} << 30);  // sparse: no disk used
  // 3 GiB is 3221225472 bytes, beyond the 2147483647 a signed 32-bit total can hold. The extra
  // byte from the parent directory shows that the sum stays exact.
  EXPECT_EQ(Walk("C:\\A").total, (int64_t{3} << 30) + 1);
}

TEST(WalkTreeTest, EntersNoLinkAndALinkToAFileCountsAtItsTargetsSize) {
  TestDrives t;
  t.file("C:\\A\\REAL\\DATA.TXT", std::string(100, 'd'));
  t.dir("C:\\A\\REAL\\SUB");
  fs::create_directory_symlink(t.host("C:\\A\\REAL"), t.host("C:\\A") + "/LINK");
  // This link leads back to the start, so a walk that followed directory links would go round in
  // circles.
  fs::create_directory_symlink(t.host("C:\\A"), t.host("C:\\A\\REAL\\SUB") + "/LOOP");
  fs::create_symlink(t.host("C:\\A\\REAL\\DATA.TXT"), t.host("C:\\A") + "/FILELINK");
  const Walked w = Walk("C:\\A");
  EXPECT_EQ(w.total, 200) << "the file, and the link to it as the file list counts it; folder links add nothing";
  EXPECT_EQ(AsSet(w.dirs), (std::set<std::string>{"C:\\A\\REAL", "C:\\A\\REAL\\SUB"}));
}

// The directory size and the status line's sum of the listed sizes agree on one folder.
TEST(WalkTreeTest, AFolderTotalsWhatItsListShows) {
  TestDrives t;
  t.file("C:\\OUT\\BIG.BIN", std::string(1000, 'b'));
  t.file("C:\\A\\PLAIN.TXT", std::string(100, 'p'));
  const std::string a = t.host("C:\\A");
  fs::create_symlink(t.host("C:\\OUT\\BIG.BIN"), a + "/TO-BIG");
  fs::create_symlink(a + "/gone", a + "/DANGLING");
  fs::create_directory_symlink(t.host("C:\\OUT"), a + "/TO-FOLDER");
  uint64_t listed = 0;
  for (const DirEntry& e : ListMatching("C:\\A\\*.*")) listed += e.size;
  // 100 bytes for the plain file and 1000 for the target of TO-BIG; the dangling link and the link
  // to a folder add 0.
  EXPECT_EQ(listed, 1100u);
  EXPECT_EQ(Walk("C:\\A").total, static_cast<int64_t>(listed));
}

// The host allows these names, but a DOS path cannot hold a backslash or control character within
// a name. Each bad file has 7 bytes, so any one let through would raise the total above the 2
// bytes of OK.TXT.
TEST(WalkTreeTest, SkipsNamesADosPathCannotCarry) {
  TestDrives t;
  t.file("C:\\A\\OK.TXT", "ok");
  t.dir("C:\\A\\GOOD");
  const std::string a = t.host("C:\\A");
  testing::WriteHostFile(a + "/back\\slash.txt", "1234567");
  testing::WriteHostFile(a + "/dir\\name/in.txt", "1234567");
  // A line break in a name would write a made-up directory into the tree cache.
  testing::WriteHostFile(a + "/bad\nC:X/in.txt", "1234567");
  testing::WriteHostFile(a + "/carriage\rreturn.txt", "1234567");
  testing::WriteHostFile(a + "/tab\tdir/in.txt", "1234567");
  // Lies inside a good directory, so the rule is also checked below the top level.
  testing::WriteHostFile(a + "/GOOD/bell\adir/in.txt", "1234567");
  const Walked w = Walk("C:\\A");
  EXPECT_EQ(w.total, 2);
  EXPECT_EQ(w.dirs, std::vector<std::string>{"C:\\A\\GOOD"});

  {
    TextFileWriter out("C:\\TREE.TXT");
    WalkTreeToFile("C:\\A", out);
    out.Commit();
  }
  EXPECT_EQ(t.read("C:\\TREE.TXT"), "C:\\A\\GOOD\r\n");
}

// A walk that kept one descriptor open per level stopped silently where the process ran out
// of descriptors. The limit is lowered in a child process, so it leaves the tests alone.
TEST(WalkTreeTest, DeepTreeIsWalkedWithFewDescriptors) {
  constexpr int kDepth = 200;
  constexpr rlim_t kDescriptors = 32;
  TestDrives t;
  std::vector<std::string> chain;
  std::string dir = "C:\\T";
  for (int level = 0; level < kDepth; ++level) {
    dir += "\\L" + std::to_string(level);
    chain.push_back(dir);
  }
  t.dir(chain.back());
  // One byte per level makes the total equal the depth, so a walk that stops early shows in the
  // sum as well as in the list.
  for (const std::string& d : chain) t.file(d + "\\F.TXT", "f");

  const ChildResult child = RunInChild(
      [] {
        // Sets the soft and the hard limit to 32, far below the 200 levels, so holding one open
        // directory per level would fail long before the bottom.
        const rlimit limit{kDescriptors, kDescriptors};
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
      },
      [] {
        const Walked w = Walk("C:\\T");
        TextFileWriter out("C:\\TREE.TXT");
        WalkTreeToFile("C:\\T", out);
        out.Commit();
        std::string report = std::to_string(w.total) + "\n";
        for (const std::string& d : w.dirs) report += d + "\n";
        return report;
      });
  if (child.exitCode == kChildCannotPrepare) GTEST_SKIP() << "cannot lower the descriptor limit";
  ASSERT_EQ(child.exitCode, 0) << "the walk failed in the child";

  const std::vector<std::string> lines = SplitLines(child.report);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], std::to_string(kDepth)) << "one byte in every level";
  const std::vector<std::string> listed(lines.begin() + 1, lines.end());
  EXPECT_EQ(listed.size(), chain.size()) << "directories listed";
  // Compared as a plain truth value because the deepest path is 894 characters long, and EXPECT_EQ
  // would print the lists on a mismatch.
  EXPECT_TRUE(listed == chain) << "the list is not the chain from the top down";
  std::string expectedFile;
  for (const std::string& d : chain) expectedFile += d + "\r\n";
  const std::string written = t.read("C:\\TREE.TXT");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), kDepth) << "lines written";
  EXPECT_TRUE(written == expectedFile) << "the tree file is not the chain from the top down";
}

// A folder bound from elsewhere is on the same disk: the walk once entered it as its own.
TEST(WalkTreeTest, DoesNotCrossIntoAnotherMount) {
  for (const testing::MountKind& m : testing::kMountKinds) {
    SCOPED_TRACE(m.name);
    TestDrives t;
    t.file("C:\\A\\BEFORE\\X.TXT", "xx");
    t.dir("C:\\A\\MNT");
    t.file("C:\\A\\AFTER\\Y.TXT", "yyy");
    t.dir("C:\\ELSEWHERE");
    testing::ScratchMount mounted;
    // The skip leaves the whole test, so kinds of mount after the first one that cannot be made
    // are not tried either.
    if (!m.make(mounted, t.host("C:\\A\\MNT"), t.host("C:\\ELSEWHERE"))) GTEST_SKIP() << mounted.reason();
    // Written after mounting, so the file lies in the mounted folder. Entering it would raise the
    // total from 2 + 3 = 5 to 5005.
    testing::WriteHostFile(t.host("C:\\A\\MNT") + "/OTHER/Z.TXT", std::string(5000, 'z'));
    const Walked w = Walk("C:\\A");
    EXPECT_EQ(w.total, 5);
    EXPECT_EQ(AsSet(w.dirs), (std::set<std::string>{"C:\\A\\BEFORE", "C:\\A\\AFTER"})) << "a mount point is another's";
  }
}

// Root reads every folder, so the walk runs in a child process under another user.
TEST(WalkTreeTest, GoesOnPastAnUnreadableDirectory) {
  TestDrives t;
  t.file("C:\\A\\OPEN\\IN\\F.TXT", std::string(10, 'f'));
  t.file("C:\\A\\SHUT\\SECRET.TXT", std::string(1000, 's'));
  t.dir("C:\\A\\SHUT\\HIDDEN");
  t.file("C:\\A\\LAST\\L.TXT", "12345");
  // The other user needs read and search rights on the scratch root, or the walk could not even
  // reach C:\A.
  fs::permissions(t.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(t.host("C:\\A\\SHUT"), fs::perms::none);

  // The group has to change first: once the user is no longer root, the process may not switch its
  // group.
  const ChildResult child = RunInChild([] { return setgid(65534) == 0 && setuid(65534) == 0; },
                                       [] {
                                         const Walked w = Walk("C:\\A");
                                         std::string report = std::to_string(w.total) + "\n";
                                         for (const std::string& d : w.dirs) report += d + "\n";
                                         return report;
                                       });
  if (child.exitCode == kChildCannotPrepare) GTEST_SKIP() << "cannot switch to user 65534";
  ASSERT_EQ(child.exitCode, 0);

  const std::vector<std::string> lines = SplitLines(child.report);
  ASSERT_FALSE(lines.empty());
  // 10 bytes from OPEN\IN and 5 from LAST. SHUT itself is still listed, since its name comes from
  // its readable parent, but HIDDEN inside it stays unknown.
  EXPECT_EQ(lines[0], "15") << "the unreadable folder adds nothing, its siblings do";
  EXPECT_EQ(AsSet({lines.begin() + 1, lines.end()}),
            (std::set<std::string>{"C:\\A\\OPEN", "C:\\A\\OPEN\\IN", "C:\\A\\SHUT", "C:\\A\\LAST"}));
}

// The start directory gets no line of its own, and files get none either. Each line ends in CR LF,
// and the callback sees the same directories in the same order as the file.
TEST(WalkTreeToFileTest, WritesEveryDirectoryBelowTheStartAsOneLine) {
  TestDrives t;
  t.dir("C:\\A\\B\\D");
  t.dir("C:\\A\\C");
  t.file("C:\\A\\B\\FILE.TXT", "not a line");
  const Walked expected = Reference(t, "C:\\A");
  std::vector<std::string> reported;
  {
    TextFileWriter out("C:\\TREE.TXT");
    WalkTreeToFile("C:\\A", out, [&](const std::string& d) { reported.push_back(d); });
    out.Commit();
  }
  std::string lines;
  for (const std::string& d : expected.dirs) lines += d + "\r\n";
  EXPECT_EQ(t.read("C:\\TREE.TXT"), lines);
  EXPECT_EQ(reported, expected.dirs);
}

TEST(WalkTreeToFileTest, TreeWithoutSubdirectoriesGivesAnEmptyFile) {
  TestDrives t;
  t.file("C:\\A\\ONLY.TXT", "x");
  TextFileWriter out("C:\\TREE.TXT");
  WalkTreeToFile("C:\\A", out);
  // The commit comes before the read, as the writer is still in scope here.
  out.Commit();
  EXPECT_EQ(t.read("C:\\TREE.TXT"), "");
}

// A backslash is added only when the directory does not already end in one, so a root and a path
// with a trailing backslash both join cleanly.
TEST(JoinPathTest, PutsOneBackslashBetween) {
  EXPECT_EQ(JoinPath("C:\\", "WORK"), "C:\\WORK");
  EXPECT_EQ(JoinPath("C:\\WORK", "X.TXT"), "C:\\WORK\\X.TXT");
  EXPECT_EQ(JoinPath("C:\\WORK\\", "X.TXT"), "C:\\WORK\\X.TXT");
}

}  // namespace
}  // namespace dovra
