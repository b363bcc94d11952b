#include "core/platform/copy_verify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/medium_time.h"
#include "core/platform/platform.h"

namespace dovra {

namespace {

// Large enough that the disk streams, small enough that a cancel is seen soon on a floppy.
constexpr size_t kBlockBytes = 2u << 20;

std::function<void(const std::string&)>& ReadBackHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// A side that could not be used: its errno and the reason.
struct SideFailure {
  int error = 0;
  std::string why;
};

SideFailure FromErrno(int err) { return {err, std::strerror(err)}; }

// The host path of a file named exactly, on a drive that is ready.
std::string HostOf(const std::string& dosPath) {
  const std::string abs = platform().Absolute(dosPath);
  platform().RequireReady(abs);
  return platform().ToHost(abs, NameFrom::kListing);
}

// Opens a regular file for reading without waiting on anything else (a FIFO put there).
UniqueFd OpenRegular(const std::string& host, SideFailure& failure) {
  UniqueFd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    failure = FromErrno(errno);
    return fd;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    failure = FromErrno(errno);
    return UniqueFd(-1);
  }
  if (!S_ISREG(st.st_mode)) {
    failure = FromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return UniqueFd(-1);
  }
  return fd;
}

// Whether a failed fsync only says the file system has nothing to flush with.
bool CannotFlush(int err) { return err == EINVAL || err == ENOSYS || err == EROFS || err == EOPNOTSUPP; }

// Drops the file's clean cached pages, so the next read asks its disk.
void DropCachedPages(int fd) {
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// Fills `buffer` from `offset` on, fewer bytes only at the end of the file. -1 with errno
// set on a read error.
ssize_t ReadBlock(int fd, char* buffer, uint64_t offset) {
  size_t done = 0;
  while (done < kBlockBytes) {
    const ssize_t n = pread(fd, buffer + done, kBlockBytes - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Compares the two open files block by block.
CopyCheck CompareOpenFiles(int src, int dst, std::stop_token stop) {
  CopyCheck check;
  // Not cleared: only the pages a read fills are touched, a small file's few.
  const std::unique_ptr<char[]> a = std::make_unique_for_overwrite<char[]>(kBlockBytes);
  const std::unique_ptr<char[]> b = std::make_unique_for_overwrite<char[]>(kBlockBytes);
  uint64_t offset = 0;
  for (;;) {
    if (stop.stop_requested()) {
      check.result = CopyCheck::Result::kCancelled;
      return check;
    }
    const ssize_t na = ReadBlock(src, a.get(), offset);
    if (na < 0) {
      const SideFailure f = FromErrno(errno);
      return CopyCheck{CopyCheck::Result::kSourceUnreadable, 0, f.error, f.why};
    }
    const ssize_t nb = ReadBlock(dst, b.get(), offset);
    if (nb < 0) {
      const SideFailure f = FromErrno(errno);
      return CopyCheck{CopyCheck::Result::kTargetUnreadable, 0, f.error, f.why};
    }
    const size_t common = static_cast<size_t>(std::min(na, nb));
    if (std::memcmp(a.get(), b.get(), common) != 0) {
      const char* diff = std::mismatch(a.get(), a.get() + common, b.get()).first;
      check.result = CopyCheck::Result::kDiffers;
      check.offset = offset + static_cast<uint64_t>(diff - a.get());
      return check;
    }
    if (na != nb) {
      check.result = CopyCheck::Result::kDiffers;
      check.offset = offset + common;
      return check;
    }
    if (static_cast<size_t>(na) < kBlockBytes) return check;
    offset += kBlockBytes;
  }
}

// Gives the copy the oldest time its disk holds, read back to check: the time it then
// carries, or nullopt where no time older than the source's (by FAT's two seconds) holds.
std::optional<int64_t> AgeCopy(const std::string& dstHost, int64_t sourceTime) {
  const std::optional<HostFileSystem> fs = HostFileSystemOf(dstHost);
  const MediumClock clock = fs ? MediumClock(*fs) : MediumClock();
  // FAT's first second, as the disk's driver reads it back or in UTC; elsewhere the epoch
  // first.
  constexpr int64_t kFatEpochUtc = 315532800;
  const std::vector<int64_t> tries = fs && fs->fat ? std::vector<int64_t>{clock.Oldest(), kFatEpochUtc}
                                                   : std::vector<int64_t>{0, clock.Oldest(), kFatEpochUtc};
  for (const int64_t when : tries) {
    const struct timespec time = {static_cast<time_t>(when), 0};
    const std::optional<int64_t> held = SetFileTimes(AT_FDCWD, dstHost, time, time, clock);
    if (held && *held + 2 <= sourceTime) return held;
  }
  return std::nullopt;
}

int64_t ModificationTime(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : 0;
}

// Marks a copy not shown whole to be copied again (CopyCheck::aged).
void Age(const std::string& dstHost, int64_t sourceTime, CopyCheck& check) {
  if (const std::optional<int64_t> aged = AgeCopy(dstHost, sourceTime)) {
    check.aged = true;
    check.agedTo = *aged;
  }
}

CopyCheck Failed(CopyCheck::Result result, const SideFailure& f) { return CopyCheck{result, 0, f.error, f.why}; }

CopyCheck ReadBack(const std::string& srcHost, const std::string& dstHost, std::stop_token stop,
                   int64_t& sourceTime) {
  SideFailure failure;
  const UniqueFd dst = OpenRegular(dstHost, failure);
  if (!dst.valid()) return Failed(CopyCheck::Result::kTargetUnreadable, failure);
  if (fsync(dst.get()) != 0 && !CannotFlush(errno)) {
    return Failed(CopyCheck::Result::kTargetUnreadable, FromErrno(errno));
  }
  const UniqueFd src = OpenRegular(srcHost, failure);
  if (!src.valid()) return Failed(CopyCheck::Result::kSourceUnreadable, failure);
  sourceTime = ModificationTime(src.get());
  DropCachedPages(dst.get());
  DropCachedPages(src.get());
  if (ReadBackHook()) ReadBackHook()(dstHost);
  return CompareOpenFiles(src.get(), dst.get(), stop);
}

}  // namespace

CopyCheck VerifyCopy(const std::string& srcDosPath, const std::string& dstDosPath, std::stop_token stop) {
  std::string dstHost;
  try {
    dstHost = HostOf(dstDosPath);
  } catch (const DosError& e) {
    return CopyCheck{CopyCheck::Result::kTargetUnreadable, 0, 0, e.what()};
  }
  std::string srcHost;
  try {
    srcHost = HostOf(srcDosPath);
  } catch (const DosError& e) {
    CopyCheck check{CopyCheck::Result::kSourceUnreadable, 0, 0, e.what()};
    Age(dstHost, INT64_MAX, check);
    return check;
  }
  return VerifyHostCopy(srcHost, dstHost, std::move(stop));
}

CopyCheck VerifyHostCopy(const std::string& srcHost, const std::string& dstHost, std::stop_token stop) {
  int64_t sourceTime = INT64_MAX;
  CopyCheck check = ReadBack(srcHost, dstHost, std::move(stop), sourceTime);
  if (check.result != CopyCheck::Result::kSame) Age(dstHost, sourceTime, check);
  return check;
}

std::string CopyCheckReason(const CopyCheck& check) {
  std::string reason;
  switch (check.result) {
    case CopyCheck::Result::kSame:
      return {};
    case CopyCheck::Result::kDiffers:
      reason = "the copy on the backup disk differs from the source";
      break;
    case CopyCheck::Result::kTargetUnreadable:
      reason = "the copy on the backup disk cannot be read back (" + check.why + ")";
      break;
    case CopyCheck::Result::kSourceUnreadable:
      reason = "the source cannot be read again to check the copy (" + check.why + ")";
      break;
    case CopyCheck::Result::kCancelled:
      reason = "the check of the copy was stopped";
      break;
  }
  if (!check.aged) reason += "; its time could not be set back, so the next back up may leave it out";
  return reason;
}

void SetReadBackHookForTests(std::function<void(const std::string& dstHostPath)> hook) {
  ReadBackHook() = std::move(hook);
}

}  // namespace dovra
