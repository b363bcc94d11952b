#include "core/platform/target_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "core/platform/case_fold.h"
#include "core/platform/case_twins.h"
#include "core/platform/dos_error.h"
#include "core/platform/temp_files.h"

namespace dovra {

namespace {

constexpr uint64_t kFatMaxFileSize = 0xFFFFFFFFull;
// Big enough that a small file copies in one go, small enough that a stop or the window is
// answered soon while a large one copies.
constexpr size_t kChunkBytes = 8u << 20;
constexpr size_t kBufferBytes = 1u << 20;
constexpr size_t kSmallestBufferBytes = 4096;
constexpr mode_t kPermissionBits = 0777;

[[noreturn]] void Fail(int number, const std::string& text) { throw DosError(number, DosErrorText(number) + ": " + text); }

// Thrown between chunks once a stop was asked; CopyInto turns it into kStopped.
struct Stopped {};

bool IsFolderMissing(int err) { return err == ENOENT || err == ENOTDIR; }

// Whether a file opened without a name can be given one (linkat through /proc/self/fd).
bool CanLinkOpenFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The process's umask (read once: Dovra never changes it); nullopt when it cannot be told.
std::optional<mode_t> ProcessUmask() {
  static const std::optional<mode_t> mask = []() -> std::optional<mode_t> {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return std::nullopt;
  }();
  return mask;
}

bool HasDefaultAcl(const std::string& hostDir) {
  return getxattr(hostDir.c_str(), "system.posix_acl_default", nullptr, 0) > 0;
}

// The folder `host` (DOS `dos`) held open; throws 76 naming `missingNamed` when it is
// missing or no folder.
UniqueFd OpenFolder(const std::string& dos, const std::string& host, const std::string& missingNamed) {
  UniqueFd fd(open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() && IsFolderMissing(errno)) ThrowDosError(kErrPathNotFound, missingNamed);
  if (!fd.valid()) ThrowFromErrno(errno, dos, host);
  return fd;
}

// Opens the source for reading and returns its descriptor; `st` describes the file opened.
// A folder, FIFO or device is refused (75) without waiting on it: never opened where
// `source.mode` tells, never read where the open shows it.
int OpenSource(const SourceFile& source, struct stat& st) {
  const std::string path = source.folderFd == AT_FDCWD ? source.host : HostName(source.host);
  mode_t mode = source.mode;
  if (mode == 0) {
    if (fstatat(source.folderFd, path.c_str(), &st, 0) != 0) ThrowFromErrno(errno, source.dos, source.host);
    mode = st.st_mode;
  }
  auto requireFile = [&](mode_t m) {
    if (S_ISREG(m)) return;
    Fail(kErrPathFileAccess, source.dos + (S_ISDIR(m) ? " is a folder" : " is not a file"));
  };
  requireFile(mode);
  // Without O_NONBLOCK a FIFO put there since the look would block the open for good. A
  // regular file reads alike with it; should a file system answer EAGAIN, it is cleared.
  UniqueFd fd(openat(source.folderFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) ThrowFromErrno(errno, source.dos, source.host);
  if (fstat(fd.get(), &st) != 0) ThrowFromErrno(errno, source.dos, source.host);
  requireFile(st.st_mode);
  return fd.release();
}

// The copy of a file until it is complete: removed again unless published. A copy that
// replaces no file is made without a name where the file system can (O_TMPFILE) and gets
// its name in one step when complete, so it is never seen half-written; otherwise it is a
// temporary beside the target (CreateTempIn), renamed over the target when complete. Both
// are made in the open folder `dirFd`, never by its path.
class TempFile {
 public:
  // `mode`: the permissions an unnamed file is made with. `unnamedFiles` is cleared where
  // the file system turns out to make none. Throws 76 when the folder is gone.
  TempFile(int dirFd, const std::string& targetDos, const std::string& name, mode_t mode, bool replacing,
           bool& unnamedFiles)
      : dirFd_(dirFd), targetDos_(targetDos), name_(name) {
    if (!replacing && unnamedFiles && CanLinkOpenFiles()) {
      fd_ = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        madeWithMode_ = true;
        return;
      }
      if (IsFolderMissing(errno)) ThrowDosError(kErrPathNotFound, targetDos);
      if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unnamedFiles = false;
    }
    fd_ = CreateTempIn(dirFd, name, tempName_);
    if (fd_ < 0 && IsFolderMissing(errno)) ThrowDosError(kErrPathNotFound, targetDos);
    if (fd_ < 0) ThrowFromErrno(errno, targetDos);
  }
  ~TempFile() {
    if (published_) return;
    const int savedErrno = errno;
    if (fd_ >= 0) close(fd_);
    if (!tempName_.empty()) unlinkat(dirFd_, tempName_.c_str(), 0);
    errno = savedErrno;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  // Whether the file has the mode it was made with (an unnamed one); a temporary is 0600.
  bool madeWithMode() const { return madeWithMode_; }

  // Gives the complete copy the target's name and closes it: over an existing target when
  // `replace`, else never (EEXIST then). A copy made without a name never replaces: a
  // target put there meanwhile by another program gives EEXIST too. Returns 0 or the errno.
  int Publish(bool replace) {
    if (tempName_.empty()) return PublishUnnamed();
    Close();
    const int err = replace ? (renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) == 0 ? 0 : errno)
                            : RenameNoReplaceAt(dirFd_, tempName_, dirFd_, name_);
    published_ = err == 0;
    return err;
  }

 private:
  // Linking the descriptor itself saves the look-up of /proc/self/fd; it needs a right
  // (CAP_DAC_READ_SEARCH) most users lack, so once /proc serves where it failed, /proc only.
  int PublishUnnamed() {
    static std::atomic<bool> emptyPathLinks = true;
    const bool tryEmptyPath = emptyPathLinks.load(std::memory_order_relaxed);
    if (!tryEmptyPath || linkat(fd_, "", dirFd_, name_.c_str(), AT_EMPTY_PATH) != 0) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (linkat(AT_FDCWD, self.c_str(), dirFd_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) return errno;
      if (tryEmptyPath) emptyPathLinks.store(false, std::memory_order_relaxed);
    }
    published_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) == 0) return 0;
    const int err = errno;
    unlinkat(dirFd_, name_.c_str(), 0);
    return err;
  }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowFromErrno(errno, targetDos_);
  }

  int dirFd_;
  const std::string& targetDos_;
  const std::string& name_;
  std::string tempName_;  // empty: a file without a name
  int fd_ = -1;
  bool madeWithMode_ = false;
  bool published_ = false;
};

