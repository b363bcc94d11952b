#include "core/platform/file_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/platform/temp_files.h"

namespace dovra {

namespace {

constexpr uint64_t kFatMaxFileSize = 0xFFFFFFFFull;
// Big enough that a small file copies without yielding, small enough that the window
// stays live while a large one copies.
constexpr size_t kChunkBytes = 8u << 20;
constexpr size_t kBufferBytes = 1u << 20;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

[[noreturn]] void Fail(int number, const std::string& text) { throw DosError(number, DosErrorText(number) + ": " + text); }

// One side of a copy: the DOS path as the user wrote it, made absolute, and its host path.
struct Place {
  std::string dos;
  std::string host;
  HostLookup::Seen seen = HostLookup::Seen::kUnknown;
  struct stat st {};     // seen kFound: the lstat of `host`
  std::string diskName;  // seen kTaken: the name the disk holds instead
};

// What a stat of the place (through a link) finds; false when nothing is there. What the
// look-up saw already is not asked again.
bool StatPlace(const Place& p, struct stat& st) {
  if (p.seen == HostLookup::Seen::kMissing) return false;
  if (p.seen == HostLookup::Seen::kFound && !S_ISLNK(p.st.st_mode)) {
    st = p.st;
    return true;
  }
  return stat(p.host.c_str(), &st) == 0;
}

// `readyDrive`: the letter of a drive found ready already in this call, not asked again.
Place Locate(const std::string& dosPath, NameFrom from, char readyDrive = '\0') {
  Place p;
  p.dos = platform().Absolute(dosPath);
  if (p.dos[0] != readyDrive) platform().RequireReady(p.dos);
  HostLookup look = platform().LookUpHost(p.dos, from);
  p.host = std::move(look.host);
  p.seen = look.seen;
  p.st = look.st;
  p.diskName = std::move(look.diskName);
  return p;
}

// The target of a copy: never an entry that a disk which folds case holds under another
// spelling (the copy of this name's case twin).
Place LocateTarget(const std::string& dosPath, char readyDrive) {
  Place target = Locate(dosPath, NameFrom::kTarget, readyDrive);
  if (target.seen == HostLookup::Seen::kTaken) {
    Fail(kErrFileExists, target.dos + TakenByTwinText(target.diskName));
  }
  return target;
}

void RequireTargetFolder(const Place& target) {
  struct stat st {};
  if (stat(HostParent(target.host).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    ThrowDosError(kErrPathNotFound, target.dos);
  }
}

// Whether a file opened without a name can be given one (linkat through /proc/self/fd).
bool CanLinkOpenFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

bool IsFolderMissing(int err) { return err == ENOENT || err == ENOTDIR; }

// The temporary copy of a file: removed again unless published. A copy that replaces no
// file is made without a name where the file system can (O_TMPFILE) and gets its name in
// one step when complete, so it is never seen half-written; otherwise it is a temporary
// beside the target (CreateTempBeside), renamed over the target when complete.
class TempFile {
 public:
  // Throws 76 when the target's folder is missing or no folder.
  TempFile(const Place& target, bool replacing) : target_(target) {
    if (!replacing && CanLinkOpenFiles()) {
      fd_ = open(HostParent(target.host).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
      if (IsFolderMissing(errno)) ThrowDosError(kErrPathNotFound, target.dos);
    }
    fd_ = CreateTempBeside(target.host, path_);
    if (fd_ < 0 && IsFolderMissing(errno)) ThrowDosError(kErrPathNotFound, target.dos);
    if (fd_ < 0) ThrowFromErrno(errno, target.dos, target.host);
  }
  ~TempFile() {
    if (published_) return;
    const int savedErrno = errno;
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
    errno = savedErrno;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }

  // Gives the complete copy the target's name and closes it: over an existing target when
  // `replace`, else never (EEXIST then). A copy made without a name never replaces: a
  // target put there meanwhile by another program gives EEXIST too. Returns 0 or the errno.
  int Publish(bool replace) {
    if (path_.empty()) return PublishUnnamed();
    Close();
    const int err = replace ? (rename(path_.c_str(), target_.host.c_str()) == 0 ? 0 : errno)
                            : RenameNoReplace(path_, target_.host);
    published_ = err == 0;
    return err;
  }

 private:
  // Linking the descriptor itself saves the look-up of /proc/self/fd; it needs a right
  // (CAP_DAC_READ_SEARCH) most users lack, so once /proc serves where it failed, /proc only.
  int PublishUnnamed() {
    static bool emptyPathLinks = true;
    if (!emptyPathLinks || linkat(fd_, "", AT_FDCWD, target_.host.c_str(), AT_EMPTY_PATH) != 0) {
      const bool triedEmptyPath = emptyPathLinks;
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.host.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
      if (triedEmptyPath) emptyPathLinks = false;
    }
    published_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) == 0) return 0;
    const int err = errno;
    unlink(target_.host.c_str());
    return err;
  }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowFromErrno(errno, target_.dos);
  }

