/*
 * Checks the directory cache from both sides: WriteTreeCache stores the directories of each ready
 * fixed drive in a Tree-X.dat file in the settings folder, and FindInTreeCache looks a text up in
 * such files. The writing tests walk the host folders themselves and compare the result byte for
 * byte, so order and line ends count too. Others make the write fail or take a drive away and
 * expect the old file unchanged. The search tests mostly write the cache files by hand, and the
 * last one searches what WriteTreeCache wrote. Every test sets up its own drives.
 */
#include "core/tree_cache.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/platform.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TestDrives;
using testing::WriteHostFile;

// The text of a cache file: CR LF after every line, the last one included. An empty list gives an
// empty text, which the tests use for an empty cache file.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Every directory below a DOS directory in pre-order, in the file system's listing order.
void ReferenceDirs(const fs::path& host, const std::string& dos, std::vector<std::string>& into) {
  // The listing is read to its end before the walk goes deeper, so just one host folder is open at
  // a time.
  std::vector<std::pair<fs::path, std::string>> subdirs;
  for (const fs::directory_entry& e : fs::directory_iterator(host)) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    // A drive's root already ends in a backslash, and a second one would give a wrong path: "C:\"
    // and WORK give C:\WORK, while C:\WORK and LETTERS need one put between them.
    subdirs.emplace_back(e.path(), dos.back() == '\\' ? dos + name : dos + "\\" + name);
  }
  for (const auto& [subHost, subDos] : subdirs) {
    // The directory goes in before its own subdirectories, which makes the order pre-order:
    // C:\WORK, C:\WORK\LETTERS, then the next neighbour of C:\WORK.
    into.push_back(subDos);
    ReferenceDirs(subHost, subDos, into);
  }
}

// Starts the walk at a DOS path. The root itself is not in the result, just what lies below it.
std::vector<std::string> ReferenceDirs(TestDrives& t, const std::string& root) {
  std::vector<std::string> dirs;
  ReferenceDirs(t.host(root), root, dirs);
  return dirs;
}

std::vector<std::string> CacheFilesIn(const std::string& hostFolder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(hostFolder)) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 matches only at the start of the name, so other files in the settings
    // folder are left out.
    if (name.rfind("Tree-", 0) == 0) names.push_back(name);
  }
  // A directory listing comes in no fixed order, so the names are sorted before tests compare
  // them.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteTreeCacheTest, WritesOneFileForEachFixedDrive) {
  TestDrives t({{'A', kDriveRemovable, {}},
                {'C', kDriveFixed, {}},
                {'D', kDriveCdRom, {}},
                {'F', kDriveRemote, {}},
                {'G', kDriveFixed, {}},
                {'R', kDriveRamDisk, {}}});
  t.dir("C:\\WORK\\LETTERS");
  t.dir("C:\\.hidden");
  // A file, not a directory: it must not show up in the cache. The hidden folder above must.
  t.file("C:\\WORK\\NOTE.TXT");
  t.dir("G:\\GAMES\\SAVE");
  // The drives of other kinds get directories as well, so a cache file missing for them is due to
  // their kind and not to their being empty.
  for (const char* other : {"A:\\BAK", "D:\\CD", "F:\\NET", "R:\\RAM"}) t.dir(other);
  const std::vector<std::string> dirsC = ReferenceDirs(t, "C:\\");
  const std::vector<std::string> dirsG = ReferenceDirs(t, "G:\\");

  std::vector<std::string> reported;
  WriteTreeCache([&](const std::string& d) { reported.push_back(d); });

  EXPECT_EQ(CacheFilesIn(t.settingsHost()), (std::vector<std::string>{"Tree-C.dat", "Tree-G.dat"}));
  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-C.dat"), Lines(dirsC));
  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-G.dat"), Lines(dirsG));
  std::vector<std::string> inOrder = dirsC;
  inOrder.insert(inOrder.end(), dirsG.begin(), dirsG.end());
  EXPECT_EQ(reported, inOrder) << "drives in letter order, each directory reported";
}

TEST(WriteTreeCacheTest, DiskWithoutSubdirectoriesGetsAnEmptyFile) {
  TestDrives t({{'C', kDriveFixed, {}}, {'G', kDriveFixed, {}}});
  t.file("G:\\ONLY.TXT");
  WriteTreeCache();
  // The file has to be made even when there is nothing to put in it.
  ASSERT_TRUE(fs::exists(t.settingsHost() + "/Tree-G.dat"));
  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-G.dat"), "");
}