bool IsWriteError(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS; }

// A failure of copy_file_range that only says "not here": the buffer copy may still work.
bool CopyRangeUnsupported(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF || err == EPERM;
}

uint64_t RoundedToBlocks(uint64_t size, uint64_t block) { return (size + block - 1) / block * block; }

// What a copy that ran out of room says: how much it needed, and that a replaced file's
// space does not count, as it is freed only after the copy.
std::string NotEnoughRoom(const std::string& targetDos, uint64_t bytesNeeded, bool replacing) {
  return targetDos + ": the " + (replacing ? "new copy" : "copy") + " needs " + std::to_string(bytesNeeded) +
         " bytes free" + (replacing ? " while the old file is still there" : "");
}

class DataCopier {
 public:
  // `opened`: the source's stat when opened. `roomMessage`: what a disk-full failure says
  // about the room needed.
  DataCopier(int in, int out, const struct stat& opened, const std::string& sourceDos, const std::string& targetDos,
             std::string roomMessage, const CopyControl& control)
      : in_(in),
        out_(out),
        expectedSize_(static_cast<uint64_t>(opened.st_size)),
        sourceDos_(sourceDos),
        targetDos_(targetDos),
        roomMessage_(std::move(roomMessage)),
        control_(control) {}

  // Copies until the end of the source, between chunks calling control.betweenChunks and
  // throwing Stopped once a stop is asked. Returns the source's stat at the end.
  struct stat Run() {
    for (;;) {
      while (CopyChunk()) {
        if (control_.betweenChunks) control_.betweenChunks();
        if (control_.stop.stop_requested()) throw Stopped{};
      }
      struct stat after {};
      if (fstat(in_, &after) != 0) ThrowFromErrno(errno, sourceDos_);
      // The size it was opened with is where the copy stopped without another read: a
      // source that grew since has the rest copied too.
      const bool grew = !endRead_ && after.st_nlink > 0 && static_cast<uint64_t>(after.st_size) > offset_;
      if (!grew) return after;
      expectedSize_ = static_cast<uint64_t>(after.st_size);
      ended_ = false;
    }
  }