  const Place& target_;
  std::string path_;  // empty: a file without a name
  int fd_ = -1;
  bool published_ = false;
};

bool IsWriteError(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS; }

// A failure of copy_file_range that only says "not here": the buffer copy may still work.
bool CopyRangeUnsupported(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF || err == EPERM;
}

// What a copy needs to know of the file system of the target's folder.
struct TargetFileSystem {
  bool fat = false;
  bool fuse = false;
  uint64_t blockBytes = 1;  // the unit space is taken in; 1 where it cannot be told
};

TargetFileSystem FileSystemOf(const Place& target) {
  TargetFileSystem fs;
  const std::optional<HostFileSystem> host = HostFileSystemOf(HostParent(target.host));
  if (!host) return fs;
  fs.fat = host->fat;
  fs.fuse = host->fuse;
  if (host->blockBytes > 0) fs.blockBytes = host->blockBytes;
  return fs;
}

uint64_t RoundedToBlocks(uint64_t size, uint64_t block) { return (size + block - 1) / block * block; }

// What a copy that ran out of room says: how much it needed, and that a replaced file's
// space does not count, as it is freed only after the copy.
std::string NotEnoughRoom(const Place& target, uint64_t bytesNeeded, bool replacing) {
  return target.dos + ": the " + (replacing ? "new copy" : "copy") + " needs " + std::to_string(bytesNeeded) +
         " bytes free" + (replacing ? " while the old file is still there" : "");
}

class DataCopier {
 public:
  // `roomMessage`: what a disk-full failure says about the room needed.
  // `expectedSize`: the source's size when opened, where the end is likely.
  DataCopier(int in, int out, uint64_t expectedSize, const Place& source, const Place& target, std::string roomMessage)
      : in_(in),
        out_(out),
        expectedSize_(expectedSize),
        source_(source),
        target_(target),
        roomMessage_(std::move(roomMessage)) {}

  // Copies until the end of the source, yielding between chunks. Returns the bytes copied.
  uint64_t Run() {
    while (CopyChunk()) platform().ui().Yield();
    return offset_;
  }

 private:
  // Returns false at the end of the source.
  bool CopyChunk() {
    size_t done = 0;
    while (done < kChunkBytes && !ended_) {
      if (useCopyRange_) {
        done += ByCopyRange(kChunkBytes - done);
        continue;
      }
      const size_t n = ByBuffer(kChunkBytes - done);
      if (n == 0) return false;
      done += n;
    }
    return !ended_;
  }

  // Whether a read at the copy's place finds the end, asked without a buffer to fill.
  bool AtEndOfSource() {
    char probe;
    ssize_t n;
    do {
      n = pread(in_, &probe, 1, static_cast<off_t>(offset_));
    } while (n < 0 && errno == EINTR);
    return n == 0;
  }

  // Zero bytes from copy_file_range may also mean a file system that does not say its size
  // (procfs): the buffer copy tells the end for sure.
  size_t ByCopyRange(size_t want) {
    off_t inOffset = static_cast<off_t>(offset_);
    off_t outOffset = inOffset;
    const ssize_t n = copy_file_range(in_, &inOffset, out_, &outOffset, want, 0);
    if (n < 0 && errno == EINTR) return 0;
    if (n < 0 && !CopyRangeUnsupported(errno)) FailWith(errno);
    if (n == 0 && AtEndOfSource()) {
      ended_ = true;
      return 0;
    }
    if (n <= 0) {
      useCopyRange_ = false;
      return 0;
    }
    offset_ += static_cast<uint64_t>(n);
    // At the size the source had, a probe tells the end without another round.
    if (offset_ == expectedSize_ && AtEndOfSource()) ended_ = true;
    return static_cast<size_t>(n);
  }

