#include "core/platform/file_overwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/medium_time.h"
#include "core/platform/platform.h"
#include "core/platform/temp_files.h"

namespace dovra {

namespace {

constexpr size_t kBufferBytes = 1u << 20;
// The window stays live while a large file is written.
constexpr uint64_t kYieldEveryBytes = 8u << 20;
// A free temporary name is found at the first try but for a one in 56 billion chance.
constexpr int kNameTries = 8;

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
  if (look.seen == HostLookup::Seen::kTaken) Fail(kErrFileExists, s.dos + TakenText(look.holder, look.diskName));
  s.host = look.host;
  return s;
}

// Opens the target for writing after the checks that keep it untouched when they fail;
// `st` describes the file opened.
int OpenTarget(const Side& target, const struct stat& source, struct stat& st) {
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

// What the writing needs to know of the target's disk.
struct TargetDisk {
  bool fat = false;
  bool fuse = false;
  bool removable = false;
  MediumClock clock;
};

// Everything after the target was opened: the bytes, the length, the mode, the flush and
// the close, each of which must succeed.
void WriteOver(int in, UniqueFd& out, const struct stat& st, const Side& source, const Side& target,
               const TargetDisk& disk) {
  const uint64_t copied = CopyOver(in, out.get(), source, target);
  struct stat after {};
  if (fstat(in, &after) != 0) ThrowFromErrno(errno, source.dos);
  if (static_cast<uint64_t>(after.st_size) != copied) Fail(kErrPathFileAccess, source.dos + " changed while it was copied");
  // Only a tail there is cut: fusefat refuses to set the length a file has already.
  struct stat written {};
  if (fstat(out.get(), &written) != 0) FailWriting(errno, target);
  if (static_cast<uint64_t>(written.st_size) > copied && ftruncate(out.get(), static_cast<off_t>(copied)) != 0) {
    FailWriting(errno, target);
  }
  // FAT keeps no permissions: there the mode may not take.
  if (fchmod(out.get(), st.st_mode & 0777) != 0 && !disk.fat) ThrowFromErrno(errno, target.dos);
  if (disk.removable && fsync(out.get()) != 0) FailWriting(errno, target);
  // A network share may tell of the last writes only here.
  if (close(out.release()) != 0) FailWriting(errno, target);
}

// The target while its bytes are written: under a temporary name, so that a kill, a power
// cut or a pulled stick in the middle leaves the target's name free. The file is then due
// again at the next backup, and the damaged copy is a leftover that the next copy into the
// folder removes. An old time on the target would not do: every write stamps the file with
// the time of the write.
class WrittenAside {
 public:
  // Renames the target aside, on a removable drive flushed to the medium before a byte is
  // written, and opens it for writing. `held`, the target opened and held against the
  // clean-up of leftovers, stays open until the copy has its name back. Throws DosError
  // with the target as it was, or OverwriteFailed where it could not be named back.
  WrittenAside(const Side& target, const TargetDisk& disk, UniqueFd held, const struct stat& old)
      : target_(target), disk_(disk), held_(std::move(held)) {
    int err = EEXIST;
    for (int tries = 0; err == EEXIST && tries < kNameTries; ++tries) {
      path_ = FreeTempNameBeside(target.host);
      err = RenameNoReplace(target.host, path_);
    }
    if (err != 0) {
      path_.clear();
      ThrowFromErrno(err, target.dos);
    }
    if (disk.removable && (err = SyncFolder(HostParent(target.host))) != 0) Undo(err);
    // Opened anew under its new name: a FUSE driver (fusefat) writes no more through a
    // descriptor whose file was renamed.
    out_ = UniqueFd(open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!out_.valid() || fstat(out_.get(), &st) != 0) Undo(errno);
    if (st.st_dev != old.st_dev || st.st_ino != old.st_ino) Undo(ENOENT);
  }
  ~WrittenAside() { Discard(); }
  WrittenAside(const WrittenAside&) = delete;
  WrittenAside& operator=(const WrittenAside&) = delete;

  // The copy, open for writing.
  UniqueFd& out() { return out_; }

  // Gives the complete and closed copy the source's time and the target's name back.
  // Throws DosError.
  void Finish(const struct stat& source) {
    // By path, once the file is closed: some FUSE drivers (fusefat) stamp the time anew
    // when a written file is flushed.
    if (utimensat(AT_FDCWD, path_.c_str(), disk_.clock.TimesToSet(source).data(), 0) != 0) ThrowFromErrno(errno, target_.dos);
    const int err = RenameNoReplace(path_, target_.host);
    if (err == EEXIST) ThrowDosError(kErrFileExists, target_.dos);
    if (err != 0) ThrowFromErrno(err, target_.dos);
    path_.clear();
    close(held_.release());
    if (disk_.fuse) KeepModificationTime(target_.host, source, disk_.clock);
    // The copy is complete: a folder that did not reach the medium there still shows the
    // target missing, which is due again.
    if (disk_.removable) (void)SyncFolder(HostParent(target_.host));
  }

  // Removes the damaged copy; where that fails, it is a leftover for the next copy.
  void Discard() {
    if (path_.empty()) return;
    const int savedErrno = errno;
    if (out_.valid()) close(out_.release());
    unlink(path_.c_str());
    path_.clear();
    errno = savedErrno;
  }

 private:
  // Before a byte is written: the target's name back, the target as it was, and DosError
  // for `err`; OverwriteFailed where even the name cannot be given back.
  [[noreturn]] void Undo(int err) {
    if (out_.valid()) close(out_.release());
    if (RenameNoReplace(path_, target_.host) == 0) {
      path_.clear();
      ThrowFromErrno(err, target_.dos);
    }
    Discard();
    try {
      ThrowFromErrno(err, target_.dos);
    } catch (const DosError& e) {
      throw OverwriteFailed(e.number(), e.what());
    }
  }

  const Side& target_;
  TargetDisk disk_;
  UniqueFd held_;
  UniqueFd out_{-1};
  std::string path_;  // empty once named back or removed
};

TargetDisk DiskOf(const Side& target) {
  TargetDisk disk;
  if (const std::optional<HostFileSystem> fs = HostFileSystemOf(HostParent(target.host))) {
    disk.fat = fs->fat;
    disk.fuse = fs->fuse;
    disk.clock = MediumClock(*fs);
  }
  disk.removable = platform().drives().typeOf(target.dos[0]) == kDriveRemovable;
  return disk;
}

}  // namespace

void FileOverwrite(const std::string& srcDosPath, const std::string& dstDosPath) {
  const Side source = Locate(srcDosPath, NameFrom::kListing);
  const Side target = Locate(dstDosPath, NameFrom::kTarget);
  const UniqueFd in(OpenFileForReading(source.dos, source.host));
  struct stat st {};
  if (fstat(in.get(), &st) != 0) ThrowFromErrno(errno, source.dos, source.host);
  struct stat old {};
  UniqueFd held(OpenTarget(target, st, old));
  RemoveTempLeftovers(HostParent(target.host), old.st_dev);
  HoldAgainstCleanUp(held.get());
  const TargetDisk disk = DiskOf(target);
  WrittenAside aside(target, disk, std::move(held), old);
  try {
    WriteOver(in.get(), aside.out(), st, source, target, disk);
    aside.Finish(st);
  } catch (const DosError& e) {
    aside.Discard();
    throw OverwriteFailed(e.number(), e.what());
  }
}

}  // namespace dovra