  uint64_t copied() const { return offset_; }

 private:
  // Returns false at the end of the source.
  bool CopyChunk() {
    size_t done = 0;
    while (done < kChunkBytes && !ended_) {
      done += useCopyRange_ ? ByCopyRange(kChunkBytes - done) : ByBuffer(kChunkBytes - done);
      if (expectedSize_ > 0 && offset_ == expectedSize_) ended_ = true;
    }
    return !ended_;
  }

  // Whether a read at the copy's place finds the end, asked without a buffer to fill.
  bool AtEndOfSource() {
    char probe;
    ssize_t n;
    do {
      n = pread(in_, &probe, 1, static_cast<off_t>(offset_));
    } while (n < 0 && (errno == EINTR || (errno == EAGAIN && ClearNonBlocking())));
    return n == 0;
  }

  bool ClearNonBlocking() {
    if (fcntl(in_, F_SETFL, 0) != 0) ThrowFromErrno(errno, sourceDos_);
    return true;
  }

  void EndAtRead() {
    ended_ = true;
    endRead_ = true;
  }

  // Zero bytes from copy_file_range may also mean a file system that does not say its size
  // (procfs, a size of 0): the buffer copy tells the end for sure.
  size_t ByCopyRange(size_t want) {
    if (offset_ >= expectedSize_) {
      if (AtEndOfSource()) {
        EndAtRead();
      } else {
        useCopyRange_ = false;
      }
      return 0;
    }
    off_t inOffset = static_cast<off_t>(offset_);
    off_t outOffset = inOffset;
    const ssize_t n = copy_file_range(in_, &inOffset, out_, &outOffset, want, 0);
    if (n < 0 && (errno == EINTR || (errno == EAGAIN && ClearNonBlocking()))) return 0;
    if (n < 0 && !CopyRangeUnsupported(errno)) FailWith(errno);
    if (n == 0 && AtEndOfSource()) {
      EndAtRead();
      return 0;
    }
    if (n <= 0) {
      useCopyRange_ = false;
      return 0;
    }
    offset_ += static_cast<uint64_t>(n);
    return static_cast<size_t>(n);
  }

  size_t ByBuffer(size_t want) {
    // As large as the file, within bounds: a small file costs no megabyte to clear.
    if (buffer_.empty()) buffer_.resize(std::clamp<uint64_t>(expectedSize_ + 1, kSmallestBufferBytes, kBufferBytes));
    const size_t count = want < buffer_.size() ? want : buffer_.size();
    ssize_t n;
    do {
      n = pread(in_, buffer_.data(), count, static_cast<off_t>(offset_));
    } while (n < 0 && (errno == EINTR || (errno == EAGAIN && ClearNonBlocking())));
    if (n < 0) ThrowFromErrno(errno, sourceDos_);
    if (n == 0) EndAtRead();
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
    ThrowFromErrno(err, sourceDos_);
  }

  [[noreturn]] void FailWriting(int err) {
    if (err == ENOSPC || err == EDQUOT) Fail(kErrDiskFull, roomMessage_);
    ThrowFromErrno(err, targetDos_);
  }

  int in_;
  int out_;
  uint64_t expectedSize_;
  const std::string& sourceDos_;
  const std::string& targetDos_;
  std::string roomMessage_;
  const CopyControl& control_;
  uint64_t offset_ = 0;
  bool useCopyRange_ = true;
  bool ended_ = false;
  bool endRead_ = false;  // the end was found by a read, not by the size
  std::vector<char> buffer_;
};

