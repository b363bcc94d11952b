#include "core/platform/target_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/in_child.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScratchMount;
using testing::TestDrives;

constexpr size_t kMiB = 1u << 20;
// Three chunks of a copy, so that something can happen between them.
constexpr size_t kLargeFile = 20 * kMiB;

std::string Bytes(size_t count, char seed) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

// A listing's entry that tells only the name (and the kind of file where given).
DirEntry Entry(const std::string& name, mode_t mode = 0) {
  DirEntry e;
  e.name = name;
  e.mode = mode;
  return e;
}

std::vector<std::string> NamesIn(const std::string& hostDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(hostDir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Copies the listed file `name` of `srcDos` into `into` through its entry and one look,
// the way a copy command does; `control` as CopyInto takes it.
CopyOutcome CopyListed(TargetFolder& into, const std::string& srcDos, const std::string& name, bool replace = true,
                       const CopyControl& control = {}) {
  const SourceFolder from(srcDos);
  const std::optional<DirEntry> entry = FindFile(from.File(Entry(name)).dos, NameFrom::kListing, kAttrHidden);
  if (!entry) throw DosError(kErrFileNotFound, "the test's source " + name + " is not there");
  return into.CopyInto(from.File(*entry), into.Look(name), replace, control);
}

// Host files that the process holds open, as /proc/self/fd names them (an unnamed file of
// a folder shows as "FOLDER/#123 (deleted)").
std::vector<std::string> OpenFilesBelow(const std::string& hostDir) {
  std::vector<std::string> open;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (!ec && target.rfind(hostDir + "/", 0) == 0) open.push_back(target);
  }
  return open;
}

TEST(TargetFolderTest, ARunCopiesEachListedFileWithItsTimeAndPermissions) {
  TestDrives t;
  struct Case {
    const char* name;
    mode_t mode;
  } const cases[] = {
      {"PLAIN.TXT", 0644},
      {"PRIVATE.TXT", 0600},
      {"SHARED.TXT", 0666},  // a bit the usual umask takes away
      {"TOOL.SH", 0755},
      {"ALL.SH", 0777},
      {"LOCKED.TXT", 0444},
      {".hidden", 0640},
  };
  int64_t seconds = 850979109;
  for (const Case& c : cases) {
    t.file("C:\\SRC\\" + std::string(c.name), c.name);
    ASSERT_EQ(chmod(t.host("C:\\SRC\\" + std::string(c.name)).c_str(), c.mode), 0);
    const struct timespec times[2] = {{seconds, 500}, {seconds, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, t.host("C:\\SRC\\" + std::string(c.name)).c_str(), times, 0), 0);
    seconds += 2;
  }
  t.dir("C:\\DST");
  TargetFolder into("C:\\DST");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(into.Look(c.name).seen, HostLookup::Seen::kMissing);
    EXPECT_EQ(CopyListed(into, "C:\\SRC", c.name), CopyOutcome::kCopied);
    const TargetLook after = into.Look(c.name);
    ASSERT_EQ(after.seen, HostLookup::Seen::kFound);
    EXPECT_EQ(after.st.st_mode & 07777, c.mode);
    struct stat source {};
    ASSERT_EQ(stat(t.host("C:\\SRC\\" + std::string(c.name)).c_str(), &source), 0);
    EXPECT_EQ(after.st.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(after.st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(t.read("C:\\DST\\" + std::string(c.name)), c.name);
  }
  EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());
}

// Gives `hostDir` a default ACL that grants others nothing: files made there without
// their mode set get no bits for others, whatever the umask. False where the file
// system keeps no ACLs.
bool SetDefaultAclWithoutOthers(const std::string& hostDir) {
  struct Entry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
  };
  struct Acl {
    uint32_t version = 2;
    Entry entries[3] = {{0x01, 7, 0xFFFFFFFF}, {0x04, 5, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  } const acl;
  return setxattr(hostDir.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
}

// Files made without a name keep the mode they were made with, so the copy sets it only
// where the umask or the folder's default ACL would change it.
TEST(TargetFolderTest, AFoldersDefaultAclDoesNotChangeTheCopiesPermissions) {
  TestDrives t;
  t.dir("C:\\DST");
  if (!SetDefaultAclWithoutOthers(t.host("C:\\DST"))) GTEST_SKIP() << "no ACLs on this file system";
  TargetFolder into("C:\\DST");
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) {
    SCOPED_TRACE(name);
    t.file("C:\\SRC\\" + std::string(name), name);
    ASSERT_EQ(chmod(t.host("C:\\SRC\\" + std::string(name)).c_str(), 0644), 0);
    EXPECT_EQ(CopyListed(into, "C:\\SRC", name), CopyOutcome::kCopied);
    EXPECT_EQ(into.Look(name).st.st_mode & 07777, 0644u);
  }
}

// The look a copy is handed may be old by the time it copies (a question was answered in
// between): whatever another program put there meanwhile is never replaced by a copy that
// was to make a new file.
TEST(TargetFolderTest, AFilePutThereAfterTheLookIsNeverReplaced) {
  TestDrives t;
  t.file("C:\\SRC\\NOTE.TXT", "copy");
  t.dir("C:\\DST");
  TargetFolder into("C:\\DST");
  const TargetLook look = into.Look("NOTE.TXT");
  ASSERT_EQ(look.seen, HostLookup::Seen::kMissing);
  t.file("C:\\DST\\NOTE.TXT", "the other program's");
  const SourceFolder from("C:\\SRC");
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "keep");
    EXPECT_EQ(testing::DosErrorNumberOf([&] { (void)into.CopyInto(from.File(Entry("NOTE.TXT")), look, replace); }),
              kErrFileExists);
    EXPECT_EQ(t.read("C:\\DST\\NOTE.TXT"), "the other program's");
  }
  EXPECT_THAT(t.leftoverTemporaries("C:\\DST"), IsEmpty());
}

