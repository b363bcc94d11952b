// Reading a backup copy back: equal files, copies that differ anywhere (the middle, the
// last byte, a length), copies whose disk gives back other bytes than it took, a copy or
// source that cannot be read, a cancel; a bad copy left older than its source (the epoch,
// on FAT 1980-01-01 local) so the next backup copies it again; on the home disk, tmpfs and
// a FAT image.

#include "core/platform/copy_verify.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stop_token>
#include <thread>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/text_helpers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "tests/support/time_zone_cases.h"

namespace dovra {
namespace {

using ::testing::HasSubstr;
using testing::ScratchMount;
using testing::TestDrives;
using Result = CopyCheck::Result;

// Used as a factor in the sizes below; 1u << 20 is 1048576, so 2 * kMiB, which the cases take as
// one block, is 2097152.
constexpr size_t kMiB = 1u << 20;
constexpr int64_t kStamp = 1700000000;  // a time of the source, well after 1980
constexpr const char* kSource = "C:\\WORK\\DATA.BIN";
constexpr const char* kCopy = "A:\\DATA.BIN";

// Fills a string with a pattern that repeats after 251 bytes: i = 35 adds 245, i = 36 adds 252 %
// 251 = 1, i = 251 adds 0 again. Since 251 is prime and divides no power of two, bytes taken from
// a wrong block do not match by chance, as they would in a file of one repeated byte.
std::string Bytes(size_t count, char seed) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

// Takes the string by value, so the caller's data stays whole for the source. Inverting all bits
// gives another value whatever the byte was; `at` must lie inside the string.
std::string Flipped(std::string s, size_t at) {
  s[at] = static_cast<char>(~s[at]);
  return s;
}

// Gives whole seconds and drops the nanoseconds. It checks with EXPECT because ASSERT returns
// without a value and so works only in void functions.
int64_t MTimeOf(const std::string& host) {
  struct stat st {};
  EXPECT_EQ(stat(host.c_str(), &st), 0) << host;
  return st.st_mtim.tv_sec;
}

// Changes one byte of a host file in place, as a disk that gives back other bytes would.
void FlipByteOf(const std::string& host, off_t at) {
  const int fd = open(host.c_str(), O_RDWR);
  ASSERT_GE(fd, 0) << host;
  char c = 0;
  // A read past the end gives 0 bytes and stops here; without this check the write below would
  // make the file longer instead of changing a byte of it.
  ASSERT_EQ(pread(fd, &c, 1, at), 1);
  c = static_cast<char>(~c);
  ASSERT_EQ(pwrite(fd, &c, 1, at), 1);
  close(fd);
}

// Writes the dirty pages of a file out, so that its cached pages are clean; fsync does this
// through a read-only descriptor too.
void FlushToDisk(const std::string& host) {
  const int fd = open(host.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << host;
  EXPECT_EQ(fsync(fd), 0);
  close(fd);
}

// How many pages of a host file are in memory.
size_t ResidentPages(const std::string& host) {
  const int fd = open(host.c_str(), O_RDONLY);
  struct stat st {};
  fstat(fd, &st);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up, as mincore fills one byte for each page begun: with pages of 4096 bytes, 4 MiB give
  // 1024 and one byte more gives 1025.
  const size_t pages = (static_cast<size_t>(st.st_size) + page - 1) / page;
  // Mapping alone reads nothing in, so the count is not changed by taking it. The map outlives the
  // descriptor, which can be closed at once.
  void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  // SIZE_MAX means "cannot tell", not a count. An empty file ends here too, as a map of length 0
  // is refused.
  if (map == MAP_FAILED) return SIZE_MAX;
  std::vector<unsigned char> in(pages);
  mincore(map, static_cast<size_t>(st.st_size), in.data());
  munmap(map, static_cast<size_t>(st.st_size));
  size_t resident = 0;
  // Only the lowest bit tells whether the page is in memory; the other bits of the byte are
  // reserved.
  for (const unsigned char p : in) resident += p & 1;
  return resident;
}

// Installs a hook for as long as the object lives; VerifyCopy calls it with the host path of the
// copy before it reads the files. There is one hook for the whole process, so the destructor puts
// an empty one in its place, or the next test would have its copy changed as well. Declare it
// after the variables its lambda captures by reference, so that it goes first.
class ReadBackHook {
 public:
  explicit ReadBackHook(std::function<void(const std::string&)> hook) { SetReadBackHookForTests(std::move(hook)); }
  ~ReadBackHook() { SetReadBackHookForTests({}); }
};

class CopyVerifyTest : public ::testing::Test {
 protected:
  // The source in C:\WORK and its copy on drive A, both with the source's time.
  void Pair(const std::string& source, const std::string& copy) {
    // Equal times make the copy look up to date, so NeedsCopy finds nothing to do until VerifyCopy
    // has set the copy's time back. Calling this again undoes that ageing for the next case.
    t.file(kSource, source, kStamp);
    t.file(kCopy, copy, kStamp);
  }
  // Asks what the next backup would ask: 1 means the source would be copied again, 0 that the copy
  // is left as it is. `exists` is only there because the call needs it; its value is not looked
  // at.
  int16_t NeedsCopyAgain() {
    int16_t exists = 0;
    return static_cast<int16_t>(NeedsCopy(kSource, kCopy, exists));
  }

  TestDrives t;
};

TEST_F(CopyVerifyTest, EqualFilesAreTheSameAndKeepTheirTimes) {
  // The sizes lie around the end of a block, where a loop over blocks goes wrong first: nothing to
  // read, a full block with no rest, a rest of one byte, and two full blocks with a rest of 1 MiB
  // + 333.
  const struct {
    const char* name;
    size_t size;
  } cases[] = {{"empty", 0}, {"one byte", 1}, {"exactly one block", 2 * kMiB}, {"a block and a byte", 2 * kMiB + 1},
               {"several blocks", 5 * kMiB + 333}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = Bytes(c.size, 'q');
    Pair(data, data);
    const CopyCheck check = VerifyCopy(kSource, kCopy);
    EXPECT_EQ(check.result, Result::kSame);
    EXPECT_EQ(CopyCheckReason(check), "");
    EXPECT_EQ(MTimeOf(t.host(kCopy)), kStamp) << "a good copy keeps the source's time";
    EXPECT_EQ(t.read(kCopy), data);
    EXPECT_EQ(NeedsCopyAgain(), 0);
  }
}

TEST_F(CopyVerifyTest, ACopyThatDiffersIsFoundAtItsFirstDifferenceAndLeftOlderThanTheSource) {
  const std::string data = Bytes(5 * kMiB + 100, 'd');
  const struct {
    const char* name;
    std::string source;
    std::string copy;
    // The first byte that differs, counted from the start of the file, not of the block: data has
    // 5242980 bytes, so its middle is 2621490, in the second block. Where one file is the
    // beginning of the other, it is the shorter length, 4194304 for the copy cut at 4 MiB. A
    // changed byte before the cut comes first, hence 10 and not 3 MiB.
    uint64_t offset;
  } cases[] = {
      {"one byte in the middle", data, Flipped(data, data.size() / 2), data.size() / 2},
      {"the very last byte", data, Flipped(data, data.size() - 1), data.size() - 1},
      {"the very first byte", data, Flipped(data, 0), 0},
      {"the last byte of a block", data, Flipped(data, 2 * kMiB - 1), 2 * kMiB - 1},
      {"a copy cut short at a block", data, data.substr(0, 4 * kMiB), 4 * kMiB},
      {"a copy one byte too long", data, data + "x", data.size()},
      {"a copy cut short and wrong before", data, Flipped(data.substr(0, 3 * kMiB), 10), 10},
      {"an empty copy of a file", "abc", "", 0},
      {"a copy of an empty file that holds bytes", "", "abc", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair(c.source, c.copy);
    const CopyCheck check = VerifyCopy(kSource, kCopy);
    EXPECT_EQ(check.result, Result::kDiffers);
    EXPECT_EQ(check.offset, c.offset);
    EXPECT_EQ(CopyCheckReason(check), "the copy on the backup disk differs from the source");
    EXPECT_TRUE(check.aged);
    EXPECT_EQ(check.agedTo, 0) << "the epoch, where the disk holds it";
    EXPECT_EQ(MTimeOf(t.host(kCopy)), 0);
    EXPECT_EQ(t.read(kCopy), c.copy) << "the bad copy stays; only its time changes";
    EXPECT_EQ(t.read(kSource), c.source);
    EXPECT_EQ(MTimeOf(t.host(kSource)), kStamp) << "the source is only read";
    EXPECT_EQ(NeedsCopyAgain(), 1) << "the next backup copies it again";
  }
}

// What the disk gives back is what counts: a copy written right, whose bytes come back
// changed after it was flushed.
TEST_F(CopyVerifyTest, ACopyWrittenRightThatReadsBackWrongDiffers) {
  const std::string data = Bytes(3 * kMiB, 'r');
  t.file(kSource, data, kStamp);
  FileCopy(kSource, kCopy);
  // Shows that the copy was right before the hook below changes it, so the difference found later
  // can only come from the hook.
  ASSERT_EQ(t.read(kCopy), data);
  const ReadBackHook lying([](const std::string& host) { FlipByteOf(host, 1234567); });
  const CopyCheck check = VerifyCopy(kSource, kCopy);
  EXPECT_EQ(check.result, Result::kDiffers);
  EXPECT_EQ(check.offset, 1234567u);
  EXPECT_EQ(NeedsCopyAgain(), 1);
}

// A read that comes from the cache shows what was written, not what the disk holds: the
// pages of both files are gone when the read begins, those of a copy just written (not yet
// flushed) too.
TEST_F(CopyVerifyTest, BothFilesAreReadFromTheirDisksNotFromTheCache) {
  const std::string data = Bytes(4 * kMiB, 'c');
  t.file(kSource, data, kStamp);
  FlushToDisk(t.host(kSource));  // a source at rest: its pages clean, as they can be dropped
  FileCopy(kSource, kCopy);
  ASSERT_GT(ResidentPages(t.host(kCopy)), 0u) << "the copy just written is in memory";
  size_t sourcePages = SIZE_MAX;
  size_t copyPages = SIZE_MAX;
  // The pages are counted inside the hook, between the dropping of the cache and the reading.
  // After VerifyCopy has returned, the read itself may have brought the pages back.
  const ReadBackHook look([&](const std::string& host) {
    copyPages = ResidentPages(host);
    sourcePages = ResidentPages(t.host(kSource));
  });
  EXPECT_EQ(VerifyCopy(kSource, kCopy).result, Result::kSame);
  if (sourcePages == SIZE_MAX) GTEST_SKIP() << "cannot map the files to see their pages";
  EXPECT_EQ(copyPages, 0u);
  EXPECT_EQ(sourcePages, 0u);
}

// A plain TEST without the fixture, so that the `world` of a case is the only TestDrives alive
// while it runs.
TEST(CopyVerifyReadTest, ACopyOrSourceThatCannotBeReadIsToldWithItsReason) {
  const struct {
    const char* name;
    std::function<void(TestDrives&)> arrange;
    Result result;
    // The errno of the failed read; 0 where the disk is out of the drive, as then no errno is
    // reported. The text for that case is compared only up to its bracket.
    int error;
    std::string reason;
    // Whether the copy's time could be set back. That needs something at the copy's path: a folder
    // there is aged as well, a missing copy or an ejected disk is not. A copy whose source went is
    // aged because nothing has shown it to be right.
    bool aged;
  } cases[] = {
      {"the copy is missing", [](TestDrives& t) { t.file(kSource, "abc", kStamp); }, Result::kTargetUnreadable, ENOENT,
       "the copy on the backup disk cannot be read back (No such file or directory); its time could not be set "
       "back, so the next back up may leave it out",
       false},
      {"the copy is a folder",
       [](TestDrives& t) {
         t.file(kSource, "abc", kStamp);
         t.dir(kCopy);
       },
       Result::kTargetUnreadable, EISDIR, "the copy on the backup disk cannot be read back (Is a directory)", true},
      {"the source went",
       [](TestDrives& t) { t.file(kCopy, "abc", kStamp); },
       Result::kSourceUnreadable, ENOENT,
       "the source cannot be read again to check the copy (No such file or directory)", true},
      {"the backup disk was taken out",
       [](TestDrives& t) {
         t.file(kSource, "abc", kStamp);
         t.ejectDisk('A');
       },
       Result::kTargetUnreadable, 0, "the copy on the backup disk cannot be read back (", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives world;
    c.arrange(world);
    const CopyCheck check = VerifyCopy(kSource, kCopy);
    EXPECT_EQ(check.result, c.result);
    EXPECT_EQ(check.error, c.error);
    EXPECT_THAT(CopyCheckReason(check), HasSubstr(c.reason));
    EXPECT_EQ(check.aged, c.aged) << "a copy not shown to be whole is copied again next time";
  }
}

TEST_F(CopyVerifyTest, ACancelStopsBeforeTheNextBlockAndTheUncheckedCopyIsCopiedAgain) {
  const std::string data = Bytes(3 * kMiB, 'x');
  Pair(data, data);
  std::stop_source stop;
  // The same token before any stop is asked for: merely passing one changes nothing.
  EXPECT_EQ(VerifyCopy(kSource, kCopy, stop.get_token()).result, Result::kSame);
  stop.request_stop();
  // The stop was asked for before the call, so even equal files give kCancelled, and the copy is
  // aged since it was not checked to its end.
  const CopyCheck check = VerifyCopy(kSource, kCopy, stop.get_token());
  EXPECT_EQ(check.result, Result::kCancelled);
  EXPECT_TRUE(check.aged);
  EXPECT_EQ(NeedsCopyAgain(), 1);

  // Gives the copy the source's time again, which the cancelled check above took from it.
  Pair(data, data);
  std::stop_source later;
  // The stop comes from inside the call, so looking at the token once on entry would not be enough
  // to pass.
  const ReadBackHook asked([&later](const std::string&) { later.request_stop(); });
  EXPECT_EQ(VerifyCopy(kSource, kCopy, later.get_token()).result, Result::kCancelled) << "a stop asked while it runs";
}

// On a worker thread, with no platform to ask (none is installed here).
TEST(VerifyHostCopyTest, TwoHostFilesAreComparedWithoutThePlatform) {
  testing::TempDir dir;
  const std::string source = dir.path() + "/source";
  const std::string copy = dir.path() + "/copy";
  testing::WriteHostFile(source, Bytes(kMiB, 'h'));
  testing::WriteHostFile(copy, Flipped(Bytes(kMiB, 'h'), 777));
  CopyCheck check;
  std::thread worker([&] { check = VerifyHostCopy(source, copy); });
  // The join orders the worker's write to `check` before the reads below; without it they would
  // race.
  worker.join();
  EXPECT_EQ(check.result, Result::kDiffers);
  EXPECT_EQ(check.offset, 777u);
  EXPECT_TRUE(check.aged);
}

TEST_F(CopyVerifyTest, OnTmpfsTheBadCopyGetsTheEpoch) {
  ScratchMount disk;
  // The mount has to come before FileCopy: mounted later, it would cover the folder and hide a
  // copy already lying there.
  if (!disk.MountTmpfs(t.host("A:\\"), "size=16m")) GTEST_SKIP() << disk.reason();
  const std::string data = Bytes(3 * kMiB + 5, 't');
  t.file(kSource, data, kStamp);
  FileCopy(kSource, kCopy);
  EXPECT_EQ(VerifyCopy(kSource, kCopy).result, Result::kSame);
  // Set only after a first check has passed, so the same copy is seen good and then bad. The byte
  // is the last of 3145733, at 3145732, which lies in the rest after the first full block.
  const ReadBackHook lying([&](const std::string& host) { FlipByteOf(host, static_cast<off_t>(data.size() - 1)); });
  const CopyCheck check = VerifyCopy(kSource, kCopy);
  EXPECT_EQ(check.result, Result::kDiffers);
  EXPECT_EQ(check.offset, data.size() - 1);
  EXPECT_EQ(check.agedTo, 0);
  EXPECT_EQ(MTimeOf(t.host(kCopy)), 0);
  EXPECT_EQ(NeedsCopyAgain(), 1);
}

// FAT holds no time before 1980-01-01 00:00:00, which it keeps in local time.
class FatCopyVerifyTest : public CopyVerifyTest, public ::testing::WithParamInterface<testing::Zone> {
 protected:
  // A skip here leaves out the test body but not TearDown, so Unmount is also called when nothing
  // was mounted.
  void SetUp() override {
    testing::ExpectZoneLoaded(GetParam());
    if (!disk_.MountFuseFat(t.root() + "/floppy.img", t.host("A:\\"), 1440)) GTEST_SKIP() << disk_.reason();
    ASSERT_TRUE(IsOnFatMedia("A:\\"));
  }
  void TearDown() override { disk_.Unmount(); }
  // Set before the disk is mounted: its driver (fusefat) runs in the zone too.
  testing::ScopedTimeZone zone_{GetParam().tz};
  // Declared after zone_, so it goes first. The image and the mount point lie under the root of
  // the base class's drives, which are destroyed after the members here.
  ScratchMount disk_;
};

TEST_P(FatCopyVerifyTest, TheBadCopyGetsTheFirstSecondOf1980InLocalTime) {
  const std::string data = Bytes(300000, 'f');
  t.file(kSource, data, kStamp);
  FileCopy(kSource, kCopy);
  EXPECT_EQ(VerifyCopy(kSource, kCopy).result, Result::kSame);

  const ReadBackHook lying([](const std::string& host) { FlipByteOf(host, 150000); });
  const CopyCheck check = VerifyCopy(kSource, kCopy);
  EXPECT_EQ(check.result, Result::kDiffers);
  EXPECT_EQ(check.offset, 150000u);
  ASSERT_TRUE(check.aged);
  // The time is read from the disk and compared with agedTo, so agedTo has to tell what the disk
  // holds, not what was asked for. It differs by zone: one hour ahead of UTC, local midnight of
  // 1980-01-01 is 315529200, in UTC it is 315532800.
  const time_t held = static_cast<time_t>(MTimeOf(t.host(kCopy)));
  EXPECT_EQ(held, check.agedTo);
  struct tm local {};
  localtime_r(&held, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 80 and 0 become 1980 and 1. The outer brackets
  // keep the macro from splitting its arguments at the commas in the braces.
  EXPECT_EQ((std::vector<int>{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec}),
            (std::vector<int>{1980, 1, 1, 0, 0, 0}));
  EXPECT_EQ(NeedsCopyAgain(), 1) << "the next backup copies it again";
}

INSTANTIATE_TEST_SUITE_P(TimeZones, FatCopyVerifyTest, ::testing::ValuesIn(testing::kZones), testing::ZoneName);

}  // namespace
}  // namespace dovra