// Fails unless the copy holds the source as it now is (`after`): a source cut short or
// deleted while it was read must not become the new target.
void RequireUnchangedSource(const struct stat& opened, const struct stat& after, uint64_t copied,
                            const std::string& sourceDos) {
  if (opened.st_nlink > 0 && after.st_nlink == 0) {
    Fail(kErrFileNotFound, sourceDos + " was deleted while it was copied");
  }
  if (static_cast<uint64_t>(after.st_size) != copied) {
    Fail(kErrPathFileAccess, sourceDos + " changed while it was copied");
  }
}

}  // namespace

void FailUndeletedSource(const std::string& sourceDos, const std::string& targetDos, int err) {
  Fail(kErrPathFileAccess,
       sourceDos + " was copied to " + targetDos + " but cannot be deleted\r(" + std::strerror(err) + ")");
}

SourceFolder::SourceFolder(const std::string& dosDir) : dos_(platform().Absolute(dosDir)) {
  platform().RequireReady(dos_);
  host_ = platform().ToHost(dos_, NameFrom::kListing);
  fd_ = OpenFolder(dos_, host_, dos_);
}

SourceFile SourceFolder::File(const DirEntry& entry) const {
  const bool root = dos_.size() == 3;
  return {dos_ + (root ? "" : "\\") + entry.name, (host_ == "/" ? "" : host_) + "/" + entry.name, entry.mode,
          fd_.get()};
}

TargetFolder::TargetFolder(const std::string& dosDir, const std::string& forName)
    : dos_(platform().Absolute(dosDir)), host_(platform().ToHost(dos_, NameFrom::kListing)) {
  // Asked once the folder is open: a disk that went before is not ready then, one that
  // goes after is found by RequireStillThere; either way the bare folder is never held.
  try {
    fd_ = OpenFolder(dos_, host_, forName.empty() ? dos_ : DosPathOf(forName));
  } catch (const DosError&) {
    platform().RequireReady(dos_);
    throw;
  }
  platform().RequireReady(dos_);
  drive_ = *platform().drives().find(dos_[0]);
  struct stat st {};
  if (fstat(fd_.get(), &st) != 0) ThrowFromErrno(errno, dos_, host_);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  if (const std::optional<HostFileSystem> fs = HostFileSystemOf(fd_.get())) {
    disk_.fat = fs->fat;
    disk_.kernelFat = fs->kernelFat;
    disk_.fuse = fs->fuse;
    if (fs->blockBytes > 0) disk_.blockBytes = fs->blockBytes;
    disk_.clock = MediumClock(*fs);
  }
  disk_.removable = drive_.type == kDriveRemovable;
}

TargetFolder::~TargetFolder() = default;

std::string TargetFolder::DosPathOf(const std::string& name) const {
  return dos_ + (dos_.size() == 3 ? "" : "\\") + name;
}

bool TargetFolder::KeepsModeAsMade(mode_t mode) {
  const std::optional<mode_t> umask = ProcessUmask();
  if (!umask || (mode & *umask) != 0) return false;
  if (++unnamedCopies_ == 2) noDefaultAcl_ = !HasDefaultAcl(host_);
  return noDefaultAcl_;
}

CaseTwins& TargetFolder::twins() {
  if (!twins_) twins_ = std::make_unique<CaseTwins>();
  return *twins_;
}