TEST(TargetFolderTest, RefusedCopiesLeaveEverythingAsItWas) {
  TestDrives t;
  t.file("C:\\SRC\\FILE.TXT", "source");
  t.dir("C:\\SRC\\FOLDER");
  ASSERT_EQ(mkfifo(t.host("C:\\SRC\\PIPE").c_str(), 0600), 0);
  t.file("C:\\DST\\FILE.TXT", "old");
  t.dir("C:\\DST\\FOLDER.TXT");
  t.file("C:\\DST\\LOCKED.TXT", "locked");
  SetAttr("C:\\DST\\LOCKED.TXT", kAttrReadOnly);
  const SourceFolder from("C:\\SRC");
  TargetFolder into("C:\\DST");
  struct Case {
    const char* what;
    DirEntry source;
    const char* target;
    bool replace;
    int number;
  } const cases[] = {
      {"a listed file gone since", Entry("GONE.TXT"), "GONE.TXT", true, kErrFileNotFound},
      {"a folder", Entry("FOLDER", S_IFDIR | 0755), "FOLDER", true, kErrPathFileAccess},
      {"a FIFO as listed: never opened", Entry("PIPE", S_IFIFO | 0600), "PIPE", true, kErrPathFileAccess},
      {"a FIFO the listing did not describe", Entry("PIPE"), "PIPE", true, kErrPathFileAccess},
      {"an existing target kept", Entry("FILE.TXT"), "FILE.TXT", false, kErrFileExists},
      {"a folder as target", Entry("FILE.TXT"), "FOLDER.TXT", true, kErrPathFileAccess},
      {"a read-only target", Entry("FILE.TXT"), "LOCKED.TXT", true, kErrPathFileAccess},
      {"a path into a folder of the target", Entry("FILE.TXT"), "FOLDER.TXT/FILE.TXT", true, kErrPathFileAccess},
      {"the folder itself", Entry("FILE.TXT"), ".", true, kErrPathFileAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ChildOutcome outcome = testing::DosErrorNumberInChild(
        [&] { (void)into.CopyInto(from.File(c.source), into.Look(c.target), c.replace); });
    EXPECT_TRUE(outcome.exited && outcome.code == c.number) << outcome.Describe();
    EXPECT_EQ(t.read("C:\\DST\\FILE.TXT"), "old");
    EXPECT_EQ(t.read("C:\\DST\\LOCKED.TXT"), "locked");
    EXPECT_TRUE(fs::is_directory(t.host("C:\\DST\\FOLDER.TXT")));
    EXPECT_THAT(NamesIn(t.host("C:\\DST")), ElementsAre("FILE.TXT", "FOLDER.TXT", "LOCKED.TXT"));
  }
  const SourceFile itself{"C:\\DST\\FILE.TXT", t.host("C:\\DST\\FILE.TXT"), 0, AT_FDCWD};
  EXPECT_EQ(testing::DosErrorNumberOf([&] { (void)into.CopyInto(itself, into.Look("FILE.TXT"), true); }),
            kErrPathFileAccess)
      << "the file itself as its target";
  EXPECT_EQ(t.read("C:\\DST\\FILE.TXT"), "old");
}

TEST(TargetFolderTest, OpeningRefusesWhatCannotBeWrittenInto) {
  TestDrives t;
  t.file("C:\\FILE.TXT");
  t.ejectDisk('E');
  struct Case {
    const char* what;
    const char* folder;
    int number;
  } const cases[] = {
      {"missing folder", "C:\\NOWHERE", kErrPathNotFound},
      {"a file", "C:\\FILE.TXT", kErrPathNotFound},
      {"drive not ready", "E:\\", kErrDiskNotReady},
      {"no such drive", "Q:\\", kErrPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { TargetFolder into(c.folder); }), c.number);
  }
}