TEST(WriteTreeCacheTest, ReplacesAnOldFileWhole) {
  TestDrives t({{'C', kDriveFixed, {}}, {'G', kDriveFixed, {}}});
  // The old text has 31 bytes and the new one 8, so writing over it without cutting it off would
  // leave old lines at the end.
  WriteHostFile(t.settingsHost() + "/Tree-G.dat", Lines({"G:\\OLD", "G:\\OLD\\LINES", "G:\\MORE"}));
  t.dir("G:\\NEW");
  WriteTreeCache();
  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-G.dat"), "G:\\NEW\r\n");
}

TEST(WriteTreeCacheTest, FailedWriteLeavesTheOldFileWhole) {
  TestDrives t({{'C', kDriveFixed, {}}});
  // These names alone make 1690 bytes of cache lines, so the new file needs room that the full
  // disk does not have.
  for (int i = 0; i < 50; ++i) t.dir("C:\\DIRECTORY-WITH-A-LONG-NAME-" + std::to_string(i));
  const std::string settings = t.settingsHost();
  testing::ScratchMount disk;
  // Mounted over the settings folder alone, so only the cache files run out of room while the
  // directories of C stay readable. It must come before the old file is written, or the mount
  // would hide that file.
  if (!disk.MountTmpfs(settings, "size=64k")) GTEST_SKIP() << disk.reason();
  const std::string old = Lines({"C:\\OLD", "C:\\OLD\\CACHE"});
  WriteHostFile(settings + "/Tree-C.dat", old);
  {
    const int fill = open((settings + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fill, 0);
    const std::string block(1024, 'f');
    // Writes until the kernel takes no more bytes. The loop's end is the full disk the test needs.
    while (write(fill, block.data(), block.size()) > 0) {
    }
    close(fill);
  }

  EXPECT_EQ(testing::DosErrorNumberOf([&] { WriteTreeCache(); }), kErrDiskFull);
  EXPECT_EQ(ReadHostFile(settings + "/Tree-C.dat"), old);
  // The failed attempt must clean up after itself too, leaving no temporary file.
  EXPECT_TRUE(t.leftoverTemporaries("C:\\DOVRA").empty());
}

// A fixed drive from the drive map whose folder is missing is not ready: writing its cache
// would replace a good file with an empty one.
TEST(WriteTreeCacheTest, DriveThatIsNotReadyKeepsItsOldFile) {
  TestDrives t({{'C', kDriveFixed, {}}, {'G', kDriveFixed, {}}});
  t.dir("C:\\WORK");
  const std::string old = Lines({"G:\\GAMES", "G:\\GAMES\\SAVE"});
  WriteHostFile(t.settingsHost() + "/Tree-G.dat", old);
  // Removed only after the old cache was written. With its host folder gone the drive stays in the
  // table but is no longer ready, which the next line makes sure of.
  fs::remove_all(t.host("G:\\"));
  ASSERT_FALSE(t.platform().drives().isReady('G'));

  std::vector<std::string> reported;
  WriteTreeCache([&](const std::string& d) { reported.push_back(d); });

  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-G.dat"), old);
  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-C.dat"), Lines(ReferenceDirs(t, "C:\\")))
      << "the drives that are ready are still written";
  // Nothing is reported for G: a skipped drive is passed over silently.
  EXPECT_EQ(reported, ReferenceDirs(t, "C:\\"));
  EXPECT_TRUE(t.ui().boxes().empty()) << "a missing drive is skipped without a question";
  EXPECT_TRUE(t.leftoverTemporaries("C:\\DOVRA").empty());
}

TEST(FindInTreeCacheTest, FindsTheFirstLineHoldingTheText) {
  struct Case {
    const char* name;
    // The letter picks the file Tree-X.dat. A letter with an empty list gets an empty file; a
    // letter that is not listed gets none.
    std::map<char, std::vector<std::string>> files;
    std::string text;
    std::string result;  // "KEEP": none matched
    char drive;          // current drive afterwards; D before
  } cases[] = {
      {"label found as stored, case ignored",
       {{'C', {"C:\\WORK", "C:\\WORK\\LETTERS", "C:\\WORK\\LETTERS\\OLD"}}}, "letters", "C:\\WORK\\LETTERS", 'D'},
      {"substring anywhere, first line wins",
       {{'C', {"C:\\OLDLETTERS\\X", "C:\\WORK\\LETTERS"}}}, "LETTERS", "C:\\OLDLETTERS\\X", 'D'},
      {"files in the order C, D, E, F",
       {{'C', {"C:\\WORK"}}, {'D', {"D:\\Letters"}}, {'E', {"E:\\LETTERS"}}}, "LeTTers", "D:\\Letters", 'D'},
      {"empty text matches the first line of the first file",
       {{'D', {"D:\\FIRST", "D:\\SECOND"}}, {'F', {"F:\\OTHER"}}}, "", "D:\\FIRST", 'D'},
      {"missing and empty files are skipped", {{'C', {}}, {'F', {"F:\\BACKUP\\LETTERS"}}}, "LETTERS",
       "F:\\BACKUP\\LETTERS", 'D'},
      {"G is never read", {{'G', {"G:\\LETTERS"}}}, "LETTERS", "KEEP", 'C'},
      {"no cache files", {}, "LETTERS", "KEEP", 'C'},
      {"no line matches", {{'C', {"C:\\WORK"}}, {'D', {"D:\\DATA"}}}, "LETTERS", "KEEP", 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only C and D exist as drives, yet some cases expect a hit in the file of E or F: the search
    // goes by the cache files, not by the drives present.
    TestDrives t({{'C', kDriveFixed, {}}, {'D', kDriveFixed, {}}});
    for (const auto& [letter, lines] : c.files) {
      WriteHostFile(t.settingsHost() + "/Tree-" + std::string(1, letter) + ".dat", Lines(lines));
    }
    t.platform().ChDrive('D');
    // Set beforehand so that a miss can be seen: FindInTreeCache must leave the result untouched
    // when no line matches.
    std::string result = "KEEP";
    FindInTreeCache(c.text, result);
    EXPECT_EQ(result, c.result);
    // A hit leaves D current, while a search without a match ends on C.
    EXPECT_EQ(t.platform().CurrentDrive(), c.drive);
  }
}

// Bytes this process has read so far; nullopt where the kernel keeps no count.
std::optional<uint64_t> BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  // Each line is a name with its colon and a number, such as "rchar: 4096". rchar also counts
  // reads served from the page cache, so a file written a moment ago still counts.
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

TEST(FindInTreeCacheTest, StopsReadingAtTheLineFound) {
  TestDrives t({{'C', kDriveFixed, {}}, {'D', kDriveFixed, {}}});
  // 16 MiB, sixteen times the 1 MiB allowed below. Reading the whole file goes far over the limit,
  // while some buffering past the match stays under it.
  constexpr size_t kCacheBytes = size_t{16} << 20;
  std::string cache = Lines({"C:\\WORK", "C:\\WORK\\LETTERS"});
  const std::string filler = "C:\\SOME\\OTHER\\DIRECTORY\r\n";
  while (cache.size() < kCacheBytes) cache += filler;
  // The late match at the very end would be the result if a later line replaced the first one
  // found.
  WriteHostFile(t.settingsHost() + "/Tree-C.dat", cache + "C:\\LATE\\LETTERS\r\n");
  // Taken after the cache is written, so that the setup does not count.
  const std::optional<uint64_t> before = BytesReadByThisProcess();
  if (!before) GTEST_SKIP() << "the kernel counts no bytes read (/proc/self/io)";

  std::string result;
  FindInTreeCache("letters", result);

  const uint64_t read = *BytesReadByThisProcess() - *before;
  EXPECT_EQ(result, "C:\\WORK\\LETTERS");
  EXPECT_LT(read, uint64_t{1} << 20) << "read " << read << " bytes of a " << kCacheBytes
                                     << "-byte cache for a match on its second line";
}

TEST(FindInTreeCacheTest, FindsWhatWriteTreeCacheWrote) {
  TestDrives t({{'C', kDriveFixed, {}}, {'D', kDriveFixed, {}}});
  t.dir("D:\\Work\\Letters\\2024");
  WriteTreeCache();
  std::string result;
  FindInTreeCache("LETTERS", result);
  // D:\Work\Letters\2024 holds the text too, but the parent is written first and so is found
  // first. The result keeps the case stored on disk, although the search was in capitals.
  EXPECT_EQ(result, "D:\\Work\\Letters");
}

}  // namespace
}  // namespace dovra
