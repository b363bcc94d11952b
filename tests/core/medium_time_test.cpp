// Modification times on a FAT floppy served by fusefat, in time zones east and west of UTC,
// with summer time and with half an hour: every way Dovra writes a file (a new copy, a copy
// over an old one, an overwrite in place) gives back the time written, in listings too, at
// the switches of summer time as well; the directory entry holds the local time; a time
// FAT cannot hold is kept as its nearest end, never wrapped round.

#include "core/platform/medium_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/file_overwrite.h"
#include "core/text_helpers.h"
#include "tests/support/fat_image.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "tests/support/time_zone_cases.h"

namespace dovra {
namespace {

using testing::ExpectZoneLoaded;
using testing::FatRootStamps;
using testing::FatStamp;
using testing::kMoments;
using testing::kZones;
using testing::Moment;
using testing::ScratchMount;
using testing::TestDrives;
using testing::Zone;
using testing::ZoneName;

constexpr int64_t kFatFirstUtc = 315532800;  // 1980-01-01 00:00:00 UTC
constexpr int64_t kFatLastUtc = 4354819198;  // 2107-12-31 23:59:58 UTC

// What a file given `t` shows on FAT in a zone `offset` seconds east of UTC: the even
// second at or before it, within FAT's years as the zone's standard time counts them.
int64_t KeptOnFat(int64_t t, int64_t offset) {
  return std::clamp(t - (t & 1), kFatFirstUtc - offset, kFatLastUtc - offset);
}

// The local standard time of `t` as fusefat writes it into an entry: months from 0.
FatStamp StandardStamp(int64_t t, int64_t offset) {
  const time_t local = static_cast<time_t>(KeptOnFat(t, offset) + offset);
  struct tm f {};
  gmtime_r(&local, &f);
  return {f.tm_year + 1900, f.tm_mon, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec};
}

class MediumClockTest : public ::testing::TestWithParam<Zone> {
 protected:
  testing::ScopedTimeZone zone_{GetParam().tz};
  const MediumClock fuseFat_{HostFileSystem{.fat = true, .kernelFat = false, .fuse = true, .blockBytes = 512}};
};

TEST_P(MediumClockTest, FuseFatIsGivenTheUtcClockOfTheLocalStandardTime) {
  ExpectZoneLoaded(GetParam());
  const int64_t offset = GetParam().standardOffset;
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.name);
    const struct timespec set = fuseFat_.ToSet({static_cast<time_t>(m.time), 999999999});
    EXPECT_EQ(set.tv_sec, std::clamp(m.time, kFatFirstUtc - offset, kFatLastUtc - offset) + offset);
    EXPECT_EQ(set.tv_nsec, 0);
    EXPECT_EQ(fuseFat_.Shown(m.time), KeptOnFat(m.time, offset));
  }
  EXPECT_EQ(fuseFat_.Oldest(), kFatFirstUtc - offset);
  EXPECT_EQ(fuseFat_.ToSet({5000000000, 0}).tv_sec, kFatLastUtc) << "2128 is kept as FAT's last second";
  EXPECT_EQ(fuseFat_.Shown(5000000000), kFatLastUtc - offset);
}