// --- A folder that is no longer where the run began ---

// The target folder on a real tmpfs over a folder of drive A:, which stays ready when the
// disk goes: only the held folder can tell that the files would go to the bare folder.
class VanishingDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    t.dir("A:\\DISK");
    if (!mount_.MountTmpfs(t.host("A:\\DISK"), "size=64m")) GTEST_SKIP() << mount_.reason();
    t.file("C:\\SRC\\ONE.TXT", "one");
    t.file("C:\\SRC\\TWO.TXT", "two");
    t.file("C:\\SRC\\BIG.BIN", Bytes(kLargeFile, 'b'));
  }
  std::string bare() { return t.host("A:\\DISK"); }
  TestDrives t;
  ScratchMount mount_;
};

TEST_F(VanishingDisk, ALazyUnmountBetweenFilesFailsEveryLaterCopy) {
  TargetFolder into("A:\\DISK");
  EXPECT_EQ(CopyListed(into, "C:\\SRC", "ONE.TXT"), CopyOutcome::kCopied);
  mount_.Unmount();  // umount -l: the disk's file system lives on, detached, while held
  for (const char* name : {"TWO.TXT", "BIG.BIN"}) {
    SCOPED_TRACE(name);
    const testing::ThrownDosError e = testing::DosErrorOf([&] { (void)CopyListed(into, "C:\\SRC", name); });
    EXPECT_EQ(e.number, kErrDiskNotReady);
    EXPECT_EQ(e.message, "Disk not ready: drive A:");
  }
  EXPECT_THAT(NamesIn(bare()), IsEmpty()) << "copies went into the bare folder below the disk";
}

TEST_F(VanishingDisk, ALazyUnmountWhileAFileIsWrittenFailsIt) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    if (replacing) {
      ASSERT_TRUE(mount_.MountTmpfs(bare(), "size=64m")) << mount_.reason();
      t.file("A:\\DISK\\BIG.BIN", "old copy");
    }
    TargetFolder into("A:\\DISK");
    CopyControl control;
    int chunks = 0;
    control.betweenChunks = [&] {
      if (chunks++ == 0) mount_.Unmount();
    };
    EXPECT_EQ(testing::DosErrorNumberOf([&] { (void)CopyListed(into, "C:\\SRC", "BIG.BIN", true, control); }),
              kErrDiskNotReady);
    EXPECT_GT(chunks, 0) << "the copy never got to its middle";
    EXPECT_THAT(NamesIn(bare()), IsEmpty());
    EXPECT_EQ(testing::DosErrorNumberOf([&] { (void)CopyListed(into, "C:\\SRC", "ONE.TXT"); }), kErrDiskNotReady);
    EXPECT_THAT(NamesIn(bare()), IsEmpty());
  }
}

