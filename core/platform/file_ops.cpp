#include "core/platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/platform/dos_time.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_copy.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/platform/volume_label.h"
#include "core/platform/wildcard.h"

namespace dovra {

namespace {

constexpr int kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// A pattern cut into its folder (a DOS path, absolute) and its last name.
struct PatternParts {
  std::string dosDir;
  std::string name;
};

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

PatternParts SplitPattern(const std::string& dosPattern) {
  size_t sep = dosPattern.find_last_of("\\/");
  const bool drivePrefix = dosPattern.size() >= 2 && dosPattern[1] == ':';
  std::string dir;
  std::string name;
  if (sep == std::string::npos) {
    dir = drivePrefix ? dosPattern.substr(0, 2) : std::string();
    name = drivePrefix ? dosPattern.substr(2) : dosPattern;
  } else {
    dir = dosPattern.substr(0, sep);
    // "\NAME" and "C:\NAME" keep their root.
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += '\\';
    name = dosPattern.substr(sep + 1);
  }
  return {platform().Absolute(dir), name};
}

bool IsDosRoot(const std::string& absDosPath) { return absDosPath.size() == 3; }

std::string JoinDos(const std::string& dir, const std::string& name) {
  return (!dir.empty() && IsDosSeparator(dir.back())) ? dir + name : dir + "\\" + name;
}

bool IsFolder(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mount table's file-system type of the device `dev`, empty when not found.
std::string MountTypeOfDevice(dev_t dev) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  std::ostringstream text;
  text << mountinfo.rdbuf();
  const std::string wanted = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
  for (const MountEntry& mount : ParseMountInfo(text.str())) {
    if (mount.device == wanted) return mount.fsType;
  }
  return {};
}

// Whether the kernel's FAT driver serves the open file, so its attribute bits can be asked.
bool HasKernelFatAttributes(int fd) {
  struct statfs fs {};
  return fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// Whether the file or folder at `hostPath` (whose stat is `st`) has FAT bits to ask by
// opening it: only on the kernel's FAT driver, and never a FIFO or device, whose open may
// block or act.
bool HasFatAttributeBits(const std::string& hostPath, const struct stat& st) {
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  struct statfs fs {};
  return statfs(hostPath.c_str(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// Who asks, read once for a whole listing.
struct Caller {
  uid_t uid = geteuid();
  gid_t gid = getegid();
};

// The write permission that applies to the caller: root and the owner use the owner's bit.
bool CallerMayWrite(const struct stat& st, const Caller& caller) {
  if (caller.uid == 0 || caller.uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == caller.gid) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.' && name != "." && name != ".."; }

int AttributesFromMode(const struct stat& st, const std::string& name, const Caller& caller = {}) {
  int attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if (IsHiddenName(name)) attributes |= kAttrHidden;
  if (!S_ISDIR(st.st_mode) && !CallerMayWrite(st, caller)) attributes |= kAttrReadOnly;
  return attributes;
}

// The real FAT bits of an open file or folder, nullopt when the driver does not answer.
std::optional<int> FatAttributes(int fd) {
  uint32_t bits = 0;
  if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits) != 0) return std::nullopt;
  return static_cast<int>(bits & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive));
}

// The attributes of `name` in the open folder `dirFd`, whose stat is `st`.
int EntryAttributes(int dirFd, const std::string& name, const struct stat& st, bool onKernelFat,
                    const Caller& caller = {}) {
  if (onKernelFat) {
    UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.valid()) {
      if (std::optional<int> bits = FatAttributes(fd.get())) return *bits;
    }
  }
  return AttributesFromMode(st, name, caller);
}

// Whether the entry's type from readdir alone shows that the mask leaves it out, so it
// needs no stat: a folder without 16, a dot name without 2 where the name makes it hidden.
bool LeftOutUnseen(const dirent& e, int mask, bool onKernelFat) {
  if (e.d_type == DT_DIR && !(mask & kAttrDirectory)) return true;
  return !onKernelFat && !(mask & kAttrHidden) && IsHiddenName(e.d_name);
}

// Stat following links; a dangling link is described by the link itself, as a file of
// size 0. `isLink` tells whether the name itself is a link.
bool StatEntry(int dirFd, const char* name, struct stat& st, bool& isLink) {
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  isLink = S_ISLNK(st.st_mode);
  if (!isLink) return true;
  struct stat target {};
  if (fstatat(dirFd, name, &target, 0) == 0) {
    st = target;
  } else {
    st.st_size = 0;
  }
  return true;
}

DirEntry MakeEntry(const std::string& name, const struct stat& st, int attributes, bool isLink = false) {
  DirEntry e;
  e.name = name;
  e.attributes = attributes;
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  e.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
  e.isLink = isLink;
  e.mode = st.st_mode;
  return e;
}

// Hidden, system and folder entries need their bit in the mask; the others always pass.
bool PassesMask(int attributes, int mask) {
  const int demanding = attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (demanding & ~mask) == 0;
}

std::vector<DirEntry> VolumeLabelEntry(char letter) {
  const Drive* drive = platform().drives().find(letter);
  if (!drive) return {};
  std::string label = ReadVolumeLabel(*drive);
  if (label.empty()) return {};
  DirEntry e;
  e.name = std::move(label);
  e.attributes = kAttrVolume;
  return {e};
}

// fusefat shows the volume label of a FAT root as an empty file, named by the label's
// eleven bytes read as a short name: blanks dropped, the last three as the extension
// ("MY DISK" as MYDISK, "LONGLABEL12" as LONGLABE.L12). Listing, copying or deleting that
// "file" would carry the label along or wipe it off the disk, so it is no entry of its
// folder. The label comes from the disk itself, whatever label the drive shows, and only
// the FAT root holds it. An empty file of the label's name beside the label cannot be told
// from it.
class LabelEntrySpotter {
 public:
  // `dirFd`: the folder being read, open for as long as the spotter is asked.
  explicit LabelEntrySpotter(int dirFd) : dirFd_(dirFd) {}

  // Whether `name` (whose stat is `st`) is the label's entry. The label is looked for once,
  // at the first empty file, as finding the disk behind the mount reads /proc.
  // FAT finds a name in any case, so the label's entry is reached by any of them.
  bool IsLabelEntry(const std::string& name, const struct stat& st) {
    if (!MayBeVolumeLabelEntry(st)) return false;
    if (!entryName_) entryName_ = EntryNameOf(FuseFatRootLabel(dirFd_).value_or(""));
    return !entryName_->empty() && SameNameIgnoringCase(name, *entryName_);
  }

 private:
  static std::string EntryNameOf(std::string label) {
    if (label.empty()) return {};
    label.resize(11, ' ');
    auto withoutBlanks = [](std::string part) {
      std::erase(part, ' ');
      return part;
    };
    const std::string base = withoutBlanks(label.substr(0, 8));
    const std::string extension = withoutBlanks(label.substr(8));
    return extension.empty() ? base : base + "." + extension;
  }

  int dirFd_;
  std::optional<std::string> entryName_;
};

// "." and ".." of the folder `hostDir` below a root, open as `dirFd`, which readdir may
// give anywhere or not at all. "." is the folder held open; ".." the folder its path names.
void AddDotEntries(int dirFd, const std::string& hostDir, const std::string& pattern, std::vector<DirEntry>& out,
                   size_t limit) {
  const auto add = [&](const char* name, const auto& statOf) {
    if (out.size() >= limit || !MatchesPattern(name, pattern)) return;
    struct stat st {};
    if (statOf(st) == 0) out.push_back(MakeEntry(name, st, kAttrDirectory));
  };
  add(".", [&](struct stat& st) { return fstat(dirFd, &st); });
  add("..", [&](struct stat& st) { return stat(HostParent(hostDir).c_str(), &st); });
}

// Up to `limit` entries; with `uncarried` also every entry that would have been listed but
// for a name no DOS path can carry (those are not counted against the limit).
// `foldersOnly`: only the folders of that (ListSubfolders).
// `fileSystem`: set to that of the folder, where it is read.
std::vector<DirEntry> ListEntriesUpTo(const std::string& dosPattern, int mask, size_t limit,
                                      std::vector<DirEntry>* uncarried = nullptr, bool foldersOnly = false,
                                      std::optional<HostFileSystem>* fileSystem = nullptr) {
  const PatternParts parts = SplitPattern(dosPattern);
  platform().RequireReady(parts.dosDir);
  if ((mask & kAttrVolume) && IsDosRoot(parts.dosDir)) return VolumeLabelEntry(parts.dosDir[0]);

  // A folder is only read here: one typed in another case is found, where its names as
  // written reach none (opened as written first, its path is not walked twice).
  std::string hostDir = platform().ToHost(parts.dosDir, NameFrom::kListing);
  DIR* dir = opendir(hostDir.c_str());
  int error = dir ? 0 : errno;
  if (error == ENOENT || error == ENOTDIR) {
    std::string typed = platform().ToHost(parts.dosDir, NameFrom::kTyped);
    if (typed != hostDir) {
      hostDir = std::move(typed);
      dir = opendir(hostDir.c_str());
      error = dir ? 0 : errno;
    }
  }
  if (!dir) {
    if (error == ENOENT || error == ENOTDIR) return {};
    ThrowFromErrno(error, parts.dosDir, hostDir);
  }
  std::vector<DirEntry> entries;
  const int dirFd = dirfd(dir);
  if ((mask & kAttrDirectory) && !IsDosRoot(parts.dosDir)) AddDotEntries(dirFd, hostDir, parts.name, entries, limit);
  if (fileSystem) *fileSystem = HostFileSystemOf(dirFd);
  const bool onKernelFat = fileSystem ? *fileSystem && (*fileSystem)->kernelFat : HasKernelFatAttributes(dirFd);
  LabelEntrySpotter labelEntry(dirFd);
  const Caller caller;
  while (entries.size() < limit) {
    const dirent* e = readdir(dir);
    if (!e) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const bool carried = DosCanCarryName(name);
    if (!carried && uncarried == nullptr) continue;
    if (LeftOutUnseen(*e, mask, onKernelFat) || !MatchesPattern(name, parts.name)) continue;
    if (foldersOnly && e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
    struct stat st {};
    bool isLink = false;
    if (!StatEntry(dirFd, e->d_name, st, isLink) || labelEntry.IsLabelEntry(name, st)) continue;
    if (foldersOnly && !S_ISDIR(st.st_mode)) continue;
    const int attributes = EntryAttributes(dirFd, name, st, onKernelFat, caller);
    if (!PassesMask(attributes, mask)) continue;
    (carried ? entries : *uncarried).push_back(MakeEntry(name, st, attributes, isLink));
  }
  closedir(dir);
  return entries;
}

// The host path of an existing file or folder: throws 71, 76 or 53 otherwise.
std::string ExistingHost(const std::string& dosPath, struct stat& st) {
  platform().RequireReady(dosPath);
  const std::string host = platform().ToHost(dosPath, NameFrom::kListing);
  if (stat(host.c_str(), &st) != 0) ThrowFromErrno(errno, dosPath, host);
  return host;
}

void RequireRegularFile(const struct stat& st, const std::string& absDosPath) {
  if (S_ISREG(st.st_mode)) return;
  const char* what = S_ISDIR(st.st_mode) ? " is a folder" : " is not a file";
  throw DosError(kErrPathFileAccess, DosErrorText(kErrPathFileAccess) + ": " + absDosPath + what);
}

// The nearest existing folder of a host path (the path itself when it exists).
std::string NearestExisting(std::string hostPath) {
  struct stat st {};
  while (stat(hostPath.c_str(), &st) != 0 && hostPath != "/" && hostPath != ".") hostPath = HostParent(hostPath);
  return hostPath;
}

[[noreturn]] void Fail(int number, const std::string& text) { throw DosError(number, DosErrorText(number) + ": " + text); }

// The file system `fs` tells of; `fuseFolder`, the stat of a folder on it where it is a
// FUSE one, whose driver the mount table names.
HostFileSystem Described(const struct statfs& fs, const struct stat* fuseFolder) {
  HostFileSystem result;
  result.fuse = fs.f_type == FUSE_SUPER_MAGIC;
  result.kernelFat = fs.f_type == MSDOS_SUPER_MAGIC;
  result.blockBytes = static_cast<uint64_t>(fs.f_frsize);
  result.fat = result.kernelFat || (fuseFolder != nullptr && IsFuseFatType(MountTypeOfDevice(fuseFolder->st_dev)));
  return result;
}

}  // namespace

int OpenFileForReading(const std::string& absDosPath, const std::string& hostPath) {
  struct stat st {};
  return OpenFileForReading(absDosPath, hostPath, st);
}

int OpenFileForReading(const std::string& absDosPath, const std::string& hostPath, struct stat& st) {
  return OpenFileForReading(absDosPath, hostPath, st, nullptr);
}

int OpenFileForReading(const std::string& absDosPath, const std::string& hostPath, struct stat& st,
                       const struct stat* seen) {
  if (seen != nullptr && S_ISREG(seen->st_mode)) {
    st = *seen;
  } else if (stat(hostPath.c_str(), &st) != 0) {
    ThrowFromErrno(errno, absDosPath, hostPath);
  }
  RequireRegularFile(st, absDosPath);
  // Without O_NONBLOCK a FIFO put there since the stat would block the open for good.
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowFromErrno(errno, absDosPath, hostPath);
  try {
    if (fstat(fd, &st) != 0) ThrowFromErrno(errno, absDosPath, hostPath);
    RequireRegularFile(st, absDosPath);
    // O_NONBLOCK is the only status flag opened with; F_SETFL leaves the access mode alone.
    if (fcntl(fd, F_SETFL, 0) != 0) ThrowFromErrno(errno, absDosPath);
  } catch (...) {
    close(fd);
    throw;
  }
  return fd;
}

std::vector<DirEntry> ListMatching(const std::string& dosPattern, int mask) {
  return ListEntriesUpTo(dosPattern, mask, SIZE_MAX);
}

FolderListing ListFolder(const std::string& dosPattern, int mask) {
  FolderListing listing;
  listing.entries = ListEntriesUpTo(dosPattern, mask, SIZE_MAX, &listing.uncarried, false, &listing.fileSystem);
  return listing;
}

FolderListing ListSubfolders(const std::string& dosPattern, int mask) {
  FolderListing listing;
  listing.entries =
      ListEntriesUpTo(dosPattern, mask | kAttrDirectory, SIZE_MAX, &listing.uncarried, true, &listing.fileSystem);
  return listing;
}

std::string FirstMatching(const std::string& dosPattern, int mask) {
  std::vector<DirEntry> first = ListEntriesUpTo(dosPattern, mask, 1);
  return first.empty() ? std::string() : first.front().name;
}

std::optional<DirEntry> FindFile(const std::string& dosPath, NameFrom from, int mask) {
  const PatternParts parts = SplitPattern(dosPath);
  platform().RequireReady(parts.dosDir);
  if ((mask & kAttrVolume) && IsDosRoot(parts.dosDir)) {
    std::vector<DirEntry> label = VolumeLabelEntry(parts.dosDir[0]);
    if (label.empty()) return std::nullopt;
    return label.front();
  }
  if (parts.name.empty() || parts.name == "." || parts.name == ".." || !DosCanCarryName(parts.name)) return std::nullopt;
  const HostLookup look = platform().LookUpHost(JoinDos(parts.dosDir, parts.name), from);
  const std::string& host = look.host;
  // A name that is not there (the usual new target) needs no opening of its folder.
  if (look.seen == HostLookup::Seen::kMissing || look.seen == HostLookup::Seen::kTaken) return std::nullopt;
  struct stat probe {};
  if (look.seen == HostLookup::Seen::kUnknown && lstat(host.c_str(), &probe) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return std::nullopt;
  }
  const std::string hostDir = HostParent(host);
  UniqueFd dirFd(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowFromErrno(errno, parts.dosDir, hostDir);
  }
  const std::string name = HostName(host);
  struct stat st {};
  bool isLink = false;
  if (!StatEntry(dirFd.get(), name.c_str(), st, isLink)) return std::nullopt;
  if (LabelEntrySpotter(dirFd.get()).IsLabelEntry(name, st)) return std::nullopt;
  const int attributes = EntryAttributes(dirFd.get(), name, st, HasKernelFatAttributes(dirFd.get()));
  if (!PassesMask(attributes, mask)) return std::nullopt;
  return MakeEntry(name, st, attributes, isLink);
}

bool MayBeVolumeLabelEntry(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size == 0; }

bool IsVolumeLabelEntry(int dirFd, const std::string& name, const struct stat& st) {
  return LabelEntrySpotter(dirFd).IsLabelEntry(name, st);
}

void DeleteFile(const std::string& dosPath) {
  const PatternParts parts = SplitPattern(dosPath);
  const std::string shown = JoinDos(parts.dosDir, parts.name);
  const std::optional<DirEntry> e = FindFile(dosPath, NameFrom::kListing, kAttrHidden | kAttrSystem | kAttrDirectory);
  if (!e || (!e->isLink && (e->attributes & kAttrDirectory))) {
    const std::string hostDir = platform().ToHost(parts.dosDir, NameFrom::kListing);
    ThrowDosError(IsFolder(hostDir) ? kErrFileNotFound : kErrPathNotFound, shown);
  }
  if (!e->isLink && (e->attributes & kAttrReadOnly)) ThrowDosError(kErrPathFileAccess, shown);
  const std::string host = platform().ToHost(parts.dosDir, NameFrom::kListing) + "/" + e->name;
  if (unlink(host.c_str()) != 0) ThrowFromErrno(errno, JoinDos(parts.dosDir, e->name), host);
}

void KillMatching(const std::string& dosPattern) {
  const PatternParts parts = SplitPattern(dosPattern);
  std::vector<DirEntry> files;
  // Folders are listed too, as a link to one is deleted like a file.
  for (DirEntry& e : ListMatching(dosPattern, kAttrHidden | kAttrSystem | kAttrDirectory)) {
    if (e.isLink || !(e.attributes & kAttrDirectory)) files.push_back(std::move(e));
  }
  if (files.empty()) {
    const std::string hostDir = platform().ToHost(parts.dosDir, NameFrom::kListing);
    ThrowDosError(IsFolder(hostDir) ? kErrFileNotFound : kErrPathNotFound, JoinDos(parts.dosDir, parts.name));
  }
  for (const DirEntry& e : files) {
    if (!e.isLink && (e.attributes & kAttrReadOnly)) ThrowDosError(kErrPathFileAccess, JoinDos(parts.dosDir, e.name));
  }
  // Relative to the open folder: no path is looked up again per file.
  const std::string hostDir = platform().ToHost(parts.dosDir, NameFrom::kListing);
  const UniqueFd dirFd(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd.valid()) ThrowFromErrno(errno, parts.dosDir, hostDir);
  for (const DirEntry& e : files) {
    if (unlinkat(dirFd.get(), e.name.c_str(), 0) != 0) {
      ThrowFromErrno(errno, JoinDos(parts.dosDir, e.name), hostDir + "/" + e.name);
    }
  }
}

void MkDir(const std::string& dosPath) {
  platform().RequireReady(dosPath);
  const HostLookup look = platform().LookUpHost(dosPath, NameFrom::kTarget);
  if (look.seen == HostLookup::Seen::kTaken) {
    Fail(kErrPathFileAccess, platform().Absolute(dosPath) + TakenText(look.holder, look.diskName));
  }
  const std::string& host = look.host;
  if (mkdir(host.c_str(), 0777) == 0) return;
  if (errno == EEXIST) ThrowDosError(kErrPathFileAccess, platform().Absolute(dosPath));
  if (errno == ENOENT) ThrowDosError(kErrPathNotFound, platform().Absolute(dosPath));
  ThrowFromErrno(errno, platform().Absolute(dosPath), host);
}

namespace {

// A file or link of a folder being emptied.
struct FileToDelete {
  std::string name;
  bool readOnly = false;
};

// One reading of a folder to be emptied: what it holds that goes, and the folder open.
struct FolderSurvey {
  UniqueFd folder{-1};
  int error = 0;  // errno where it could not be reached or read
  std::vector<FileToDelete> files;
  bool anyListed = false;  // one of them passes mask 0 (a file) or 16 (a link)
};

// Takes one entry of the open folder `dirFd`: a file or link, described as ListMatching
// would describe it, but asked about only where its type leaves a doubt (a link is never
// read-only, and is hidden by its name alone).
void TakeFileToDelete(int dirFd, const dirent64& entry, bool onKernelFat, const Caller& caller, FolderSurvey& out) {
  const std::string name = entry.d_name;
  if (IsDotOrDotDot(entry.d_name) || !DosCanCarryName(name) || entry.d_type == DT_DIR) return;
  bool isLink = entry.d_type == DT_LNK;
  int attributes = 0;
  if (!isLink) {
    struct stat st {};
    if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
    isLink = S_ISLNK(st.st_mode);
    if (!isLink) attributes = EntryAttributes(dirFd, name, st, onKernelFat, caller);
  }
  if (isLink && IsHiddenName(name)) attributes = kAttrHidden;
  if (!(attributes & (kAttrHidden | kAttrSystem))) out.anyListed = true;
  out.files.push_back({name, (attributes & kAttrReadOnly) != 0});
}

// The folders of one tree, each reached from the start's descriptor one name at a time
// (never through a link, never into another mount), the chain to the last one kept open.
// Touches no shared state: it may run on a thread of its own.
class FolderChain {
 public:
  FolderChain(UniqueFd start, int startErrno) : start_(std::move(start)), startErrno_(startErrno) {
    struct stat st {};
    if (start_.valid() && fstat(start_.get(), &st) == 0) device_ = st.st_dev;
  }

  // The descriptor of the folder that the first `depth` of `names` lead to, kept open
  // until another folder is reached; -1 with errno set when it cannot be reached.
  int Reach(const std::vector<std::string>& names, size_t depth) {
    if (!start_.valid()) {
      errno = startErrno_;
      return -1;
    }
    size_t common = 0;
    while (common < levels_.size() && common < depth && levels_[common].name == names[common]) ++common;
    levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(common), levels_.end());
    for (size_t k = common; k < depth; ++k) {
      const int parent = k == 0 ? start_.get() : levels_[k - 1].fd.get();
      UniqueFd fd(openat(parent, names[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd.valid()) return -1;
      struct statx st {};
      if (statx(fd.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0) return -1;
      if (IsOtherMount(st, device_)) {
        errno = EXDEV;
        return -1;
      }
      levels_.push_back({names[k], std::move(fd)});
    }
    return depth == 0 ? start_.get() : levels_[depth - 1].fd.get();
  }

  // Reads the folder `names` leads to once, asking each file what DeleteFilesOf needs.
  FolderSurvey Survey(const std::vector<std::string>& names) {
    FolderSurvey survey;
    const int dirFd = Reach(names, names.size());
    // A description of its own, read from the start whichever thread reads it.
    if (dirFd >= 0) survey.folder = UniqueFd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!survey.folder.valid()) {
      survey.error = errno;
      return survey;
    }
    if (entries_.empty()) entries_.resize(64 * 1024);
    const bool onKernelFat = HasKernelFatAttributes(survey.folder.get());
    const int fd = survey.folder.get();
    ForEachEntry(fd, entries_, [&](const dirent64& e) { TakeFileToDelete(fd, e, onKernelFat, caller_, survey); });
    return survey;
  }

 private:
  struct Level {
    std::string name;
    UniqueFd fd;
  };
  UniqueFd start_;
  int startErrno_ = 0;
  dev_t device_ = 0;
  std::vector<Level> levels_;
  std::vector<char> entries_;
  const Caller caller_;
};

// Throws what a failed removal of the folder `absDosPath` (at `host`) with errno `err` means.
[[noreturn]] void ThrowRmDirError(int err, const std::string& absDosPath, const std::string& host) {
  if (err == ENOTEMPTY || err == EEXIST) ThrowDosError(kErrPathFileAccess, absDosPath);
  if (err == ENOENT) ThrowDosError(kErrPathNotFound, absDosPath);
  ThrowFromErrno(err, absDosPath, host);
}

// Reads the folders of a deletion's order ahead of it on a thread of its own, up to
// kDepth folders, each with a chain of descriptors of its own.
class ReadAhead {
 public:
  static constexpr size_t kDepth = 8;

  ReadAhead(FolderChain chain, std::vector<std::vector<std::string>> order)
      : chain_(std::move(chain)), order_(std::move(order)), worker_([this] { Run(); }) {}
  ~ReadAhead() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The reading of folder `k` of the order, waited for; those before it are dropped.
  FolderSurvey Take(size_t k) {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!ready_.empty() && ready_.front().first < k) ready_.pop_front();
      if (!ready_.empty()) break;
      changed_.notify_all();  // what was dropped made room the reader may be waiting for
      changed_.wait(lock);
    }
    FolderSurvey survey = std::move(ready_.front().second);
    ready_.pop_front();
    changed_.notify_all();
    return survey;
  }

 private:
  void Run() {
    for (size_t k = 0; k < order_.size(); ++k) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || ready_.size() < kDepth; });
        if (stop_) return;
      }
      FolderSurvey survey;
      try {
        survey = chain_.Survey(order_[k]);
      } catch (const std::bad_alloc&) {
        survey.error = ENOMEM;  // told as the folder's error, so that Take never waits in vain
      }
      {
        const std::lock_guard lock(mutex_);
        ready_.emplace_back(k, std::move(survey));
      }
      changed_.notify_all();
    }
  }

  FolderChain chain_;
  const std::vector<std::vector<std::string>> order_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<size_t, FolderSurvey>> ready_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace

void RmDir(const std::string& dosPath) {
  platform().RequireReady(dosPath);
  const std::string host = platform().ToHost(dosPath, NameFrom::kListing);
  if (rmdir(host.c_str()) != 0) ThrowRmDirError(errno, platform().Absolute(dosPath), host);
}

struct TreeDeletion::State {
  std::string dosStart;
  std::string hostStart;
  std::unique_ptr<FolderChain> chain;  // the calling thread's
  std::vector<std::string> order;      // absolute
  size_t next = 0;                     // the folder of `order` that comes next
  std::unique_ptr<ReadAhead> ahead;

  // The names of `absDir` below the start (none for the start); nullopt when it is not
  // the start or below it.
  std::optional<std::vector<std::string>> NamesBelow(const std::string& absDir) const {
    std::vector<std::string> names;
    if (absDir == dosStart) return names;
    const std::string prefix = IsDosSeparator(dosStart.back()) ? dosStart : dosStart + "\\";
    if (!absDir.starts_with(prefix)) return std::nullopt;
    for (size_t from = prefix.size(); from <= absDir.size();) {
      const size_t to = std::min(absDir.find('\\', from), absDir.size());
      names.push_back(absDir.substr(from, to - from));
      from = to + 1;
    }
    return names;
  }

  // The same; 76 when it is not the start or below it.
  std::vector<std::string> NamesBelowStart(const std::string& absDir) const {
    std::optional<std::vector<std::string>> names = NamesBelow(absDir);
    if (!names) ThrowDosError(kErrPathNotFound, absDir);
    return std::move(*names);
  }