  size_t ByBuffer(size_t want) {
    buffer_.resize(kBufferBytes);
    const size_t count = want < buffer_.size() ? want : buffer_.size();
    ssize_t n;
    do {
      n = pread(in_, buffer_.data(), count, static_cast<off_t>(offset_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) ThrowFromErrno(errno, source_.dos);
    WriteAll(static_cast<size_t>(n));
    offset_ += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
  }

  void WriteAll(size_t count) {
    size_t written = 0;
    while (written < count) {
      const ssize_t n = pwrite(out_, buffer_.data() + written, count - written, static_cast<off_t>(offset_ + written));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FailWriting(errno);
      written += static_cast<size_t>(n);
    }
  }

  [[noreturn]] void FailWith(int err) {
    if (IsWriteError(err)) FailWriting(err);
    ThrowFromErrno(err, source_.dos);
  }

  [[noreturn]] void FailWriting(int err) {
    if (err == ENOSPC || err == EDQUOT) Fail(kErrDiskFull, roomMessage_);
    ThrowFromErrno(err, target_.dos);
  }

  int in_;
  int out_;
  uint64_t expectedSize_;
  const Place& source_;
  const Place& target_;
  std::string roomMessage_;
  uint64_t offset_ = 0;
  bool useCopyRange_ = true;
  bool ended_ = false;
  std::vector<char> buffer_;
};

// Fails unless the copy holds the source as it now is: a source cut short or deleted while
// it was read must not become the new target.
void RequireUnchangedSource(int in, const struct stat& before, uint64_t copied, const Place& source) {
  struct stat after {};
  if (fstat(in, &after) != 0) ThrowFromErrno(errno, source.dos);
  if (before.st_nlink > 0 && after.st_nlink == 0) Fail(kErrFileNotFound, source.dos + " was deleted while it was copied");
  if (static_cast<uint64_t>(after.st_size) != copied) {
    Fail(kErrPathFileAccess, source.dos + " changed while it was copied");
  }
}

void CopyTimesAndMode(const TempFile& temp, const struct stat& st, const Place& target, bool targetOnFat) {
  // FAT keeps no permissions; elsewhere the mode must come along.
  if (fchmod(temp.fd(), st.st_mode & 0777) != 0 && !targetOnFat) ThrowFromErrno(errno, target.dos);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (futimens(temp.fd(), times) != 0) ThrowFromErrno(errno, target.dos);
}

// The checks that must pass before any byte is written, `st` being the source's;
// `replacing` tells whether a target is there to be replaced.
// A missing target folder is found when the copy is made (TempFile).
void CheckCopy(const struct stat& st, const Place& source, const Place& target, bool replace, bool targetOnFat,
               bool& replacing) {
  struct stat existing {};
  replacing = StatPlace(target, existing);
  if (replacing) {
    if (SameFile(st, existing)) Fail(kErrPathFileAccess, source.dos + " cannot be copied onto itself");
    if (S_ISDIR(existing.st_mode)) Fail(kErrPathFileAccess, target.dos + " is a folder");
    // A FIFO or device there is no file to replace: it stays what it is.
    if (!S_ISREG(existing.st_mode)) Fail(kErrPathFileAccess, target.dos + " is not a file");
    if (!replace) ThrowDosError(kErrFileExists, target.dos);
    if (GetAttr(target.dos) & kAttrReadOnly) Fail(kErrPathFileAccess, target.dos + " is read-only");
  }
  if (targetOnFat && static_cast<uint64_t>(st.st_size) > kFatMaxFileSize) {
    throw DosError(kErrDiskFull, source.dos + " is too large for the FAT file system of drive " +
                                     target.dos.substr(0, 2) + " (at most 4 GiB - 1 byte)");
  }
}

// The leftovers of killed copies beside the target go before a byte is written, so their
// room counts; `tempFd` (the new copy) tells the file system without another look.
void RemoveLeftoversBeside(const Place& target, int tempFd) {
  struct stat st {};
  if (fstat(tempFd, &st) == 0) RemoveTempLeftovers(HostParent(target.host), st.st_dev);
}

void CopyFileBetween(const Place& source, const Place& target, bool replace) {
  struct stat st {};
  const UniqueFd in(OpenFileForReading(source.dos, source.host, st,
                                       source.seen == HostLookup::Seen::kFound ? &source.st : nullptr));

  const TargetFileSystem targetFs = FileSystemOf(target);
  bool replacing = false;
  CheckCopy(st, source, target, replace, targetFs.fat, replacing);
  const bool removable = platform().drives().typeOf(target.dos[0]) == kDriveRemovable;
  std::string roomMessage =
      NotEnoughRoom(target, RoundedToBlocks(static_cast<uint64_t>(st.st_size), targetFs.blockBytes), replacing);

  TempFile temp(target, replacing);
  RemoveLeftoversBeside(target, temp.fd());
  const uint64_t copied = DataCopier(in.get(), temp.fd(), static_cast<uint64_t>(st.st_size), source, target, std::move(roomMessage)).Run();
  RequireUnchangedSource(in.get(), st, copied, source);
  CopyTimesAndMode(temp, st, target, targetFs.fat);
  if (removable && fsync(temp.fd()) != 0) ThrowFromErrno(errno, target.dos);
  const int err = temp.Publish(replace);
  if (err == EEXIST) ThrowDosError(kErrFileExists, target.dos);
  if (err != 0) ThrowFromErrno(err, target.dos);
  if (targetFs.fuse) KeepModificationTime(target.host, st);
  // The copy is complete: a folder that did not reach the medium there still shows the
  // old copy, which is due again.
  if (removable) (void)SyncFolder(HostParent(target.host));
}

// Copies as CopyFileBetween does. A disk that went while the file was written fails it as
// not ready, rather than by what its bare folder answered for the half-written file.
void CopyToReadyDrive(const Place& source, const Place& target, bool replace) {
  try {
    CopyFileBetween(source, target, replace);
  } catch (const DosError&) {
    platform().RequireReady(target.dos);
    throw;
  }
}

// A new name that differs from the old only in case: through a free temporary name, as a
// file system that ignores case sees both names as one.
void RenameCaseOnly(const Place& source, const std::string& newHost) {
  std::string temp = HostParent(source.host) + "/." + HostName(newHost) + ".case-" + std::to_string(getpid());
  if (int err = RenameNoReplace(source.host, temp)) ThrowFromErrno(err, source.dos, source.host);
  if (rename(temp.c_str(), newHost.c_str()) != 0) {
    const int err = errno;
    rename(temp.c_str(), source.host.c_str());
    ThrowFromErrno(err, source.dos);
  }
}

void MoveAcrossFileSystems(const Place& source, const Place& target) {
  struct stat st {};
  if (lstat(source.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(kErrPathFileAccess, source.dos + " is a folder and cannot be moved to another file system");
  }
  CopyToReadyDrive(source, target, false);
  if (unlink(source.host.c_str()) != 0) {
    Fail(kErrPathFileAccess, source.dos + " was copied to " + target.dos + " but cannot be deleted\r(" +
                                 std::strerror(errno) + ")");
  }
}

}  // namespace

void FileCopy(const std::string& srcDosPath, const std::string& dstDosPath) {
  const Place source = Locate(srcDosPath, NameFrom::kListing);
  const Place target = LocateTarget(dstDosPath, source.dos[0]);
  CopyToReadyDrive(source, target, true);
}

void RemoveCopyLeftovers(const std::string& dosDir) {
  try {
    const std::string host = platform().ToHost(platform().Absolute(dosDir), NameFrom::kListing);
    struct stat st {};
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTempLeftovers(host, st.st_dev);
  } catch (const DosError&) {
  }
}

void MoveFile(const std::string& srcDosPath, const std::string& dstDosPath) {
  const Place source = Locate(srcDosPath, NameFrom::kListing);
  const Place target = Locate(dstDosPath, NameFrom::kTarget, source.dos[0]);
  struct stat src {};
  if (lstat(source.host.c_str(), &src) != 0) ThrowFromErrno(errno, source.dos, source.host);
  RequireTargetFolder(target);
  const bool sameFolder = HostParent(target.host) == HostParent(source.host);
  struct stat existing {};
  if (target.seen == HostLookup::Seen::kTaken || lstat(target.host.c_str(), &existing) == 0) {
    // Where the disk folds case, the source itself holds the new name in its old spelling.
    const bool caseOnly = sameFolder && target.host != source.host &&
                          (target.seen == HostLookup::Seen::kTaken ? target.diskName == HostName(source.host)
                                                                   : SameFile(src, existing));
    if (!caseOnly) ThrowDosError(kErrFileExists, target.dos);
    RenameCaseOnly(source, target.host);
    return;
  }
  const int err = RenameNoReplace(source.host, target.host);
  if (err == 0) return;
  if (err == EXDEV) return MoveAcrossFileSystems(source, target);
  if (err == EEXIST) ThrowDosError(kErrFileExists, target.dos);
  ThrowFromErrno(err, source.dos, source.host);
}

}  // namespace dovra