// A drive found as a mount is ready only while its disk is mounted: once it went, no run
// opens its bare folder.
TEST(VanishedMount, TheBareFolderOfADriveFoundAsAMountIsNeverOpened) {
  TestDrives t;
  Drive a = *t.platform().drives().find('A');
  a.foundAsMount = true;
  t.platform().drives().put(a);
  ScratchMount disk;
  if (!disk.MountTmpfs(t.host("A:\\"), "size=4m")) GTEST_SKIP() << disk.reason();
  t.file("C:\\ONE.TXT", "one");
  { TargetFolder whileMounted("A:\\"); }
  disk.Unmount();
  EXPECT_EQ(testing::DosErrorNumberOf([] { TargetFolder into("A:\\"); }), kErrDiskNotReady);
  EXPECT_EQ(testing::DosErrorNumberOf([] { FileCopy("C:\\ONE.TXT", "A:\\ONE.TXT"); }), kErrDiskNotReady);
  EXPECT_THAT(NamesIn(t.host("A:\\")), IsEmpty());
}

// While a run holds the folder, the disk cannot be unmounted the normal way, so its files
// all arrive; once the run is over it can.
TEST_F(VanishingDisk, ANormalUnmountWaitsForTheRun) {
  {
    TargetFolder into("A:\\DISK");
    EXPECT_EQ(CopyListed(into, "C:\\SRC", "ONE.TXT"), CopyOutcome::kCopied);
    ASSERT_EQ(umount2(bare().c_str(), 0), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(CopyListed(into, "C:\\SRC", "TWO.TXT"), CopyOutcome::kCopied);
    EXPECT_EQ(t.read("A:\\DISK\\TWO.TXT"), "two");
  }
  EXPECT_EQ(umount2(bare().c_str(), 0), 0) << "the run kept the disk busy after it ended";
  EXPECT_THAT(NamesIn(bare()), IsEmpty());
}

// Another program removes the target folder and makes one of the same name: the copies
// must fail, never go to the new folder the user did not choose.
TEST(TargetFolderGone, AFolderMadeAnewInItsPlaceGetsNoCopy) {
  struct Case {
    const char* what;
    std::function<void(const std::string& host)> replace;
  } const cases[] = {
      {"removed and made anew",
       [](const std::string& host) {
         fs::remove_all(host);
         fs::create_directory(host);
       }},
      {"renamed away and another made",
       [](const std::string& host) {
         fs::rename(host, host + ".OLD");
         fs::create_directory(host);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDrives t;
    t.file("C:\\SRC\\ONE.TXT", "one");
    t.file("C:\\SRC\\TWO.TXT", "two");
    t.dir("C:\\DST");
    TargetFolder into("C:\\DST");
    EXPECT_EQ(CopyListed(into, "C:\\SRC", "ONE.TXT"), CopyOutcome::kCopied);
    c.replace(t.host("C:\\DST"));
    const testing::ThrownDosError e = testing::DosErrorOf([&] { (void)CopyListed(into, "C:\\SRC", "TWO.TXT"); });
    EXPECT_EQ(e.number, kErrPathNotFound);
    EXPECT_EQ(e.message, "Path not found: C:\\DST\\TWO.TXT");
    EXPECT_EQ(testing::DosErrorNumberOf([&] { (void)CopyListed(into, "C:\\SRC", "ONE.TXT"); }), kErrPathNotFound);
    EXPECT_THAT(NamesIn(t.host("C:\\DST")), IsEmpty());
  }
}

// FileCopy named a new file by its path once the data was written: a folder made anew
// meanwhile got it.
TEST(TargetFolderGone, AFolderMadeAnewWhileFileCopyWritesGetsNoCopy) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    TestDrives t;
    t.file("C:\\BIG.BIN", Bytes(kLargeFile, 'b'));
    t.dir("C:\\DST");
    if (replacing) t.file("C:\\DST\\BIG.BIN", "old copy");
    const std::string host = t.host("C:\\DST");
    bool made = false;
    t.ui().OnYield([&] {
      if (made) return;
      fs::remove_all(host);
      fs::create_directory(host);
      made = true;
    });
    EXPECT_EQ(testing::DosErrorNumberOf([] { FileCopy("C:\\BIG.BIN", "C:\\DST\\BIG.BIN"); }), kErrPathNotFound);
    EXPECT_TRUE(made) << "the copy never yielded: did the test run?";
    EXPECT_THAT(NamesIn(host), IsEmpty());
  }
}

// --- Stopped from another thread ---

// A copy on a worker thread that the main thread stops in its middle, as the UI thread
// does when Stop is pressed: the worker waits between its first chunks until the stop is
// asked.
CopyOutcome CopyStoppedFromAnotherThread(TargetFolder& into, const std::string& srcDos, const std::string& name) {
  std::stop_source stop;
  std::promise<void> inTheMiddle;
  std::promise<void> stopAsked;
  std::future<void> asked = stopAsked.get_future();
  CopyControl control;
  control.stop = stop.get_token();
  bool first = true;  // the worker's own
  control.betweenChunks = [&] {
    if (!first) return;
    first = false;
    inTheMiddle.set_value();
    asked.wait();
  };
  const SourceFolder from(srcDos);
  const SourceFile source = from.File(Entry(name));
  const TargetLook look = into.Look(name);
  std::promise<CopyOutcome> outcome;
  std::thread worker([&] {
    try {
      outcome.set_value(into.CopyInto(source, look, true, control));
    } catch (...) {
      outcome.set_exception(std::current_exception());
    }
  });
  inTheMiddle.get_future().wait();
  stop.request_stop();
  stopAsked.set_value();
  worker.join();
  return outcome.get_future().get();
}

class StoppedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount_.MountTmpfs(t.host("A:\\"), "size=64m")) GTEST_SKIP() << mount_.reason();
    t.file("C:\\SRC\\BIG.BIN", Bytes(kLargeFile, 's'));
  }
  uint64_t FreeBytes() { return QueryDiskSpace("A:\\").value().freeBytes; }
  TestDrives t;
  ScratchMount mount_;
};

