/*
 * Exercises DOS-style file operations such as listing, deleting, renaming, attributes and disk
 * space on real host files. TestDrives gives a test its own drives: files are set up through DOS
 * paths or, where a DOS path cannot say it, through the host path that t.host() returns, and
 * results are checked on both sides. Free functions such as ListMatching take no platform
 * argument, so they work on the platform installed at that moment. Errors are compared as DosError
 * numbers, with 0 meaning that nothing was thrown. Tests that need a mount, a special file or
 * another user skip themselves where the machine cannot provide it, and risky calls run in a child
 * process.
 */
#include "core/platform/file_ops.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/volume_label.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/in_child.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
using testing::ScratchMount;
using testing::TestDrives;

namespace fs = std::filesystem;

// Counts the opens of watched files (inotify), so a test sees a file opened that it must
// not be.
class OpenWatch {
 public:
  // IN_NONBLOCK is what lets Opens() end: once the queue is empty, read returns -1 instead of
  // waiting for the next event. If inotify is not available, fd_ stays negative and Add() reports
  // false.
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  // Only opens made after this call are counted, so a test must create its files first and add
  // them afterwards. A false result means that a later count of 0 would prove nothing, so callers
  // should skip.
  bool Add(const std::string& host) { return fd_ >= 0 && inotify_add_watch(fd_, host.c_str(), IN_OPEN) >= 0; }
  // The opens since the last call.
  int Opens() {
    int opens = 0;
    // The bytes are read as inotify_event records, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    // Reads until the queue is drained. That empties it, so the next call starts again from zero.
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
      // Records vary in length: a fixed header followed by len bytes of name. Stepping by the
      // header size alone would land inside a name wherever len is not 0.
      for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
        // The kernel also queues events nobody asked for, such as IN_IGNORED when a watched file
        // is deleted, so the mask has to be tested before counting.
        if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ++opens;
      }
    }
    return opens;
  }

 private:
  int fd_;
};

// Keeps the order and any duplicates of the listing, so a name listed twice fails the exact
// matchers used on the result.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  return names;
}

// Callers use at(), which throws for a name that was not listed, so a missing entry fails the test
// instead of reading as attribute 0.
std::map<std::string, int> AttributesByName(const std::vector<DirEntry>& entries) {
  std::map<std::string, int> out;
  for (const DirEntry& e : entries) out[e.name] = e.attributes;
  return out;
}

