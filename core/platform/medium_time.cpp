#include "core/platform/medium_time.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/platform/file_ops.h"

namespace dovra {

namespace {

// The time whose local standard time reads as the UTC clock of `reading`: what fusefat
// shows of an entry it wrote for the time `reading`.
int64_t ReadAsLocalStandard(int64_t reading) {
  const time_t utc = static_cast<time_t>(reading);
  struct tm fields {};
  gmtime_r(&utc, &fields);
  fields.tm_isdst = 0;
  return static_cast<int64_t>(mktime(&fields));
}

// The UTC clock reading that shows the local standard time of `t`: `t` and the zone's
// standard offset, asked again where the offset there differs (a zone that moved its
// standard time).
int64_t StandardClockReading(int64_t t) {
  int64_t reading = t + (t - ReadAsLocalStandard(t));
  reading += t - ReadAsLocalStandard(reading);
  return reading;
}

// A date and time of the local standard time.
int64_t LocalStandard(int year, int month, int day, int hour, int minute, int second) {
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = 0;
  return static_cast<int64_t>(mktime(&fields));
}

// The first and the last time a FAT entry holds, in local standard time.
int64_t FatFirst() { return LocalStandard(1980, 1, 1, 0, 0, 0); }
int64_t FatLast() { return LocalStandard(2107, 12, 31, 23, 59, 58); }

int64_t FloorToEven(int64_t t) { return t - (t & 1); }

std::optional<int64_t> ShownAt(int dirFd, const std::string& name) {
  struct stat st {};
  if (fstatat(dirFd, name.c_str(), &st, 0) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

bool SetAt(int dirFd, const std::string& name, const struct timespec& atime, const struct timespec& mtime) {
  const struct timespec times[2] = {atime, mtime};
  return utimensat(dirFd, name.c_str(), times, 0) == 0;
}

}  // namespace

MediumClock::MediumClock(const HostFileSystem& fs) : fuseFat_(fs.fat && fs.fuse) {}

struct timespec MediumClock::ToSet(const struct timespec& t) const {
  if (!fuseFat_) return t;
  const int64_t kept = std::clamp(static_cast<int64_t>(t.tv_sec), FatFirst(), FatLast());
  return {static_cast<time_t>(StandardClockReading(kept)), 0};
}

std::array<struct timespec, 2> MediumClock::TimesToSet(const struct stat& source) const {
  return {ToSet(source.st_atim), ToSet(source.st_mtim)};
}

int64_t MediumClock::Shown(int64_t t) const {
  if (!fuseFat_) return t;
  const int64_t kept = std::clamp(t, FatFirst(), FatLast());
  return ReadAsLocalStandard(FloorToEven(StandardClockReading(kept)));
}

int64_t MediumClock::Oldest() const {
  if (fuseFat_) return FatFirst();
  struct tm fields {};
  fields.tm_year = 80;
  fields.tm_mday = 1;
  fields.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&fields));
}

std::optional<int64_t> SetFileTimes(int dirFd, const std::string& name, const struct timespec& atime,
                                    const struct timespec& mtime, const MediumClock& clock) {
  struct timespec setA = clock.ToSet(atime);
  struct timespec setM = clock.ToSet(mtime);
  if (!SetAt(dirFd, name, setA, setM)) return std::nullopt;
  const std::optional<int64_t> shown = ShownAt(dirFd, name);
  if (!shown || !clock.turnsTimes() || *shown == clock.Shown(mtime.tv_sec)) return shown;
  // A driver in another zone is off by the difference of the zones' offsets.
  const time_t off = static_cast<time_t>(*shown - clock.Shown(mtime.tv_sec));
  setA.tv_sec -= off;
  setM.tv_sec -= off;
  if (!SetAt(dirFd, name, setA, setM)) return std::nullopt;
  return ShownAt(dirFd, name);
}

void KeepModificationTime(const std::string& target, const struct stat& source, const MediumClock& clock, int dirFd) {
  const int savedErrno = errno;
  const std::optional<int64_t> shown = ShownAt(dirFd, target);
  if (shown && *shown != clock.Shown(source.st_mtim.tv_sec)) {
    (void)SetFileTimes(dirFd, target, source.st_atim, source.st_mtim, clock);
  }
  errno = savedErrno;
}

}  // namespace dovra