  std::string HostOf(const std::vector<std::string>& names) const {
    std::string host = hostStart;
    for (const std::string& name : names) host += (host.ends_with('/') ? "" : "/") + name;
    return host;
  }

  // The reading of `absDir`: read ahead when it comes next in the order, else now.
  FolderSurvey SurveyOf(const std::string& absDir, const std::vector<std::string>& names) {
    const auto at = std::find(order.begin() + static_cast<std::ptrdiff_t>(next), order.end(), absDir);
    if (!ahead || at == order.end()) return chain->Survey(names);
    const auto k = static_cast<size_t>(at - order.begin());
    next = k + 1;
    return ahead->Take(k);
  }
};

TreeDeletion::TreeDeletion(const std::string& dosStart, std::vector<std::string> order)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.dosStart = platform().Absolute(dosStart);
  int startErrno = ENOENT;
  UniqueFd start(-1);
  try {
    s.hostStart = platform().ToHost(s.dosStart, NameFrom::kListing);
    start = UniqueFd(open(s.hostStart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    startErrno = errno;
  } catch (const DosError&) {
    // An unknown drive: each call throws 76 for it.
  }
  std::vector<std::vector<std::string>> aheadNames;
  for (std::string& dir : order) {
    dir = platform().Absolute(dir);
    std::optional<std::vector<std::string>> names = s.NamesBelow(dir);
    if (!names) break;  // read ahead only as far as the order stays in the tree
    aheadNames.push_back(std::move(*names));
  }
  order.resize(aheadNames.size());
  s.order = std::move(order);
  UniqueFd aheadStart(start.valid() ? openat(start.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
  if (aheadStart.valid() && aheadNames.size() > 1) {
    s.ahead = std::make_unique<ReadAhead>(FolderChain(std::move(aheadStart), startErrno), std::move(aheadNames));
  }
  s.chain = std::make_unique<FolderChain>(std::move(start), startErrno);
}

TreeDeletion::~TreeDeletion() = default;

void TreeDeletion::DeleteFilesOf(const std::string& dosDir) {
  State& s = *state_;
  const std::string absDir = platform().Absolute(dosDir);
  platform().RequireReady(absDir);
  const std::vector<std::string> names = s.NamesBelowStart(absDir);
  const FolderSurvey survey = s.SurveyOf(absDir, names);
  if (survey.error != 0) {
    // Gone, or a link or a mount point now: nothing of it is this tree's to delete.
    const int e = survey.error;
    if (e == ENOENT || e == ENOTDIR || e == ELOOP || e == EXDEV) return;
    ThrowFromErrno(e, absDir, s.HostOf(names));
  }
  if (!survey.anyListed) return;
  for (const FileToDelete& f : survey.files) {
    if (f.readOnly) ThrowDosError(kErrPathFileAccess, JoinDos(absDir, f.name));
  }
  for (const FileToDelete& f : survey.files) {
    if (unlinkat(survey.folder.get(), f.name.c_str(), 0) != 0 && errno != ENOENT) {
      ThrowFromErrno(errno, JoinDos(absDir, f.name), s.HostOf(names) + "/" + f.name);
    }
  }
}

void TreeDeletion::RemoveFolder(const std::string& dosDir) {
  State& s = *state_;
  const std::string absDir = platform().Absolute(dosDir);
  const std::vector<std::string> names = s.NamesBelowStart(absDir);
  if (names.empty()) {
    RmDir(absDir);
    return;
  }
  platform().RequireReady(absDir);
  const int parentFd = s.chain->Reach(names, names.size() - 1);
  if (parentFd < 0) ThrowRmDirError(errno == ENOENT ? ENOENT : ENOTEMPTY, absDir, s.HostOf(names));
  if (unlinkat(parentFd, names.back().c_str(), AT_REMOVEDIR) == 0) return;
  // No folder there but a link or a file, put in its place meanwhile: it stays.
  ThrowRmDirError(errno == ENOTDIR ? ENOTEMPTY : errno, absDir, s.HostOf(names));
}

void Name(const std::string& oldDosPath, const std::string& newDosPath) { MoveFile(oldDosPath, newDosPath); }

uint64_t FileLen(const std::string& dosPath) {
  struct stat st {};
  ExistingHost(dosPath, st);
  return S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
}

int64_t FileMTime(const std::string& dosPath) {
  struct stat st {};
  ExistingHost(dosPath, st);
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

std::string FileDateTime(const std::string& dosPath) { return FormatDateTime(FileMTime(dosPath)); }

std::string ReadLinkTarget(const std::string& dosPath) {
  std::string host;
  try {
    host = platform().ToHost(dosPath, NameFrom::kListing);
  } catch (const DosError&) {
    return {};
  }
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(host.c_str(), target.data(), target.size());
  target.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return target;
}

int GetAttr(const std::string& dosPath) {
  struct stat st {};
  const std::string host = ExistingHost(dosPath, st);
  if (HasFatAttributeBits(host, st)) {
    UniqueFd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.valid()) {
      if (std::optional<int> bits = FatAttributes(fd.get())) return *bits;
    }
  }
  return AttributesFromMode(st, HostName(host));
}

void SetAttr(const std::string& dosPath, int attributes) {
  struct stat st {};
  const std::string host = ExistingHost(dosPath, st);
  const std::string absDos = platform().Absolute(dosPath);
  if (HasFatAttributeBits(host, st)) {
    UniqueFd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) ThrowFromErrno(errno, absDos, host);
    uint32_t bits = static_cast<uint32_t>(attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive));
    if (S_ISDIR(st.st_mode)) bits |= ATTR_DIR;
    if (ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &bits) != 0) ThrowFromErrno(errno, absDos, host);
    return;
  }
  if (S_ISDIR(st.st_mode)) return;
  const mode_t mode = (attributes & kAttrReadOnly) ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
  if (chmod(host.c_str(), mode & 07777) != 0) ThrowFromErrno(errno, absDos, host);
}