TEST_P(MediumClockTest, OtherDisksAreGivenTimesAsTheyAre) {
  for (const HostFileSystem& fs : {HostFileSystem{}, HostFileSystem{.fat = true, .kernelFat = true},
                                   HostFileSystem{.fat = false, .kernelFat = false, .fuse = true}}) {
    const MediumClock clock(fs);
    EXPECT_FALSE(clock.turnsTimes());
    const struct timespec set = clock.ToSet({1721037601, 123});
    EXPECT_EQ(set.tv_sec, 1721037601);
    EXPECT_EQ(set.tv_nsec, 123);
    EXPECT_EQ(clock.Shown(0), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, MediumClockTest, ::testing::ValuesIn(kZones), ZoneName);

// A floppy image served by fusefat as drive A, mounted in the zone: its driver takes the
// zone from the program that mounts it, as it does from the user's session.
class FuseFatTimesTest : public ::testing::TestWithParam<Zone> {
 protected:
  void SetUp() override {
    ExpectZoneLoaded(GetParam());
    if (!disk_.MountFuseFat(image_, t.host("A:\\"), 1440)) GTEST_SKIP() << disk_.reason();
    ASSERT_TRUE(IsOnFatMedia("A:\\"));
  }
  void TearDown() override { disk_.Unmount(); }

  static std::string Name(char writer, size_t i) { return std::string(1, writer) + std::to_string(i) + ".TXT"; }

  TestDrives t;
  testing::ScopedTimeZone zone_{GetParam().tz};
  std::string image_ = t.root() + "/floppy.img";
  ScratchMount disk_;
};

TEST_P(FuseFatTimesTest, EveryCopyReadsBackWithItsSourcesTimeAndTheEntryHoldsTheLocalTime) {
  const int64_t offset = GetParam().standardOffset;
  for (size_t i = 0; i < std::size(kMoments); ++i) {
    t.file("C:\\SRC\\" + Name('S', i), "new " + std::to_string(i), kMoments[i].time);
    t.file("A:\\" + Name('R', i), "old copy", 1600000000);
    t.file("A:\\" + Name('O', i), "old copy, longer than the new", 1600000000);
  }
  for (size_t i = 0; i < std::size(kMoments); ++i) {
    const std::string source = "C:\\SRC\\" + Name('S', i);
    FileCopy(source, "A:\\" + Name('N', i));
    FileCopy(source, "A:\\" + Name('R', i));
    FileOverwrite(source, "A:\\" + Name('O', i));
  }
  const std::vector<DirEntry> listed = ListMatching("A:\\*.*");
  const std::map<std::string, FatStamp> stamps = FatRootStamps(image_);
  for (size_t i = 0; i < std::size(kMoments); ++i) {
    SCOPED_TRACE(kMoments[i].name);
    const std::string source = "C:\\SRC\\" + Name('S', i);
    const int64_t kept = KeptOnFat(kMoments[i].time, offset);
    for (const char writer : {'N', 'R', 'O'}) {
      SCOPED_TRACE(std::string("written by ") + (writer == 'N' ? "a new copy" : writer == 'R' ? "a copy over an old one" : "an overwrite"));
      const std::string copy = "A:\\" + Name(writer, i);
      EXPECT_EQ(FileMTime(copy), kept);
      ASSERT_TRUE(FindFile(copy, NameFrom::kListing).has_value());
      EXPECT_EQ(FindFile(copy, NameFrom::kListing)->mtime, kept);
      const auto entry = std::find_if(listed.begin(), listed.end(), [&](const DirEntry& e) { return e.name == Name(writer, i); });
      ASSERT_NE(entry, listed.end());
      EXPECT_EQ(entry->mtime, kept);
      int16_t exists = 0;
      EXPECT_EQ(NeedsCopy(source, copy, exists), 0) << "the copy is as new as its source";
      ASSERT_TRUE(stamps.contains(Name(writer, i)));
      EXPECT_EQ(stamps.at(Name(writer, i)), StandardStamp(kMoments[i].time, offset));
    }
  }
}

// A copy of a file older than 1980 shows 1980, not 2107: a later change of the source is
// still newer than the copy and is backed up.
TEST_P(FuseFatTimesTest, ACopyOfATimeBefore1980IsOlderThanTheSourcesNextChange) {
  t.file("C:\\SRC\\OLD.TXT", "from a tape", 0);
  FileCopy("C:\\SRC\\OLD.TXT", "A:\\OLD.TXT");
  int16_t exists = 0;
  EXPECT_EQ(NeedsCopy("C:\\SRC\\OLD.TXT", "A:\\OLD.TXT", exists), 0);
  t.file("C:\\SRC\\OLD.TXT", "changed today", 1721037600);
  EXPECT_EQ(NeedsCopy("C:\\SRC\\OLD.TXT", "A:\\OLD.TXT", exists), 1);
}

// fusefat takes its zone from whoever mounted the floppy, which need not be the user's.
TEST(FuseFatInAnotherZone, ACopyStillReadsBackWithItsSourcesTime) {
  TestDrives t;
  const std::string image = t.root() + "/floppy.img";
  const testing::ScopedTimeZone mountedIn("EST5EDT");
  ScratchMount disk;
  if (!disk.MountFuseFat(image, t.host("A:\\"), 1440)) GTEST_SKIP() << disk.reason();
  const testing::ScopedTimeZone user("Asia/Kolkata");
  const Moment summer = kMoments[1];
  t.file("C:\\SRC\\S.TXT", "new", summer.time);
  t.file("A:\\OVER.TXT", "old copy, longer than the new", 1600000000);
  FileCopy("C:\\SRC\\S.TXT", "A:\\NEW.TXT");
  FileOverwrite("C:\\SRC\\S.TXT", "A:\\OVER.TXT");
  for (const char* copy : {"A:\\NEW.TXT", "A:\\OVER.TXT"}) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(FileMTime(copy), summer.time);
    int16_t exists = 0;
    EXPECT_EQ(NeedsCopy("C:\\SRC\\S.TXT", copy, exists), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, FuseFatTimesTest, ::testing::ValuesIn(kZones), ZoneName);

}  // namespace
}  // namespace dovra
