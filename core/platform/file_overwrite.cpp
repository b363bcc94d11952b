#include "core/platform/file_overwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"

namespace dovra {

namespace {

constexpr size_t kBufferBytes = 1u << 20;
// The window stays live while a large file is written.
constexpr uint64_t kYieldEveryBytes = 8u << 20;

[[noreturn]] void Fail(int number, const std::string& text) { throw DosError(number, DosErrorText(number) + ": " + text); }

struct Side {
  std::string dos;
  std::string host;
};

Side Locate(const std::string& dosPath, NameFrom from) {
  Side s;
  s.dos = platform().Absolute(dosPath);
  platform().RequireReady(s.dos);
  const HostLookup look = platform().LookUpHost(s.dos, from);
  // Never over the entry that a disk folding case keeps for another spelling.
  if (look.seen == HostLookup::Seen::kTaken) Fail(kErrFileExists, s.dos + TakenByTwinText(look.diskName));
  s.host = look.host;
  return s;
}

// Opens the target for writing after the checks that keep it untouched when they fail.
int OpenTarget(const Side& target, const struct stat& source) {
  struct stat st {};
  if (lstat(target.host.c_str(), &st) != 0) ThrowFromErrno(errno, target.dos, target.host);
  if (!S_ISREG(st.st_mode)) Fail(kErrPathFileAccess, target.dos + " is not a file");
  if (st.st_dev == source.st_dev && st.st_ino == source.st_ino) {
    Fail(kErrPathFileAccess, target.dos + " cannot be written over itself");
  }
  if (GetAttr(target.dos) & kAttrReadOnly) Fail(kErrPathFileAccess, target.dos + " is read-only");
  const int fd = open(target.host.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) ThrowFromErrno(errno, target.dos, target.host);
  return fd;
}

[[noreturn]] void FailWriting(int err, const Side& target) {
  if (err == ENOSPC || err == EDQUOT) Fail(kErrDiskFull, target.dos + " ran out of room while it was written in place");
  ThrowFromErrno(err, target.dos);
}

// Copies every byte of `in` over `out` from the start. Returns the bytes copied.
uint64_t CopyOver(int in, int out, const Side& source, const Side& target) {
  std::vector<char> buffer(kBufferBytes);
  uint64_t offset = 0;
  uint64_t sinceYield = 0;
  for (;;) {
    const ssize_t n = pread(in, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFromErrno(errno, source.dos);
    if (n == 0) return offset;
    for (ssize_t written = 0; written < n;) {
      const ssize_t w = pwrite(out, buffer.data() + written, static_cast<size_t>(n - written),
                               static_cast<off_t>(offset + static_cast<uint64_t>(written)));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) FailWriting(errno, target);
      written += w;
    }
    offset += static_cast<uint64_t>(n);
    sinceYield += static_cast<uint64_t>(n);
    if (sinceYield >= kYieldEveryBytes) {
      sinceYield = 0;
      platform().ui().Yield();
    }
  }
}

// Everything after the target was opened: the bytes, the length, the mode, the flush.
void WriteOver(int in, int out, const struct stat& st, const Side& source, const Side& target) {
  const uint64_t copied = CopyOver(in, out, source, target);
  struct stat after {};
  if (fstat(in, &after) != 0) ThrowFromErrno(errno, source.dos);
  if (static_cast<uint64_t>(after.st_size) != copied) Fail(kErrPathFileAccess, source.dos + " changed while it was copied");
  if (ftruncate(out, static_cast<off_t>(copied)) != 0) FailWriting(errno, target);
  // FAT keeps no permissions: there the mode may not take.
  if (fchmod(out, st.st_mode & 0777) != 0 && !IsOnFatMedia(target.dos)) ThrowFromErrno(errno, target.dos);
  if (platform().drives().typeOf(target.dos[0]) == kDriveRemovable && fsync(out) != 0) FailWriting(errno, target);
}

}  // namespace

void FileOverwrite(const std::string& srcDosPath, const std::string& dstDosPath) {
  const Side source = Locate(srcDosPath, NameFrom::kListing);
  const Side target = Locate(dstDosPath, NameFrom::kTarget);
  const UniqueFd in(OpenFileForReading(source.dos, source.host));
  struct stat st {};
  if (fstat(in.get(), &st) != 0) ThrowFromErrno(errno, source.dos, source.host);
  const int out = OpenTarget(target, st);
  try {
    {
      const UniqueFd closeAtEnd(out);
      WriteOver(in.get(), out, st, source, target);
    }
    // By path, once the file is closed: some FUSE drivers (fusefat) stamp the time anew
    // when a written file is flushed.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (utimensat(AT_FDCWD, target.host.c_str(), times, 0) != 0) ThrowFromErrno(errno, target.dos);
  } catch (const DosError& e) {
    throw OverwriteFailed(e.number(), e.what());
  }
}

}  // namespace dovra