TargetLook TargetFolder::Look(const std::string& name) {
  TargetLook look;
  look.name = name;
  if (fstatat(fd_.get(), name.c_str(), &look.st, AT_SYMLINK_NOFOLLOW) != 0) {
    look.seen = errno == ENOENT ? HostLookup::Seen::kMissing : HostLookup::Seen::kUnknown;
    return look;
  }
  look.seen = HostLookup::Seen::kFound;
  if (IsVolumeLabelEntry(fd_.get(), name, look.st)) {
    look.seen = HostLookup::Seen::kTaken;
    look.holder = HostLookup::Holder::kVolumeLabel;
    return look;
  }
  // Another spelling reaching an entry too is rare where the disk tells cases apart (twins
  // side by side): only then are the folder's names asked which one is there, by its path,
  // so the path must still lead to this folder.
  const std::string other = OtherCaseSpelling(name);
  struct stat st {};
  if (other == name || fstatat(fd_.get(), other.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return look;
  RequireStillThere(DosPathOf(name));
  if (std::optional<std::string> held = twins().SpellingHeldInstead(host_, name)) {
    look.seen = HostLookup::Seen::kTaken;
    look.diskName = std::move(*held);
  }
  return look;
}

void TargetFolder::RequireStillThere(const std::string& targetDos) {
  if (goneNumber_ != 0) ThrowGone(targetDos);
  struct statx st {};
  const bool found = statx(AT_FDCWD, host_.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &st) == 0;
  const dev_t device = makedev(st.stx_dev_major, st.stx_dev_minor);
  if (found && device == device_ && st.stx_ino == inode_) return;
  const bool diskWent = (found && device != device_) || !IsDriveReady(drive_);
  goneNumber_ = diskWent ? kErrDiskNotReady : kErrPathNotFound;
  ThrowGone(targetDos);
}

void TargetFolder::ThrowGone(const std::string& targetDos) const {
  if (goneNumber_ == kErrDiskNotReady) {
    throw DosError(kErrDiskNotReady, "Disk not ready: drive " + dos_.substr(0, 2));
  }
  ThrowDosError(kErrPathNotFound, targetDos);
}

CopyOutcome TargetFolder::CopyInto(const SourceFile& source, const TargetLook& target, bool replace,
                                   const CopyControl& control) {
  const std::string targetDos = DosPathOf(target.name);
  RequireLastName(target.name, targetDos);
  if (goneNumber_ != 0) ThrowGone(targetDos);
  if (control.stop.stop_requested()) return CopyOutcome::kStopped;
  try {
    CopyFile(source, target, targetDos, replace, control);
  } catch (const Stopped&) {
    return CopyOutcome::kStopped;
  } catch (const DosError&) {
    // A disk that went while the file was written fails it as not ready, rather than by
    // what its bare folder answered for the half-written file.
    RequireStillThere(targetDos);
    throw;
  }
  // Written through the open folder: had it left its path meanwhile, the copy went
  // elsewhere than where the user looks for it.
  RequireStillThere(targetDos);
  return CopyOutcome::kCopied;
}

void TargetFolder::RequireLastName(const std::string& name, const std::string& targetDos) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    ThrowDosError(kErrPathFileAccess, targetDos);
  }
}

CopyOutcome TargetFolder::MoveInto(const SourceFile& source, const TargetLook& target, const CopyControl& control) {
  const std::string targetDos = DosPathOf(target.name);
  RequireLastName(target.name, targetDos);
  if (goneNumber_ != 0) ThrowGone(targetDos);
  if (control.stop.stop_requested()) return CopyOutcome::kStopped;
  if (target.seen == HostLookup::Seen::kTaken) Fail(kErrFileExists, targetDos + TakenText(target.holder, target.diskName));
  if (target.seen == HostLookup::Seen::kFound) ThrowDosError(kErrFileExists, targetDos);
  const std::string sourceName = source.folderFd == AT_FDCWD ? source.host : HostName(source.host);
  const int err = RenameNoReplaceAt(source.folderFd, sourceName, fd_.get(), target.name);
  if (err == EXDEV) {
    if (CopyInto(source, target, false, control) == CopyOutcome::kStopped) return CopyOutcome::kStopped;
    if (unlinkat(source.folderFd, sourceName.c_str(), 0) != 0) FailUndeletedSource(source.dos, targetDos, errno);
    return CopyOutcome::kCopied;
  }
  try {
    if (err == EEXIST) ThrowDosError(kErrFileExists, targetDos);
    if (err != 0) ThrowFromErrno(err, source.dos, source.host);
  } catch (const DosError&) {
    RequireStillThere(targetDos);
    throw;
  }
  // Renamed into the open folder: had it left its path meanwhile, the file is elsewhere
  // than where the user looks for it.
  RequireStillThere(targetDos);
  return CopyOutcome::kCopied;
}