std::optional<HostFileSystem> HostFileSystemOf(const std::string& hostPath) {
  struct statfs fs {};
  std::string host = hostPath;
  if (statfs(host.c_str(), &fs) != 0) {
    host = NearestExisting(hostPath);
    if (statfs(host.c_str(), &fs) != 0) return std::nullopt;
  }
  struct stat st {};
  return Described(fs, fs.f_type == FUSE_SUPER_MAGIC && stat(host.c_str(), &st) == 0 ? &st : nullptr);
}

std::optional<HostFileSystem> HostFileSystemOf(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return std::nullopt;
  struct stat st {};
  return Described(fs, fs.f_type == FUSE_SUPER_MAGIC && fstat(fd, &st) == 0 ? &st : nullptr);
}

int AttributesAt(int dirFd, const std::string& name, const struct stat& st, bool onKernelFat) {
  return EntryAttributes(dirFd, name, st, onKernelFat);
}

DirEntry EntryAt(int dirFd, const std::string& name, const struct stat& seen, bool onKernelFat) {
  struct stat st = seen;
  const bool isLink = S_ISLNK(seen.st_mode);
  if (isLink && fstatat(dirFd, name.c_str(), &st, 0) != 0) {
    st = seen;
    st.st_size = 0;
  }
  return MakeEntry(name, st, EntryAttributes(dirFd, name, st, onKernelFat), isLink);
}