// True if owner, group or others may write. It is false for a missing file too, so an expected
// false needs a second check that the file is there, as the GetAttr after it in the Attributes
// test gives.
bool HasWriteBits(const std::string& host) {
  struct stat st {};
  return stat(host.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// A backslash would split the name; CR or LF would split the line of a list file or the
// tree cache that holds it.
constexpr const char* kNamesDosCannotCarry[] = {"BACK\\SLASH.TXT", "a\nb", "a\rb", "a\nb.TXT", "tab\there"};

// A folder with one entry of every kind the listing tells apart.
class ListingFolder : public ::testing::Test {
 protected:
  // PLAIN.TXT is the target of LINK.TXT and SUB that of LINKDIR, while GONE is never made, so
  // DANGLING leads nowhere. Changing a name or a size here changes the expectations of the tests
  // that use this fixture.
  void SetUp() override {
    t.file("C:\\WORK\\PLAIN.TXT", "12345");
    t.file("C:\\WORK\\LOCKED.TXT", "1");
    // Set on the host and not with SetAttr, so the listing tests do not depend on another function
    // under test.
    chmod(t.host("C:\\WORK\\LOCKED.TXT").c_str(), 0444);
    t.file("C:\\WORK\\.hidden", "hh");
    t.dir("C:\\WORK\\SUB");
    t.dir("C:\\WORK\\.hiddendir");
    // Gives SUB a file of its own, which the tests of relative patterns look for.
    t.file("C:\\WORK\\SUB\\INNER.TXT");
    const std::string work = t.host("C:\\WORK");
    // Written by host path, since a DOS path would take the backslash for a separator and cannot
    // hold the control characters.
    for (const char* unfit : kNamesDosCannotCarry) testing::WriteHostFile(work + "/" + unfit, "x");
    EXPECT_EQ(symlink((work + "/PLAIN.TXT").c_str(), (work + "/LINK.TXT").c_str()), 0);
    EXPECT_EQ(symlink((work + "/SUB").c_str(), (work + "/LINKDIR").c_str()), 0);
    EXPECT_EQ(symlink((work + "/GONE").c_str(), (work + "/DANGLING").c_str()), 0);
  }
  TestDrives t;
};

// The mask adds kinds and never takes any away: normal and read-only files show under each mask
// here. DANGLING counts as a file, having no target that could make it a folder. A hidden folder
// needs both bits, so .hiddendir shows only in the last case, while "." and ".." need the folder
// bit alone despite their leading dot.
TEST_F(ListingFolder, MaskDecidesWhichKindsShow) {
  struct Case {
    const char* name;
    int mask;
    std::vector<std::string> expected;
  } const cases[] = {
      {"normal files only", kAttrNormal, {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT", "DANGLING"}},
      {"with hidden", kAttrHidden, {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT", "DANGLING", ".hidden"}},
      {"system asks for no more here", kAttrSystem, {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT", "DANGLING"}},
      {"with folders", kAttrDirectory,
       {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT", "DANGLING", ".", "..", "SUB", "LINKDIR"}},
      {"everything", kAttrDirectory | kAttrHidden | kAttrSystem,
       {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT", "DANGLING", ".hidden", ".", "..", "SUB", "LINKDIR", ".hiddendir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The match is exact, so a name from kNamesDosCannotCarry that slipped through would fail here
    // as well.
    EXPECT_THAT(Names(ListMatching("C:\\WORK\\*.*", c.mask)), UnorderedElementsAreArray(c.expected));
  }
}

// What the selector's tree reads of its folder (its files unlooked at): the folders of the
// whole listing, described alike.
TEST_F(ListingFolder, SubfoldersAloneAreTheFoldersOfTheWholeListingDescribedAlike) {
  struct Case {
    const char* name;
    int mask;
  } const cases[] = {{"folders", kAttrDirectory}, {"with hidden ones", kAttrDirectory | kAttrHidden}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DirEntry> folders;
    // The folder bit adds folders to the files, so the files have to be filtered out of the whole
    // listing before the two can be compared.
    for (const DirEntry& e : ListFolder("C:\\WORK\\*.*", c.mask).entries) {
      if (e.attributes & kAttrDirectory) folders.push_back(e);
    }
    const std::vector<DirEntry> subfolders = ListSubfolders("C:\\WORK\\*.*", c.mask).entries;
    // Compares whole DirEntry values and not just names, so the shortcut for subfolders cannot
    // drift from the full listing in how it describes a folder.
    EXPECT_THAT(subfolders, UnorderedElementsAreArray(folders));
    EXPECT_THAT(Names(subfolders), ::testing::Contains("LINKDIR")) << "a link to a folder counts";
  }
}

TEST_F(ListingFolder, AttributesSizesAndTimes) {
  // Writes the file again with a known time, so that both the file and the link to it can be
  // checked against it.
  t.file("C:\\WORK\\PLAIN.TXT", "12345", 850979109);
  const std::vector<DirEntry> all = ListMatching("C:\\WORK\\*.*", kAttrDirectory | kAttrHidden);
  const std::map<std::string, int> attrs = AttributesByName(all);
  // Off FAT the attributes are derived: a file reports archive, missing write permission adds
  // read-only, and a leading dot adds hidden. LOCKED.TXT, with mode 0444, therefore gives archive
  // plus read-only. Folders carry no archive bit.
  EXPECT_EQ(attrs.at("PLAIN.TXT"), kAttrArchive);
  EXPECT_EQ(attrs.at("LOCKED.TXT"), kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(attrs.at(".hidden"), kAttrArchive | kAttrHidden);
  EXPECT_EQ(attrs.at("SUB"), kAttrDirectory);
  EXPECT_EQ(attrs.at("LINKDIR"), kAttrDirectory);
  EXPECT_EQ(attrs.at(".hiddendir"), kAttrDirectory | kAttrHidden);
  EXPECT_EQ(attrs.at("."), kAttrDirectory);
  EXPECT_EQ(attrs.at(".."), kAttrDirectory);
  for (const DirEntry& e : all) {
    SCOPED_TRACE(e.name);
    // isLink describes the entry itself, whereas size, time and the folder bit come from what the
    // link points to.
    EXPECT_EQ(e.isLink, e.name == "LINK.TXT" || e.name == "LINKDIR" || e.name == "DANGLING");
    if (e.name == "PLAIN.TXT" || e.name == "LINK.TXT") {
      EXPECT_EQ(e.size, 5u);  // a link counts as its target
      EXPECT_EQ(e.mtime, 850979109);
    }
    // A dangling link has no target to measure, and a folder reports 0 and not the size the host
    // gives its directory.
    if (e.name == "DANGLING" || (e.attributes & kAttrDirectory)) {
      EXPECT_EQ(e.size, 0u);
    }
  }
}

TEST_F(ListingFolder, PatternsAndCase) {
  // With no mask given, only what a normal-files mask shows is listed, so SUB and .hidden stay
  // out.
  EXPECT_THAT(Names(ListMatching("C:\\WORK\\*.TXT")), UnorderedElementsAreArray({"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT"}));
  EXPECT_THAT(Names(ListMatching("c:\\work\\plain.txt")), ElementsAre("PLAIN.TXT"));
  // One argument can hold several patterns separated by semicolons, and the folder of the first
  // applies to the second as well. The question mark stands for the O of LOCKED.
  EXPECT_THAT(Names(ListMatching("C:\\WORK\\P*.TXT;L?CKED.*")), UnorderedElementsAreArray({"PLAIN.TXT", "LOCKED.TXT"}));
  // "*." means names without an extension. DANGLING is a file and still appears, because the
  // folder bit adds to the files and does not replace them.
  EXPECT_THAT(Names(ListMatching("C:\\WORK\\*.", kAttrDirectory)), UnorderedElementsAreArray({"SUB", "LINKDIR", "DANGLING"}));
  EXPECT_THAT(Names(ListMatching("C:\\WORK\\SUB", kAttrDirectory)), ElementsAre("SUB"));
  EXPECT_THAT(ListMatching("C:\\WORK\\SUB"), IsEmpty()) << "a folder needs 16 in the mask";
  EXPECT_THAT(ListMatching("C:\\WORK\\"), IsEmpty()) << "an empty name matches nothing";
}

TEST_F(ListingFolder, RelativePatternsUseTheCurrentFolder) {
  // With C:\WORK as the current folder, the three patterns resolve in different ways: "P*.TXT" and
  // "C:SUB\*.*" start from C:\WORK, while "\WORK\SUB\*.*" starts from the root of the current
  // drive.
  t.platform().ChDir("C:\\WORK");
  EXPECT_THAT(Names(ListMatching("P*.TXT")), ElementsAre("PLAIN.TXT"));
  EXPECT_THAT(Names(ListMatching("C:SUB\\*.*")), ElementsAre("INNER.TXT"));
  EXPECT_THAT(Names(ListMatching("\\WORK\\SUB\\*.*")), ElementsAre("INNER.TXT"));
}

TEST_F(ListingFolder, NamesADosPathCannotCarryAreNeverListed) {
  for (const char* unfit : kNamesDosCannotCarry) {
    // Had the host refused one of these names, the loops below would find nothing to object to and
    // pass without testing anything.
    ASSERT_TRUE(fs::exists(t.host("C:\\WORK") + "/" + unfit)) << "the test needs the name on disk";
  }
  const int everything = kAttrDirectory | kAttrHidden | kAttrSystem;
  // "a?b" aims straight at the bad names: the question mark fits the line feed in one and the
  // carriage return in another.
  for (const char* pattern : {"*", "*.*", "a?b", "*.TXT"}) {
    SCOPED_TRACE(pattern);
    for (const std::string& name : Names(ListMatching(std::string("C:\\WORK\\") + pattern, everything))) {
      EXPECT_EQ(name.find_first_of("\\\r\n\t"), std::string::npos) << name;
    }
  }
  EXPECT_EQ(FirstMatching("C:\\WORK\\a?b"), "");
}

// The listing skipped these names without a word, so no caller could say that files were
// missing. ListFolder hands them on beside the entries, under the same mask and pattern.
TEST_F(ListingFolder, ListFolderHandsOnTheNamesItCannotCarryUnderTheSameMaskAndPattern) {
  const std::string work = t.host("C:\\WORK");
  // Adds an unfit hidden name and an unfit folder to the fixture's files, so the mask can be seen
  // at work on names that cannot be carried.
  testing::WriteHostFile(work + "/.hid\nden", "h");
  fs::create_directory(work + "/dir\nname");
  // The expected lists follow the same rules as ordinary entries. ".hid\nden" appears only with
  // the hidden bit, "dir\nname" only with the folder bit, and "*.TXT" picks the two unfit names
  // that end in .TXT.
  struct Case {
    const char* name;
    const char* pattern;
    int mask;
    std::vector<std::string> uncarried;
  } const cases[] = {
      {"files", "*.*", kAttrNormal, {"BACK\\SLASH.TXT", "a\nb", "a\rb", "a\nb.TXT", "tab\there"}},
      {"a pattern", "*.TXT", kAttrNormal, {"BACK\\SLASH.TXT", "a\nb.TXT"}},
      {"hidden too", "*.*", kAttrHidden, {"BACK\\SLASH.TXT", "a\nb", "a\rb", "a\nb.TXT", "tab\there", ".hid\nden"}},
      {"folders too", "a*", kAttrDirectory, {"a\nb", "a\rb", "a\nb.TXT"}},
      {"a folder", "dir*", kAttrDirectory, {"dir\nname"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pattern = std::string("C:\\WORK\\") + c.pattern;
    const FolderListing listing = ListFolder(pattern, c.mask);
    EXPECT_THAT(Names(listing.uncarried), UnorderedElementsAreArray(c.uncarried));
    // Compares the names in order, so the two functions must agree on the sequence and not only on
    // the set.
    EXPECT_EQ(Names(listing.entries), Names(ListMatching(pattern, c.mask))) << "the entries are ListMatching's";
  }
  // The pattern fits "a\nb" and "a\rb" but not "a\nb.TXT", which has an extension, hence two. Each
  // holds the single byte "x", and the entries are described like any other file.
  const FolderListing files = ListFolder("C:\\WORK\\a?b");
  ASSERT_EQ(files.uncarried.size(), 2u);
  for (const DirEntry& e : files.uncarried) {
    EXPECT_EQ(e.size, 1u);
    EXPECT_EQ(e.attributes, kAttrArchive);
  }
}

// No match gives an empty string and no error, so a caller can use this as a test for existence.
// Folders still need their bit in the mask.
TEST_F(ListingFolder, FirstMatch) {
  EXPECT_EQ(FirstMatching("C:\\WORK\\PLAIN.*"), "PLAIN.TXT");
  EXPECT_EQ(FirstMatching("C:\\WORK\\NONE.*"), "");
  EXPECT_EQ(FirstMatching("C:\\WORK\\SUB"), "") << "folder without 16";
  EXPECT_EQ(FirstMatching("C:\\WORK\\SUB", kAttrDirectory), "SUB");
}

// At a root, the volume bit alone turns the call into a question for the label: the pattern is not
// applied to it, so "A:\" and "A:\*.*" both give BACKUP. A drive without a label gives an empty
// list, not an error.
TEST(ListMatching, RootHasNoDotEntriesAndMaskEightGivesTheLabel) {
  TestDrives t;
  t.dir("A:\\SUB");
  t.file("A:\\FILE.TXT");
  EXPECT_THAT(Names(ListMatching("A:\\*.*", kAttrDirectory)), UnorderedElementsAreArray({"SUB", "FILE.TXT"}));
  const std::vector<DirEntry> label = ListMatching("A:\\", kAttrVolume);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].name, "BACKUP");
  EXPECT_EQ(label[0].attributes, kAttrVolume);
  EXPECT_EQ(FirstMatching("A:\\*.*", kAttrVolume), "BACKUP");
  EXPECT_THAT(ListMatching("C:\\", kAttrVolume), IsEmpty()) << "C: has no label";
  // SUB is empty, so an entry here could only be the label showing up below the root.
  EXPECT_THAT(Names(ListMatching("A:\\SUB\\*.*", kAttrVolume)), IsEmpty()) << "below a root 8 lists files as usual";
}

// An empty list covers both a missing folder and a file standing where a folder is expected. Drive
// trouble throws instead, and the numbers differ: a known drive without its disk is not ready, an
// unknown letter is a path not found.
TEST(ListMatching, MissingFolderIsEmptyButMissingDriveIsAnError) {
  TestDrives t;
  EXPECT_THAT(ListMatching("C:\\NOWHERE\\*.*", kAttrDirectory), IsEmpty());
  t.file("C:\\FILE.TXT");
  EXPECT_THAT(ListMatching("C:\\FILE.TXT\\*.*"), IsEmpty());
  t.ejectDisk('A');
  EXPECT_EQ(testing::DosErrorNumberOf([] { ListMatching("A:\\*.*"); }), kErrDiskNotReady);
  EXPECT_EQ(testing::DosErrorNumberOf([] { ListMatching("Q:\\*.*"); }), kErrPathNotFound);
}

TEST(KillMatching, DeletesEveryMatchingFileButNoFolder) {
  TestDrives t;
  t.file("C:\\W\\A.TXT");
  t.file("C:\\W\\B.TXT");
  t.file("C:\\W\\.secret.TXT");
  t.file("C:\\W\\KEEP.DOC");
  // A folder whose name fits the pattern, so the test shows that the kind of entry is checked and
  // not only the name.
  t.dir("C:\\W\\DIR.TXT");
  KillMatching("C:\\W\\*.TXT");
  EXPECT_FALSE(t.exists("C:\\W\\A.TXT"));
  EXPECT_FALSE(t.exists("C:\\W\\B.TXT"));
  EXPECT_FALSE(t.exists("C:\\W\\.secret.TXT")) << "hidden files go too";
  EXPECT_TRUE(t.exists("C:\\W\\KEEP.DOC"));
  EXPECT_TRUE(t.exists("C:\\W\\DIR.TXT"));
}

// A read-only file in the set stops the whole delete before any file is gone.
TEST(KillMatching, ReadOnlyFileFailsWith75AndNothingIsDeleted) {
  TestDrives t;
  t.file("C:\\W\\A.TXT");
  t.file("C:\\W\\B.TXT");
  t.file("C:\\W\\C.TXT");
  // The read-only file sits between two deletable ones. A loop that checked each file just before
  // deleting it could remove a neighbour before it failed, so the whole set has to be checked
  // first.
  SetAttr("C:\\W\\B.TXT", kAttrReadOnly);
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("C:\\W\\*.TXT"); }), kErrPathFileAccess);
  EXPECT_TRUE(t.exists("C:\\W\\A.TXT"));
  EXPECT_TRUE(t.exists("C:\\W\\B.TXT"));
  EXPECT_TRUE(t.exists("C:\\W\\C.TXT"));
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("C:\\W\\B.TXT"); }), kErrPathFileAccess);
  // Clearing the attribute is enough to make the same call succeed, which shows that the refusal
  // came from the attribute alone.
  SetAttr("C:\\W\\B.TXT", kAttrNormal);
  KillMatching("C:\\W\\B.TXT");
  EXPECT_FALSE(t.exists("C:\\W\\B.TXT"));
}

// Kill once went by a link's target and left a link to a folder in place, so deleting a
// tree that held one ended in RmDir 75.
TEST(KillMatching, RemovesLinksWhateverTheyPointToButNeverTheirTargets) {
  TestDrives t;
  t.file("C:\\TARGET\\KEEP1.TXT", "1");
  t.file("C:\\TARGET\\KEEP2.TXT", "2");
  t.file("C:\\LOCKED.TXT", "locked");
  SetAttr("C:\\LOCKED.TXT", kAttrReadOnly);
  t.file("C:\\X\\PLAIN.TXT");
  const std::string x = t.host("C:\\X");
  ASSERT_EQ(symlink(t.host("C:\\TARGET").c_str(), (x + "/TODIR").c_str()), 0);
  // Removing a link changes the folder that holds it and not the target, so the target's read-only
  // state must not block it. A check that followed the link would refuse the whole set.
  ASSERT_EQ(symlink(t.host("C:\\LOCKED.TXT").c_str(), (x + "/TOLOCKED").c_str()), 0);
  ASSERT_EQ(symlink((x + "/GONE").c_str(), (x + "/DANGLING").c_str()), 0);
  t.dir("C:\\X\\REALDIR");

  KillMatching("C:\\X\\*.*");
  EXPECT_THAT(Names(ListMatching("C:\\X\\*.*", kAttrDirectory | kAttrHidden | kAttrSystem)),
              UnorderedElementsAreArray({".", "..", "REALDIR"}))
      << "a real folder stays";
  // RmDir refuses a folder that still holds anything, so these two calls also prove that no link
  // was left behind unlisted.
  RmDir("C:\\X\\REALDIR");
  RmDir("C:\\X");
  EXPECT_FALSE(t.exists("C:\\X"));
  EXPECT_EQ(t.read("C:\\TARGET\\KEEP1.TXT"), "1");
  EXPECT_EQ(t.read("C:\\TARGET\\KEEP2.TXT"), "2");
  EXPECT_EQ(t.read("C:\\LOCKED.TXT"), "locked") << "a link to a read-only file goes, the file stays";
}

// Unlike ListMatching, which returns an empty list for the first three, a delete without a match
// is an error, and the number tells why: the folder is there but no file fits, the folder is
// missing, or the drive has no disk.
TEST(KillMatching, NothingMatching) {
  TestDrives t;
  t.dir("C:\\W\\SUB");
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("C:\\W\\*.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("C:\\W\\SUB"); }), kErrFileNotFound) << "a folder is no file";
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("C:\\NOWHERE\\*.*"); }), kErrPathNotFound);
  t.ejectDisk('A');
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("A:\\*.*"); }), kErrDiskNotReady);
}

// What TreeDeletion leaves of one folder is what Delete directory's rule by the pattern
// "*.*" left: its files go (hidden and system ones and links too) where a normal file or a
// link is listed, none where a read-only one is, told as KillMatching tells it.
TEST(TreeDeletion, EmptiesAFolderAsThePatternRuleDid) {
  TestDrives t;
  // These are targets for the links of the cases below. They are read back at the end to show that
  // no link was followed.
  t.file("C:\\OUTSIDE\\FILE.TXT", "keep");
  t.file("C:\\OUTSIDE\\FOLDER\\IN.TXT", "keep");
  // ASSERT_EQ returns only from this lambda, so a link that cannot be made fails the test but lets
  // the case run on.
  const auto link = [&t](const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), t.host(at).c_str()), 0) << at;
  };
  // The names in left are compared as a list, so they must stand in the order HostNamesIn returns
  // them, as in {".hidden", "A.TXT", "RO.TXT"}.
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> make;
    std::vector<std::string> left;
    bool readOnlyRefusal = false;
  } const cases[] = {
      {"files, hidden ones and links of every kind go, a folder stays",
       [&](const std::string& dir) {
         t.file(dir + "\\A.TXT");
         t.file(dir + "\\.hidden");
         t.file(dir + "\\SUB\\X.TXT");
         link(t.host("C:\\OUTSIDE\\FILE.TXT"), dir + "\\TOFILE");
         link(t.host("C:\\OUTSIDE\\FOLDER"), dir + "\\TOFOLDER");
         link(t.host("C:\\NOWHERE"), dir + "\\DANGLING");
       },
       {"SUB"}},
      {"only hidden files: none goes", [&](const std::string& dir) {
         t.file(dir + "\\.a");
         t.file(dir + "\\.b");
       },
       {".a", ".b"}},
      {"a link to a folder is listed: the hidden file goes with it", [&](const std::string& dir) {
         t.file(dir + "\\.hidden");
         link(t.host("C:\\OUTSIDE\\FOLDER"), dir + "\\TOFOLDER");
       },
       {}},
      {"a hidden link alone is not listed", [&](const std::string& dir) {
         // The folder has to be made explicitly here, since the case writes no file into it and
         // symlink does not create a missing parent.
         t.dir(dir);
         link(t.host("C:\\OUTSIDE\\FILE.TXT"), dir + "\\.link");
       },
       {".link"}},
      {"a read-only file keeps every file", [&](const std::string& dir) {
         t.file(dir + "\\A.TXT");
         t.file(dir + "\\RO.TXT");
         t.file(dir + "\\.hidden");
         SetAttr(dir + "\\RO.TXT", kAttrReadOnly);
       },
       {".hidden", "A.TXT", "RO.TXT"}, true},
      {"a name no DOS path can carry stays", [&](const std::string& dir) {
         t.file(dir + "\\A.TXT");
         // Goes past the DOS path on purpose: the line break can only be put into the name through
         // the host.
         testing::WriteHostFile(t.host(dir) + "/line\nbreak", "");
       },
       {"line\nbreak"}},
      {"not there", [](const std::string&) {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of drives and some leave files behind, so each gets a numbered
    // folder of its own, starting with CASE1.
    const std::string dir = "C:\\TREE\\CASE" + std::to_string(++n);
    c.make(dir);
    // KillMatching supplies the expected wording, so the two refusals cannot drift apart. It runs
    // only for the read-only case, where it deletes nothing and leaves the folder whole for
    // TreeDeletion. Run on another case, it would do the work before the code under test could.
    const std::string refusal =
        c.readOnlyRefusal ? testing::DosErrorOf([&] { KillMatching(dir + "\\*.*"); }).message : std::string();
    TreeDeletion tree("C:\\TREE", {dir});
    // No error reads as an empty message, which is what refusal holds for the other cases, the
    // folder that does not exist among them.
    EXPECT_EQ(testing::DosErrorOf([&] { tree.DeleteFilesOf(dir); }).message, refusal);
    EXPECT_EQ(testing::HostNamesIn(t.host(dir)), c.left);
  }
  EXPECT_EQ(t.read("C:\\OUTSIDE\\FILE.TXT"), "keep");
  EXPECT_EQ(t.read("C:\\OUTSIDE\\FOLDER\\IN.TXT"), "keep");
}

// The walk of Delete directory comes before its question; by the time a folder's turn
// comes it may have been made a link or a mount point, and the files there are another
// place's. The deletion once went through both by path.
TEST(TreeDeletion, NeverGoesThroughALinkOrIntoAMountPutThereMeanwhile) {
  struct Case {
    const char* name;
    // Puts another place's folder at `hostDir`; false where it cannot (`mount` tells why).
    std::function<bool(const std::string& hostDir, const std::string& elsewhere, ScratchMount& mount)> replace;
  } const cases[] = {  // the one that may need a capability the machine lacks comes last
      {"a link", [](const std::string& hostDir, const std::string& elsewhere, ScratchMount&) {
         return symlink(elsewhere.c_str(), hostDir.c_str()) == 0;
       }},
      {"a bind mount", [](const std::string& hostDir, const std::string& elsewhere, ScratchMount& mount) {
         return mount.MountBind(elsewhere, hostDir);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    // Elsewhere has a SUB as well, so both paths of the order lead to a real file through the link
    // or mount. A deletion that simply used the paths would find something to destroy.
    t.file("C:\\ELSEWHERE\\PRECIOUS.TXT", "keep");
    t.file("C:\\ELSEWHERE\\SUB\\PRECIOUS.TXT", "keep");
    t.file("C:\\TREE\\SWAPPED\\A.TXT");
    t.file("C:\\TREE\\SWAPPED\\SUB\\B.TXT");
    // Subfolders come before the folder that holds them, because a folder can only be removed once
    // it is empty.
    const std::vector<std::string> order{"C:\\TREE\\SWAPPED\\SUB", "C:\\TREE\\SWAPPED"};
    fs::remove_all(t.host("C:\\TREE\\SWAPPED"));
    // Declared after the drives and so destroyed before them, which matters because the mount sits
    // on one of their folders.
    ScratchMount mount;
    if (!c.replace(t.host("C:\\TREE\\SWAPPED"), t.host("C:\\ELSEWHERE"), mount)) {
      GTEST_SKIP() << "cannot put " << c.name << " in place (the cases before it ran): " << mount.reason();
    }
    {
      // The inner block ends the deletion before the files elsewhere are read back, so anything
      // done by its destructor is covered too.
      TreeDeletion tree("C:\\TREE", order);
      // The two steps answer differently: deleting files passes over a replaced folder without an
      // error, while removing that folder fails.
      for (const std::string& dir : order) EXPECT_EQ(testing::DosErrorNumberOf([&] { tree.DeleteFilesOf(dir); }), 0) << dir;
      for (const std::string& dir : order) {
        EXPECT_EQ(testing::DosErrorNumberOf([&] { tree.RemoveFolder(dir); }), kErrPathFileAccess) << dir << " stays";
      }
    }
    EXPECT_EQ(t.read("C:\\ELSEWHERE\\PRECIOUS.TXT"), "keep");
    EXPECT_EQ(t.read("C:\\ELSEWHERE\\SUB\\PRECIOUS.TXT"), "keep");
  }
}

// The folders of the order are read ahead of their turn, more of them than are held read
// at once. A call for a folder that is not the next one is served all the same: those it
// passes are read anew when their call comes, and each folder is emptied whatever the order
// of the calls.
TEST(TreeDeletion, EveryFolderIsEmptiedWhateverTheOrderOfTheCalls) {
  constexpr int kFolders = 30;
  std::vector<int> inOrder(kFolders);
  for (int i = 0; i < kFolders; ++i) inOrder[static_cast<size_t>(i)] = i;
  // Calls folder 20 first, then 0 to 19 and 21 to 29. The first call passes twenty folders whose
  // own calls are still to come.
  std::vector<int> farAheadFirst{20};
  for (int i = 0; i < kFolders; ++i) {
    if (i != 20) farAheadFirst.push_back(i);
  }
  const std::vector<int> backwards(inOrder.rbegin(), inOrder.rend());
  // In the second round the folders are already empty, so this case also checks that emptying one
  // again raises nothing.
  std::vector<int> twice = inOrder;
  twice.insert(twice.end(), inOrder.begin(), inOrder.end());
  struct Case {
    const char* name;
    // A reference, so the vectors above must outlive the table of cases.
    const std::vector<int>& calls;
  } const cases[] = {
      {"in the order", inOrder},
      {"one far ahead first, then those it passed", farAheadFirst},
      {"against the order", backwards},
      {"each twice", twice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New drives for each case, since a case ends with its whole tree removed.
    TestDrives t;
    std::vector<std::string> order;
    for (int i = 0; i < kFolders; ++i) {
      // Counting from 100 gives names of equal length, F100 to F129, so their order as text is
      // also their order as numbers.
      const std::string dir = "C:\\TREE\\F" + std::to_string(100 + i);
      t.file(dir + "\\A.TXT");
      t.file(dir + "\\.hidden");
      order.push_back(dir);
    }
    TreeDeletion tree("C:\\TREE", order);
    for (const int i : c.calls) {
      const std::string& dir = order[static_cast<size_t>(i)];
      EXPECT_EQ(testing::DosErrorOf([&] { tree.DeleteFilesOf(dir); }).message, "") << dir;
      EXPECT_THAT(testing::HostNamesIn(t.host(dir)), IsEmpty()) << dir;
    }
    for (const std::string& dir : order) tree.RemoveFolder(dir);
    // The start folder is not part of the order given to the constructor, yet it may be removed
    // through the same object once its subfolders are gone.
    tree.RemoveFolder("C:\\TREE");
    EXPECT_FALSE(t.exists("C:\\TREE"));
  }
}

TEST(TreeDeletion, AFolderOutsideTheStartIsRefused) {
  TestDrives t;
  t.file("C:\\TREE\\A.TXT");
  t.file("C:\\OTHER\\B.TXT");
  // The start doubles as the only folder of the order, so a single object serves both the refusals
  // and the normal use after them.
  TreeDeletion tree("C:\\TREE", {"C:\\TREE"});
  // C:\OTHER exists, so it is refused for its place and not for being missing. C:\TREEHOUSE begins
  // with the same letters as the start, so a plain comparison of the text would wrongly take it
  // for a folder inside.
  for (const char* dir : {"C:\\OTHER", "C:\\TREEHOUSE"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(testing::DosErrorOf([&] { tree.DeleteFilesOf(dir); }).number, kErrPathNotFound);
    EXPECT_EQ(testing::DosErrorOf([&] { tree.RemoveFolder(dir); }).number, kErrPathNotFound);
  }
  EXPECT_TRUE(t.exists("C:\\OTHER\\B.TXT"));
  // A refused call must not spoil the object: its own folder can still be emptied and removed.
  tree.DeleteFilesOf("C:\\TREE");
  tree.RemoveFolder("C:\\TREE");
  EXPECT_FALSE(t.exists("C:\\TREE"));
}

// The parent must exist and the folder must not. RmDir takes only an empty folder, so a leftover
// file gives the same number as making a folder twice, and a missing folder or parent gives path
// not found.
TEST(Folders, MkDirAndRmDirOneLevel) {
  TestDrives t;
  MkDir("C:\\NEW");
  EXPECT_TRUE(fs::is_directory(t.host("C:\\NEW")));
  EXPECT_EQ(testing::DosErrorNumberOf([] { MkDir("C:\\NEW"); }), kErrPathFileAccess);
  EXPECT_EQ(testing::DosErrorNumberOf([] { MkDir("C:\\MISSING\\NEW"); }), kErrPathNotFound);
  t.file("C:\\NEW\\F.TXT");
  EXPECT_EQ(testing::DosErrorNumberOf([] { RmDir("C:\\NEW"); }), kErrPathFileAccess);
  EXPECT_TRUE(t.exists("C:\\NEW\\F.TXT"));
  KillMatching("C:\\NEW\\F.TXT");
  RmDir("C:\\NEW");
  EXPECT_FALSE(t.exists("C:\\NEW"));
  EXPECT_EQ(testing::DosErrorNumberOf([] { RmDir("C:\\NEW"); }), kErrPathNotFound);
}

TEST(NameTest, RenamesFilesAndFoldersNeverReplacing) {
  TestDrives t;
  t.file("C:\\W\\OLD.TXT", "old");
  t.file("C:\\W\\OTHER.TXT", "other");
  t.file("C:\\D1\\IN.TXT", "in");
  Name("C:\\W\\OLD.TXT", "C:\\W\\NEW.TXT");
  EXPECT_EQ(t.read("C:\\W\\NEW.TXT"), "old");
  EXPECT_FALSE(t.exists("C:\\W\\OLD.TXT"));

  // POSIX rename replaces an existing file without asking, so Name has to refuse a taken target
  // itself. Both files are read back to show that neither was touched.
  EXPECT_EQ(testing::DosErrorNumberOf([] { Name("C:\\W\\NEW.TXT", "C:\\W\\OTHER.TXT"); }), kErrFileExists);
  EXPECT_EQ(t.read("C:\\W\\NEW.TXT"), "old");
  EXPECT_EQ(t.read("C:\\W\\OTHER.TXT"), "other");

  Name("C:\\D1", "C:\\D2");
  EXPECT_EQ(t.read("C:\\D2\\IN.TXT"), "in");
  EXPECT_EQ(testing::DosErrorNumberOf([] { Name("C:\\D2", "C:\\W"); }), kErrFileExists);
  // The number tells which side is missing: the source gives file not found, the folder of the
  // target gives path not found.
  EXPECT_EQ(testing::DosErrorNumberOf([] { Name("C:\\GONE.TXT", "C:\\X.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(testing::DosErrorNumberOf([] { Name("C:\\W\\NEW.TXT", "C:\\NOWHERE\\X.TXT"); }), kErrPathNotFound);
}

TEST(NameTest, ChangeOfCaseOnlyRenames) {
  TestDrives t;
  t.file("C:\\W\\readme.txt", "r");
  // Lookup ignores case, so the new name finds the old file. The check for a taken target must
  // therefore not count the source as being in its own way.
  Name("C:\\W\\readme.txt", "C:\\W\\README.TXT");
  EXPECT_THAT(Names(ListMatching("C:\\W\\*.*")), ElementsAre("README.TXT"));
  EXPECT_EQ(t.read("C:\\W\\README.TXT"), "r");
  // With no letter changed there is nothing to rename, and the target counts as existing.
  EXPECT_EQ(testing::DosErrorNumberOf([] { Name("C:\\W\\README.TXT", "C:\\W\\README.TXT"); }), kErrFileExists);
}

TEST(FileInfo, LengthTimeAndText) {
  TestDrives t;
  t.file("C:\\A.TXT", "hello", 850979109);
  EXPECT_EQ(FileLen("C:\\A.TXT"), 5u);
  EXPECT_EQ(FileMTime("C:\\A.TXT"), 850979109);
  const std::string text = FileDateTime("C:\\A.TXT");
  // Only the shape is checked: eight characters of date, a space at index 8, then eight characters
  // of time with the first colon at index 11, which makes 17. The order within the date is left
  // open.
  ASSERT_EQ(text.size(), 17u) << text;
  EXPECT_EQ(text[8], ' ');
  EXPECT_EQ(text[11], ':');
  EXPECT_EQ(testing::DosErrorNumberOf([] { FileLen("C:\\NONE.TXT"); }), kErrFileNotFound);
  EXPECT_EQ(testing::DosErrorNumberOf([] { FileMTime("C:\\NOWHERE\\NONE.TXT"); }), kErrPathNotFound);
}

TEST(FileInfo, LengthBeyondFourGigabytes) {
  TestDrives t;
  t.file("C:\\BIG.BIN", "");
  // truncate extends the file without writing data, so the test needs little real space on common
  // file systems. A size cut to 32 bits would come out as 5,000,000,000 - 4,294,967,296 =
  // 705,032,704.
  ASSERT_EQ(truncate(t.host("C:\\BIG.BIN").c_str(), 5'000'000'000LL), 0);
  EXPECT_EQ(FileLen("C:\\BIG.BIN"), 5'000'000'000u);
  EXPECT_EQ(ListMatching("C:\\BIG.BIN").at(0).size, 5'000'000'000u);
}

TEST(Attributes, ReadOnlyIsTheWritePermissionElsewhere) {
  TestDrives t;
  t.file("C:\\A.TXT");
  t.file("C:\\.dot");
  t.dir("C:\\SUB");
  EXPECT_EQ(GetAttr("C:\\A.TXT"), kAttrArchive);
  EXPECT_EQ(GetAttr("C:\\.dot"), kAttrArchive | kAttrHidden);
  EXPECT_EQ(GetAttr("C:\\SUB"), kAttrDirectory);

  SetAttr("C:\\A.TXT", kAttrReadOnly | kAttrArchive);
  EXPECT_FALSE(HasWriteBits(t.host("C:\\A.TXT")));
  EXPECT_EQ(GetAttr("C:\\A.TXT"), kAttrArchive | kAttrReadOnly);
  // Clearing the attributes restores write permission, but archive is still reported: off FAT it
  // comes from being a file and cannot be switched off.
  SetAttr("C:\\A.TXT", kAttrNormal);
  EXPECT_TRUE(HasWriteBits(t.host("C:\\A.TXT")));
  EXPECT_EQ(GetAttr("C:\\A.TXT"), kAttrArchive);

  // The request raises no error and changes nothing, unlike on FAT media, where a folder's bits
  // are really stored.
  SetAttr("C:\\SUB", kAttrReadOnly);
  EXPECT_TRUE(HasWriteBits(t.host("C:\\SUB"))) << "a folder keeps its write permission";
  EXPECT_EQ(testing::DosErrorNumberOf([] { GetAttr("C:\\NONE"); }), kErrFileNotFound);
  EXPECT_EQ(testing::DosErrorNumberOf([] { SetAttr("C:\\NONE", 0); }), kErrFileNotFound);
}

// Puts a FAT file system on drive A. The kind that gets mounted may differ between machines, so a
// test that needs the kernel driver has to ask for it. GTEST_SKIP in SetUp keeps the test body
// from running at all.
class FatMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount_.MountAnyFat(t.root() + "/fat.img", t.host("A:\\"))) GTEST_SKIP() << mount_.reason();
  }
  TestDrives t;
  // Must stay below t: members are destroyed in reverse order, so the mount goes before the drives
  // it lies on.
  ScratchMount mount_;
};

TEST_F(FatMedia, IsOnFatMedia) {
  EXPECT_TRUE(IsOnFatMedia("A:\\"));
  EXPECT_TRUE(IsOnFatMedia("A:\\NOT\\THERE.TXT")) << "a path not there yet asks its folder";
  EXPECT_FALSE(IsOnFatMedia("C:\\"));
  // An unknown drive answers false here and does not throw.
  EXPECT_FALSE(IsOnFatMedia("Q:\\"));
}

// fusefat shows the volume label of a FAT root as an empty file named by the label's
// eleven bytes as a short name; a whole-disk copy would carry that file along.
TEST(FuseFatLabel, TheLabelEntryOfTheRootIsNoFile) {
  struct Case {
    const char* label;
    const char* shownAs;  // the name fusefat gives the label entry
  };
  // The label is split after eight bytes and spaces are dropped: LONGLABEL12 becomes LONGLABE plus
  // L12, and MY DISK becomes MYDISK.
  const Case cases[] = {{"LETTERS", "LETTERS"}, {"MY DISK", "MYDISK"}, {"LONGLABEL12", "LONGLABE.L12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestDrives t;
    ScratchMount mount;
    const std::string image = t.root() + "/floppy.img";
    if (!mount.MountFuseFat(image, t.host("A:\\"), 1440, c.label)) GTEST_SKIP() << mount.reason();
    // Changes a copy of the drive's record and puts it back. Without a label from the map, the
    // label has to come from the image named as the device.
    Drive a = *t.platform().drives().find('A');
    a.mapLabel.reset();
    a.device = image;
    a.fsType = "fuse.fusefat";
    t.platform().drives().put(a);
    // If the label were not shown as a file, the checks below would pass without having tested
    // anything.
    ASSERT_TRUE(fs::exists(t.host("A:\\") + "/" + c.shownAs)) << "fusefat shows the label otherwise now";
    t.file("A:\\EMPTY.TXT");
    // An ordinary file with the same name one level down, to show that the name alone does not
    // hide an entry.
    t.file(std::string("A:\\SUB\\") + c.shownAs);

    EXPECT_THAT(Names(ListMatching("A:\\*.*", kAttrHidden | kAttrSystem | kAttrDirectory)),
                UnorderedElementsAre("EMPTY.TXT", "SUB"));
    EXPECT_EQ(FirstMatching(std::string("A:\\") + c.shownAs), "");
    EXPECT_EQ(FindFile(std::string("A:\\") + c.shownAs, NameFrom::kListing), std::nullopt);
    EXPECT_TRUE(FindFile("A:\\EMPTY.TXT", NameFrom::kListing));
    EXPECT_THAT(Names(ListMatching("A:\\SUB\\*.*")), ElementsAre(c.shownAs)) << "only the root holds the label";
    // The label is reported as it was written, with its space, and not in the short form used for
    // the file.
    EXPECT_THAT(Names(ListMatching("A:\\*.*", kAttrVolume)), ElementsAre(c.label));
  }
}

// Where the drive tells no device of the disk (a floppy the drive map declares "mounted",
// a disk found as a mount) its label's entry was listed, copied along and deleted, which
// wiped the label off the disk. The entry is known from the disk itself, wherever the disk
// is mounted and whatever label the drive shows.
TEST(FuseFatLabel, TheLabelEntryIsNoFileHoweverTheDiskIsReached) {
  struct Case {
    const char* name;
    const char* root;  // the FAT disk's root as a DOS folder, ending in a backslash
    // Changes a copy of drive A's record before the disk is mounted. None of these variants names
    // a device, which is what sets them apart from the test above.
    std::function<void(Drive&)> declareA;
    // Empty where the root is a folder below drive C, which has no volume label of its own to
    // compare.
    std::optional<std::string> shownLabel;  // GetVolumeLabel of the root's drive
  };
  const Case cases[] = {
      {"a floppy the drive map declares mounted", "A:\\",
       [](Drive& a) {
         a.mapLabel.reset();
         a.mustBeMounted = true;
       },
       "LETTERS"},
      {"a disk found as a mount", "A:\\",
       [](Drive& a) {
         a.mapLabel.reset();
         a.foundAsMount = true;
       },
       "LETTERS"},
      {"a folder drive that keeps a label of its own", "A:\\", [](Drive& a) { a.mapLabel = "OWN"; }, "OWN"},
      {"a folder of drive C", "C:\\FLOPPY\\", [](Drive&) {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    Drive a = *t.platform().drives().find('A');
    c.declareA(a);
    t.platform().drives().put(a);
    const std::string root = c.root;
    const std::string image = t.root() + "/floppy.img";
    ScratchMount mount;
    if (!mount.MountFuseFat(image, t.host(root), 1440, "LETTERS")) GTEST_SKIP() << mount.reason();
    ASSERT_TRUE(fs::exists(t.host(root) + "/LETTERS")) << "fusefat shows the label otherwise now";
    t.file(root + "EMPTY.TXT");
    t.file(root + "SUB\\LETTERS");

    EXPECT_THAT(Names(ListMatching(root + "*.*", kAttrHidden | kAttrSystem)), ElementsAre("EMPTY.TXT"));
    EXPECT_THAT(Names(ListFolder(root + "*.*").entries), ElementsAre("EMPTY.TXT"));
    EXPECT_EQ(FirstMatching(root + "LETTERS"), "");
    EXPECT_EQ(FindFile(root + "LETTERS", NameFrom::kListing), std::nullopt);
    EXPECT_TRUE(FindFile(root + "EMPTY.TXT", NameFrom::kListing)) << "an empty file of another name";
    EXPECT_THAT(Names(ListMatching(root + "SUB\\*.*")), ElementsAre("LETTERS")) << "a file of the label's name";
    if (c.shownLabel) {
      EXPECT_EQ(GetVolumeLabel(root), *c.shownLabel);
    }

    // To every caller the entry does not exist, so even a delete by its exact name reports file
    // not found.
    EXPECT_EQ(testing::DosErrorNumberOf([&] { DeleteFile(root + "LETTERS"); }), kErrFileNotFound);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { KillMatching(root + "LETTERS"); }), kErrFileNotFound);
    // Deletes EMPTY.TXT and passes over the label entry. The host still shows that entry
    // afterwards, as the check below confirms.
    KillMatching(root + "*.*");
    EXPECT_THAT(ListMatching(root + "*.*"), IsEmpty());
    EXPECT_TRUE(fs::exists(t.host(root) + "/LETTERS"));
    // A bare record holding only the device, so the label is read from the image and cannot come
    // from settings of drive A.
    Drive image_drive;
    image_drive.device = image;
    EXPECT_EQ(ReadVolumeLabel(image_drive), "LETTERS") << "the disk kept its label";
  }
}

TEST_F(FatMedia, RealAttributeBitsRoundTrip) {
  if (!testing::IsKernelFat(t.host("A:\\"))) GTEST_SKIP() << "the FAT attribute bits need the kernel's vfat driver";
  t.file("A:\\F.TXT");
  t.dir("A:\\SUB");
  // The archive bit is masked out, so the test does not depend on whether a newly made file
  // carries it.
  EXPECT_EQ(GetAttr("A:\\F.TXT") & ~kAttrArchive, 0);
  EXPECT_EQ(GetAttr("A:\\SUB") & kAttrDirectory, kAttrDirectory);
  // SetAttr replaces the whole set and does not add to it, so after hidden, setting system gives
  // back system alone. The list ends with 0, which proves that bits can be cleared and leaves the
  // file plain for the checks below. A folder always keeps its folder bit.
  for (int bits : {kAttrHidden, kAttrSystem, kAttrArchive, kAttrHidden | kAttrSystem | kAttrReadOnly, 0}) {
    SCOPED_TRACE(bits);
    SetAttr("A:\\F.TXT", bits);
    EXPECT_EQ(GetAttr("A:\\F.TXT"), bits);
    SetAttr("A:\\SUB", bits);
    EXPECT_EQ(GetAttr("A:\\SUB"), bits | kAttrDirectory);
  }
  SetAttr("A:\\F.TXT", kAttrHidden);
  EXPECT_THAT(ListMatching("A:\\*.*"), IsEmpty()) << "a hidden FAT file needs 2 in the mask";
  EXPECT_THAT(Names(ListMatching("A:\\*.*", kAttrHidden)), ElementsAre("F.TXT"));
  // Drops hidden and sets read-only in one call, so the refusal below can only come from the
  // read-only bit.
  SetAttr("A:\\F.TXT", kAttrReadOnly);
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("A:\\F.TXT"); }), kErrPathFileAccess);
  EXPECT_TRUE(t.exists("A:\\F.TXT"));
}

TEST(DiskSpace, SmallTmpfsAndMissingDrives) {
  TestDrives t;
  ScratchMount mount;
  if (!mount.MountTmpfs(t.host("A:\\"), "size=2m")) GTEST_SKIP() << mount.reason();
  std::optional<DiskSpace> before = QueryDiskSpace("A:\\");
  ASSERT_TRUE(before);
  // 2u << 20 is 2,097,152 bytes, the size asked for at mounting. A new tmpfs has all of it free,
  // and the one-megabyte file then leaves exactly half.
  EXPECT_EQ(before->totalBytes, 2u << 20);
  EXPECT_EQ(before->freeBytes, 2u << 20);
  t.file("A:\\ONE.BIN", std::string(1 << 20, 'x'));
  // The path does not exist, and the answer is still that of the drive's disk.
  std::optional<DiskSpace> after = QueryDiskSpace("A:\\NOT\\THERE");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->freeBytes, 1u << 20);
  EXPECT_FALSE(QueryDiskSpace("Q:\\"));
  // The tmpfs is taken off first, so the final check is about a drive without a disk. Here that
  // gives an empty result and not an error, as for the unknown drive Q.
  mount.Unmount();
  t.ejectDisk('A');
  EXPECT_FALSE(QueryDiskSpace("A:\\"));
}

TEST(ReadOnlyMedium, WritesFailWith70) {
  TestDrives t;
  ScratchMount mount;
  if (!mount.MountTmpfs(t.host("A:\\"), "size=2m")) GTEST_SKIP() << mount.reason();
  // The file and folder have to be made before the remount, since nothing can be written
  // afterwards.
  t.file("A:\\F.TXT");
  t.dir("A:\\SUB");
  if (!mount.RemountReadOnly()) GTEST_SKIP() << mount.reason();
  // The calls below would succeed on a writable disk, so the number comes from the medium and not
  // from a missing name or a read-only attribute.
  EXPECT_EQ(testing::DosErrorNumberOf([] { MkDir("A:\\NEW"); }), kErrPermissionDenied);
  EXPECT_EQ(testing::DosErrorNumberOf([] { RmDir("A:\\SUB"); }), kErrPermissionDenied);
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("A:\\F.TXT"); }), kErrPermissionDenied);
  EXPECT_EQ(testing::DosErrorNumberOf([] { Name("A:\\F.TXT", "A:\\G.TXT"); }), kErrPermissionDenied);
  EXPECT_EQ(testing::DosErrorNumberOf([] { SetAttr("A:\\F.TXT", kAttrReadOnly); }), kErrPermissionDenied);
  EXPECT_TRUE(t.exists("A:\\F.TXT"));
  EXPECT_THAT(Names(ListMatching("A:\\*.*")), ElementsAre("F.TXT")) << "reading still works";
}

// Positions count from 1 as in DOS BASIC. In the six-byte file, Read(5, 10) is cut to bytes 5 and
// 6, while position 7 and beyond give an empty string and no error. Position 0 is an error, and so
// is opening a folder.
TEST(ByteReaderTest, ReadsFromOneBasedPositions) {
  TestDrives t;
  t.file("C:\\B.BIN", "abcdef");
  ByteReader r("C:\\B.BIN");
  EXPECT_EQ(r.Length(), 6u);
  EXPECT_EQ(r.Read(1, 3), "abc");
  EXPECT_EQ(r.Read(5, 10), "ef");
  EXPECT_EQ(r.Read(7, 1), "");
  EXPECT_EQ(r.Read(100, 1), "");
  EXPECT_EQ(testing::DosErrorNumberOf([&] { r.Read(0, 1); }), kErrPathFileAccess);
  EXPECT_EQ(testing::DosErrorNumberOf([] { ByteReader("C:\\NONE.BIN"); }), kErrFileNotFound);
  EXPECT_EQ(testing::DosErrorNumberOf([] { ByteReader("C:\\"); }), kErrPathFileAccess);
}

// ByteReader once opened a FIFO and waited for a writer for good: the window hung.
TEST(ByteReaderTest, AFifoOrDeviceIsRefusedAtOnce) {
  TestDrives t;
  for (const testing::SpecialFile& kind : testing::kSpecialFiles) {
    SCOPED_TRACE(kind.name);
    t.dir("C:\\DEV");
    const std::string host = t.host("C:\\DEV\\SPECIAL");
    // The kinds take turns at one path, so the previous one has to go before the next can be made.
    // In the first round there is nothing to remove and the failure is ignored.
    unlink(host.c_str());
    if (!testing::MakeSpecialFile(host, kind)) GTEST_SKIP() << "cannot make a " << kind.name << " here";
    // The first attempt runs in a child process. Only when that has ended with the right number
    // does the same open run in this process, where a hang would stop the whole test run.
    const testing::ChildOutcome outcome = testing::DosErrorNumberInChild([] { ByteReader r("C:\\DEV\\SPECIAL"); });
    ASSERT_TRUE(outcome.exited && outcome.code == kErrPathFileAccess) << outcome.Describe();
    EXPECT_THAT(testing::DosErrorOf([] { ByteReader r("C:\\DEV\\SPECIAL"); }).message,
                HasSubstr("C:\\DEV\\SPECIAL is not a file"));
  }
}

// Opening a device to learn its attributes may act on it (and a FIFO's open wakes its
// writer): off FAT nothing is opened, only asked by path.
TEST(Attributes, NothingIsOpenedToAskOrSetThemOffFat) {
  TestDrives t;
  t.file("C:\\DEV\\PLAIN.TXT");
  const std::vector<std::string> names = {"PLAIN.TXT", "SPECIAL"};
  if (!testing::MakeSpecialFile(t.host("C:\\DEV\\SPECIAL"), testing::kSpecialFiles[0])) {
    GTEST_SKIP() << "cannot make a FIFO here";
  }
  // Created after the files, so the opens that made them are not counted.
  OpenWatch watch;
  for (const std::string& name : names) {
    if (!watch.Add(t.host("C:\\DEV\\" + name))) GTEST_SKIP() << "no inotify here";
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string dos = "C:\\DEV\\" + name;
    EXPECT_EQ(GetAttr(dos), kAttrArchive);
    SetAttr(dos, kAttrReadOnly);
    EXPECT_EQ(GetAttr(dos), kAttrArchive | kAttrReadOnly);
    SetAttr(dos, kAttrNormal);
    // The result does not matter here; the call is made only to see whether it opens the file.
    FileLen(dos);
  }
  EXPECT_THAT(Names(ListMatching("C:\\DEV\\*.*")), UnorderedElementsAreArray(names));
  // The delete is watched too. Removing the files makes the kernel queue events of other kinds,
  // which Opens() leaves out.
  EXPECT_EQ(testing::DosErrorNumberOf([] { KillMatching("C:\\DEV\\*.*"); }), 0);
  EXPECT_EQ(watch.Opens(), 0);
}

// A child that is no root, where permission bits count.
class AsAnotherUser : public ::testing::Test {
 protected:
  // Lets others through every folder from the drives' root down to `dosDir`, and gives
  // `dosPath` to the other user.
  void OpenWayTo(const std::string& dosDir) {
    // Climbs one parent at a time. The size test ends the loop should the path ever become shorter
    // than the root, and the break stops it once the root itself has been opened up.
    for (fs::path p = t.host(dosDir); p.string().size() >= t.root().size(); p = p.parent_path()) {
      chmod(p.c_str(), 0755);
      if (p.string() == t.root()) break;
    }
  }
  void GiveAway(const std::string& dosPath, mode_t mode) {
    // ASSERT_EQ returns only from this helper, so the calling test goes on after a failure here.
    ASSERT_EQ(chown(t.host(dosPath).c_str(), testing::kNobodyUid, testing::kNobodyUid), 0);
    ASSERT_EQ(chmod(t.host(dosPath).c_str(), mode), 0);
  }
  // The DosError number `action` throws as the other user; skips when the child cannot
  // become that user or reach the drives.
  int AsOther(const std::function<void()>& action) {
    // Only a number comes back from the child, so a thrown DosError is turned into its number
    // there. One special code stands both for a failed change of user and for a root that user
    // cannot reach.
    const testing::ChildOutcome outcome = testing::RunAsUserInChild(testing::kNobodyUid, [&] {
      if (access(t.root().c_str(), X_OK) != 0) return testing::kCannotDropUser;
      return testing::DosErrorNumberOf(action);
    });
    if (outcome.exited && outcome.code == testing::kCannotDropUser) {
      // GTEST_SKIP returns without a value and cannot be used in a function that returns int, so
      // the reason is stored. Callers must look at skipped_ before they use the number, which is
      // -1 in that case.
      skipped_ = "cannot run as uid 65534 with a way to the test drives";
      return -1;
    }
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    return outcome.code;
  }
  TestDrives t;
  // Empty as long as the child could run as the other user.
  std::string skipped_;
};

// SetAttr once opened the file for reading, so an owner without read permission (mode
// 0200) could not make it read-only.
TEST_F(AsAnotherUser, OwnerWithoutReadPermissionSetsReadOnly) {
  t.file("C:\\W\\OWN.TXT", "mine");
  OpenWayTo("C:\\W");
  GiveAway("C:\\W\\OWN.TXT", 0200);
  const int number = AsOther([] {
    SetAttr("C:\\W\\OWN.TXT", kAttrReadOnly);
    // A failed expectation inside the child would not reach the parent, so a wrong attribute is
    // thrown as an error and arrives as number 1.
    if (GetAttr("C:\\W\\OWN.TXT") != (kAttrArchive | kAttrReadOnly)) throw DosError(1, "not read-only");
    SetAttr("C:\\W\\OWN.TXT", kAttrNormal);
  });
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_EQ(number, 0);
  struct stat st {};
  ASSERT_EQ(stat(t.host("C:\\W\\OWN.TXT").c_str(), &st), 0);
  // Mode 0200 has to come back exactly: clearing read-only must not add read permission or let
  // group and others write.
  EXPECT_EQ(st.st_mode & 07777, 0200u) << "read-only set and cleared again";
}

TEST_F(AsAnotherUser, UnreadableFolderFailsWith70) {
  t.file("C:\\W\\SHUT\\IN.TXT");
  OpenWayTo("C:\\W");
  ASSERT_EQ(chmod(t.host("C:\\W\\SHUT").c_str(), 0300), 0);  // may enter, may not read
  const int number = AsOther([] { ListMatching("C:\\W\\SHUT\\*.*"); });
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_EQ(number, kErrPermissionDenied);
  // Describing SHUT in the listing of its parent takes no right to read SHUT itself, so only a
  // listing inside it fails.
  EXPECT_EQ(AsOther([] { ListMatching("C:\\W\\*.*", kAttrDirectory); }), 0) << "the folder above still lists";
}

TEST(ProgramFolderTest, SettingsFolderAsDosPath) {
  TestDrives t;
  EXPECT_EQ(ProgramFolder(), "C:\\DOVRA");
  // Turning the DOS path back into a host path must lead to the settings folder it was made from.
  EXPECT_EQ(t.platform().ToHost(ProgramFolder(), NameFrom::kListing), t.settingsHost());
}

TEST(ProgramFolderTest, OutsideEveryDriveIs76) {
  TestDrives t;
  testing::TempDir elsewhere;
  // Uses the same drives but a settings folder that lies in none of them, so no DOS path can name
  // it.
  Platform p(t.platform().drives(), elsewhere.path(), t.ui(), t.starter(), t.host("C:\\"));
  // ProgramFolder takes no argument and asks the installed platform, so this one has to be
  // installed for the call. The installation lasts as long as this object.
  ScopedPlatform installed(p);
  EXPECT_EQ(testing::DosErrorNumberOf([] { ProgramFolder(); }), kErrPathNotFound);
}

}  // namespace
}  // namespace dovra