std::optional<DirEntry> TargetFolder::ExistingFile(const TargetLook& look) const {
  if (look.seen != HostLookup::Seen::kFound) return std::nullopt;
  DirEntry entry = EntryAt(fd_.get(), look.name, look.st, disk_.kernelFat);
  if (entry.attributes & kAttrDirectory) return std::nullopt;
  return entry;
}

std::optional<DiskSpace> TargetFolder::Space() const {
  struct statvfs vfs {};
  if (fstatvfs(fd_.get(), &vfs) != 0) return std::nullopt;
  return DiskSpaceOf(vfs);
}

void TargetFolder::CopyFile(const SourceFile& source, const TargetLook& target, const std::string& targetDos,
                            bool replace, const CopyControl& control) {
  if (target.seen == HostLookup::Seen::kTaken) Fail(kErrFileExists, targetDos + TakenText(target.holder, target.diskName));
  struct stat st {};
  const UniqueFd in(OpenSource(source, st));

  // What is there, through a link; a name not there (a dangling link too) is made anew.
  struct stat existing = target.st;
  const bool replacing =
      (target.seen == HostLookup::Seen::kFound && !S_ISLNK(existing.st_mode)) ||
      (target.seen != HostLookup::Seen::kMissing && fstatat(fd_.get(), target.name.c_str(), &existing, 0) == 0);
  if (replacing) {
    if (IsSameFile(st, existing)) Fail(kErrPathFileAccess, source.dos + " cannot be copied onto itself");
    if (S_ISDIR(existing.st_mode)) Fail(kErrPathFileAccess, targetDos + " is a folder");
    // A FIFO or device there is no file to replace: it stays what it is.
    if (!S_ISREG(existing.st_mode)) Fail(kErrPathFileAccess, targetDos + " is not a file");
    if (!replace) ThrowDosError(kErrFileExists, targetDos);
    if (AttributesAt(fd_.get(), target.name, existing, disk_.kernelFat) & kAttrReadOnly) {
      Fail(kErrPathFileAccess, targetDos + " is read-only");
    }
  }
  if (disk_.fat && static_cast<uint64_t>(st.st_size) > kFatMaxFileSize) {
    throw DosError(kErrDiskFull, source.dos + " is too large for the FAT file system of drive " +
                                     dos_.substr(0, 2) + " (at most 4 GiB - 1 byte)");
  }
  std::string roomMessage =
      NotEnoughRoom(targetDos, RoundedToBlocks(static_cast<uint64_t>(st.st_size), disk_.blockBytes), replacing);

  const mode_t mode = st.st_mode & kPermissionBits;
  TempFile temp(fd_.get(), targetDos, target.name, mode, replacing, unnamedFiles_);
  // The leftovers of killed copies go before a byte is written, so their room counts.
  if (!leftoversRemoved_) {
    RemoveTempLeftovers(host_, device_, fd_.get());
    leftoversRemoved_ = true;
  }
  DataCopier copier(in.get(), temp.fd(), st, source.dos, targetDos, std::move(roomMessage), control);
  const struct stat after = copier.Run();
  RequireUnchangedSource(st, after, copier.copied(), source.dos);
  // FAT keeps no permissions; elsewhere the mode must come along.
  const bool modeKept = temp.madeWithMode() && KeepsModeAsMade(mode);
  if (!modeKept && fchmod(temp.fd(), mode) != 0 && !disk_.fat) ThrowFromErrno(errno, targetDos);
  if (futimens(temp.fd(), disk_.clock.TimesToSet(st).data()) != 0) ThrowFromErrno(errno, targetDos);
  if (disk_.removable && fsync(temp.fd()) != 0) ThrowFromErrno(errno, targetDos);
  const int err = temp.Publish(replace);
  if (err == EEXIST) ThrowDosError(kErrFileExists, targetDos);
  if (err != 0) ThrowFromErrno(err, targetDos);
  if (disk_.fuse) KeepModificationTime(target.name, st, disk_.clock, fd_.get());
  // The copy is complete: a folder that did not reach the medium there still shows the
  // old copy, which is due again.
  if (disk_.removable) (void)SyncFolder(".", fd_.get());
}

}  // namespace dovra