TEST_F(StoppedCopy, LeavesNothingAndTheOldTargetWhole) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    if (replacing) t.file("A:\\BIG.BIN", "old copy");
    const uint64_t freeBefore = FreeBytes();
    TargetFolder into("A:\\");
    EXPECT_EQ(CopyStoppedFromAnotherThread(into, "C:\\SRC", "BIG.BIN"), CopyOutcome::kStopped);
    if (replacing) {
      EXPECT_EQ(t.read("A:\\BIG.BIN"), "old copy");
    } else {
      EXPECT_FALSE(t.exists("A:\\BIG.BIN"));
    }
    EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
    EXPECT_THAT(OpenFilesBelow(t.host("A:\\")), IsEmpty()) << "the half-written copy is still open";
    EXPECT_EQ(FreeBytes(), freeBefore) << "the half-written copy still takes room";
    EXPECT_EQ(t.ui().yields(), 0) << "the worker called the Ui";
    EXPECT_EQ(CopyListed(into, "C:\\SRC", "BIG.BIN"), CopyOutcome::kCopied) << "a stop ends that copy only";
    EXPECT_EQ(t.read("A:\\BIG.BIN"), t.read("C:\\SRC\\BIG.BIN"));
    fs::remove(t.host("A:\\BIG.BIN"));
  }
}

TEST_F(StoppedCopy, AStopAskedBeforeTheCopyWritesNothing) {
  TargetFolder into("A:\\");
  std::stop_source stop;
  stop.request_stop();
  CopyControl control;
  control.stop = stop.get_token();
  EXPECT_EQ(CopyListed(into, "C:\\SRC", "BIG.BIN", true, control), CopyOutcome::kStopped);
  EXPECT_THAT(NamesIn(t.host("A:\\")), IsEmpty());
}

// The whole run on a worker thread while the main thread waits: the bytes arrive, and the
// Ui is never asked from there.
TEST_F(StoppedCopy, ARunOnAWorkerThreadCopiesWithoutTheUi) {
  t.file("C:\\SRC\\SMALL.TXT", "small");
  TargetFolder into("A:\\");
  const SourceFolder from("C:\\SRC");
  const std::vector<DirEntry> entries = ListMatching("C:\\SRC\\*.*");
  ASSERT_EQ(entries.size(), 2u);
  std::vector<CopyOutcome> outcomes;
  std::thread worker([&] {
    for (const DirEntry& e : entries) outcomes.push_back(into.CopyInto(from.File(e), into.Look(e.name), true));
  });
  worker.join();
  EXPECT_THAT(outcomes, ElementsAre(CopyOutcome::kCopied, CopyOutcome::kCopied));
  EXPECT_EQ(t.read("A:\\SMALL.TXT"), "small");
  EXPECT_EQ(t.read("A:\\BIG.BIN"), t.read("C:\\SRC\\BIG.BIN"));
  EXPECT_EQ(t.ui().yields(), 0);
  EXPECT_THAT(t.ui().boxes(), IsEmpty());
}

}  // namespace
}  // namespace dovra