bool IsOnFatMedia(const std::string& dosPath) {
  try {
    const std::optional<HostFileSystem> fs = HostFileSystemOf(platform().ToHost(dosPath, NameFrom::kListing));
    return fs && fs->fat;
  } catch (const DosError&) {
    return false;
  }
}

std::optional<DiskSpace> QueryDiskSpace(const std::string& dosPath) {
  try {
    platform().RequireReady(dosPath);
    const std::string host = platform().ToHost(dosPath, NameFrom::kListing);
    struct statvfs vfs {};
    // A folder not there yet asks its nearest existing parent.
    if (statvfs(host.c_str(), &vfs) != 0 && statvfs(NearestExisting(host).c_str(), &vfs) != 0) return std::nullopt;
    return DiskSpaceOf(vfs);
  } catch (const DosError&) {
    return std::nullopt;
  }
}

DiskSpace DiskSpaceOf(const struct statvfs& vfs) {
  DiskSpace space;
  space.totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  space.freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  space.blockBytes = vfs.f_frsize;
  return space;
}

ByteReader::ByteReader(const std::string& dosPath) : dosPath_(platform().Absolute(dosPath)) {
  platform().RequireReady(dosPath_);
  fd_ = OpenFileForReading(dosPath_, platform().ToHost(dosPath_, NameFrom::kListing));
}

ByteReader::~ByteReader() {
  if (fd_ >= 0) close(fd_);
}

uint64_t ByteReader::Length() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) ThrowFromErrno(errno, dosPath_);
  return static_cast<uint64_t>(st.st_size);
}

std::string ByteReader::Read(uint64_t position, size_t count) {
  if (position == 0) ThrowDosError(kErrPathFileAccess, dosPath_);
  // No room for bytes past the end: a caller may ask for a large window of a small file.
  const uint64_t length = Length();
  count = position - 1 >= length ? 0 : static_cast<size_t>(std::min<uint64_t>(count, length - (position - 1)));
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(position - 1 + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFromErrno(errno, dosPath_);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::string ProgramFolder() {
  const std::string& host = platform().programFolderHost();
  std::optional<std::string> dos = platform().ToDos(host);
  if (!dos) ThrowDosError(kErrPathNotFound, host);
  return *dos;
}

}  // namespace dovra
