#pragma once
// Time zones east and west of UTC, with summer time and with half an hour, and moments at
// the switches of summer time, for the tests of times on disks that keep local time (FAT).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

namespace dovra::testing {

struct Zone {
  const char* tz;          // a TZ value
  int64_t standardOffset;  // seconds east of UTC in winter
};

inline void PrintTo(const Zone& zone, std::ostream* os) { *os << zone.tz; }

inline constexpr Zone kZones[] = {
    {"UTC0", 0},
    {"CET-1", 3600},
    {"EST5EDT", -18000},
    {"Asia/Kolkata", 19800},
    {"CET-1CEST,M3.5.0,M10.5.0/3", 3600},
    {"Europe/Berlin", 3600},
};

// The test name of a zone: its TZ value, letters and digits only.
inline std::string ZoneName(const ::testing::TestParamInfo<Zone>& info) {
  std::string name = info.param.tz;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Fails where the zone's data is missing (glibc then takes UTC, and a test in that zone
// would check nothing). Call with the zone set.
inline void ExpectZoneLoaded(const Zone& zone) {
  const time_t winter = 1705312800;
  struct tm local {};
  localtime_r(&winter, &local);
  ASSERT_EQ(local.tm_gmtoff, zone.standardOffset) << zone.tz << " is not known here (tzdata)";
}

struct Moment {
  const char* name;
  int64_t time;  // seconds since the epoch
};

// Each is an edge of summer time somewhere; elsewhere it is a time like any other.
inline constexpr Moment kMoments[] = {
    {"winter", 1705312800},  // 2024-01-15 10:00:00 UTC
    {"summer", 1721037600},  // 2024-07-15 10:00:00 UTC
    {"odd second", 1721037601},
    {"Europe's autumn 02:30 the first time", 1729989000},
    {"Europe's autumn 02:30 the second time", 1729992600},
    {"Europe's last second before the spring gap", 1711846798},
    {"Europe's first second after the spring gap", 1711846800},
    {"America's autumn 01:30 the first time", 1730611800},
    {"America's autumn 01:30 the second time", 1730615400},
    {"America's last second before the spring gap", 1710053998},
    {"America's first second after the spring gap", 1710054000},
    {"the epoch, before FAT's first year", 0},
};

}  // namespace dovra::testing
