#pragma once
// Modification times as a disk keeps them, so that a time given to a file reads back as
// that time: the backup compares times, and a copy whose time comes back changed is copied
// again at every backup (or, changed the other way, never again).
//
// Most file systems keep what they are given. fusefat, the FUSE driver for FAT, writes the
// UTC clock reading of a time into the FAT entry, which FAT keeps in local time, and reads
// an entry back as the local standard time of its zone (summer time left out): a time
// given as it is reads back off by the zone's offset, an hour early in Berlin, five hours
// late in New York. So fusefat is given the UTC clock reading of the time's local standard
// time: the entry then holds the local time as a FAT reader with a fixed offset (the
// kernel's vfat) takes it, and fusefat reads it back as the time given, to Dovra and to
// every other program on that disk. Standard time has no hour that is missing or comes
// twice, so every time reads back as itself, at the switches of summer time too; in summer
// the entry is an hour behind the wall clock, as with any fixed offset. FAT keeps even
// seconds from 1980-01-01 to 2107-12-31; a time outside is kept as the nearest end, never
// wrapped round (fusefat would make 1979 into 2107). fusefat also numbers the months of an
// entry from 0, which no time given can mend; it reads them back alike.
//
// Reading needs no turning: what fusefat shows of an entry given its time here is that
// time. Threads: everything here may run on any thread (mktime keeps its own lock).

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace dovra {

struct HostFileSystem;

class MediumClock {
 public:
  // The clock of a disk that keeps times as given.
  MediumClock() = default;
  // The clock of the file system `fs` describes: fusefat's where it is a FUSE FAT one.
  explicit MediumClock(const HostFileSystem& fs);

  // Whether times are turned for the disk (fusefat).
  bool turnsTimes() const { return fuseFat_; }
  // The time to hand utimensat or futimens for the file to show Shown(t): `t` itself where
  // times are kept as given, whole seconds on fusefat.
  struct timespec ToSet(const struct timespec& t) const;
  // The access and modification times of `source`, so turned, in the order utimensat and
  // futimens take them.
  std::array<struct timespec, 2> TimesToSet(const struct stat& source) const;
  // The modification time (seconds since the epoch) a file shows once given `t`: `t`
  // where times are kept as given; on fusefat the even second at or before `t`, within
  // FAT's years.
  int64_t Shown(int64_t t) const;
  // The first second of 1980 in local time, the oldest a FAT disk keeps, as this disk
  // reads it back: on fusefat in the zone's standard time.
  int64_t Oldest() const;

 private:
  bool fuseFat_ = false;
};

// Gives the file `name` in the folder `dirFd` (AT_FDCWD: `name` is a path; links are
// followed) the access time `atime` and the modification time `mtime` as `clock` says, and
// reads back the modification time it then shows. Where the clock turns times, a file that
// shows another time than clock.Shown(mtime) is set once more, turned by what it was off (a
// driver started in another zone than the program's). Returns the modification time
// shown; nullopt, errno set, when the time cannot be set or read back.
std::optional<int64_t> SetFileTimes(int dirFd, const std::string& name, const struct timespec& atime,
                                    const struct timespec& mtime, const MediumClock& clock);

// For a file just given its name (some FUSE drivers, fusefat, stamp the time anew when a
// file is renamed): gives `target` (relative to the folder `dirFd`; AT_FDCWD: a host path)
// the times of `source` once more where it no longer shows the modification time `clock`
// keeps of it. Keeps errno; reports nothing.
void KeepModificationTime(const std::string& target, const struct stat& source, const MediumClock& clock,
                          int dirFd = AT_FDCWD);

}  // namespace dovra
