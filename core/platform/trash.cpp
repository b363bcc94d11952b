#include "core/platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/platform/drive_discovery.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"

namespace dovra {

namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr const char* kInfoSuffix = ".trashinfo";
// Enough for any trash a person keeps; past it the file is refused rather than searched on.
constexpr int kMaxNumberedNames = 100000;

// The path with links and "." / ".." resolved; empty when it cannot be resolved.
std::string Resolved(const std::string& hostPath) {
  char buffer[PATH_MAX];
  return realpath(hostPath.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool IsRealFolder(const std::string& hostPath) {
  struct stat st {};
  return lstat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `path` is `folder` or lies below it (both resolved).
bool IsWithin(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The folder a mount shows its file system at, for the mount that holds the resolved folder
// `resolved`: the mount ID the kernel gives for it, else the longest mount point above it.
struct Mount {
  int id = 0;
  std::string top;
  bool operator==(const Mount&) const = default;
};

std::vector<MountEntry> CurrentMounts() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

std::optional<Mount> MountHolding(const std::string& resolved) {
  const std::vector<MountEntry> mounts = CurrentMounts();
  struct statx sx {};
  if (statx(AT_FDCWD, resolved.c_str(), 0, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
    for (const MountEntry& m : mounts) {
      if (m.id != 0 && static_cast<uint64_t>(m.id) == sx.stx_mnt_id) return Mount{m.id, m.mountPoint};
    }
  }
  const MountEntry* best = nullptr;
  for (const MountEntry& m : mounts) {
    if (IsWithin(resolved, m.mountPoint) && (best == nullptr || m.mountPoint.size() >= best->mountPoint.size())) best = &m;
  }
  if (best == nullptr) return std::nullopt;
  return Mount{best->id, best->mountPoint};
}

// `path`, or its nearest folder above that exists, resolved.
std::string NearestResolved(std::string path) {
  for (;;) {
    const std::string resolved = Resolved(path);
    if (!resolved.empty() || path.empty() || path == "/") return resolved;
    path = HostParent(path);
  }
}

// A folder of the trash: made with mode 0700 where missing; true when it is a folder (not
// a link to one).
bool EnsureTrashFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsRealFolder(path);
}

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

// Whether `mount` is the disk of the user's data folder (or of its nearest folder above,
// on a new account).
bool IsHomeDisk(const Mount& mount, const std::string& dataHome) {
  if (dataHome.empty()) return false;
  const std::string nearest = NearestResolved(dataHome);
  return !nearest.empty() && MountHolding(nearest) == mount;
}

// The home trash, the data folder made where missing.
std::optional<std::string> HomeTrash(const std::string& dataHome) {
  std::error_code error;
  std::filesystem::create_directories(dataHome, error);
  if (error || !IsRealFolder(Resolved(dataHome))) return std::nullopt;
  return dataHome + "/Trash";
}

// The trash at the top of a disk other than the home's.
std::optional<std::string> TopTrashOn(const Mount& mount) {
  const std::string uid = std::to_string(getuid());
  const std::string top = mount.top == "/" ? std::string() : mount.top;
  const std::string shared = top + "/.Trash";
  struct stat st {};
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    if (EnsureTrashFolder(shared + "/" + uid)) return shared + "/" + uid;
  }
  const std::string own = top + "/.Trash-" + uid;
  if (EnsureTrashFolder(own)) return own;
  return std::nullopt;
}

// `name` with ".n" for n > 1, cut (at a UTF-8 character) so that its info file's name fits.
std::string TrashedName(const std::string& name, int n) {
  const std::string number = n > 1 ? "." + std::to_string(n) : std::string();
  const size_t room = kMaxNameBytes - std::char_traits<char>::length(kInfoSuffix) - number.size();
  std::string base = name;
  if (base.size() > room) {
    base.resize(room);
    while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) base.pop_back();
    if (!base.empty() && (static_cast<unsigned char>(base.back()) & 0x80)) base.pop_back();
  }
  return base + number;
}

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// rename() that never replaces: EEXIST when `to` is there. Where the file system cannot be
// asked to refuse, a look comes first.
int RenameKeepingTarget(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string TrashInfoPathText(const std::string& path) {
  std::string text;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      text.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      text += hex;
    }
  }
  return text;
}

std::optional<TrashCan> TrashCan::Of(const std::string& hostFolder) {
  const std::string resolved = Resolved(hostFolder);
  if (resolved.empty() || !IsRealFolder(resolved)) return std::nullopt;
  const std::optional<Mount> mount = MountHolding(resolved);
  if (!mount) return std::nullopt;
  const std::string dataHome = DataHome();
  const bool home = IsHomeDisk(*mount, dataHome);
  const std::optional<std::string> folder = home ? HomeTrash(dataHome) : TopTrashOn(*mount);
  const std::string top = home ? std::string() : mount->top;
  if (!folder || !EnsureTrashFolder(*folder) || !EnsureTrashFolder(*folder + "/files") ||
      !EnsureTrashFolder(*folder + "/info")) {
    return std::nullopt;
  }
  return TrashCan(Resolved(*folder), top);
}

bool TrashCan::Put(const std::string& hostPath) const {
  const std::string folder = Resolved(HostParent(hostPath));
  const std::string name = HostName(hostPath);
  struct stat st {};
  if (folder.empty() || name.empty() || name == "." || name == ".." || lstat(hostPath.c_str(), &st) != 0) return false;
  const std::string original = (folder == "/" ? "" : folder) + "/" + name;
  if (IsWithin(original, folder_) || IsWithin(folder_, original)) return false;
  std::string recorded = original;
  if (!top_.empty() && top_ != "/") {
    if (!IsWithin(original, top_)) return false;
    recorded = original.substr(top_.size() + 1);
  } else if (!top_.empty()) {
    recorded = original.substr(1);
  }
  const std::string info = "[Trash Info]\nPath=" + TrashInfoPathText(recorded) + "\nDeletionDate=" + LocalTimeNow() + "\n";
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string trashed = TrashedName(name, n);
    const std::string infoPath = folder_ + "/info/" + trashed + kInfoSuffix;
    const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (WriteAllAndClose(fd, info) != 0) {
      unlink(infoPath.c_str());
      return false;
    }
    const int err = RenameKeepingTarget(original, folder_ + "/files/" + trashed);
    if (err == 0) return true;
    unlink(infoPath.c_str());
    if (err != EEXIST) return false;
  }
  return false;
}

std::optional<TrashCan> TrashCanOf(const std::string& dosFolder) {
  try {
    return TrashCan::Of(platform().ToHost(dosFolder, NameFrom::kListing));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool MoveFileToTrash(const TrashCan& can, const std::string& dosPath) {
  try {
    const std::optional<DirEntry> e = FindFile(dosPath, NameFrom::kListing, kAttrHidden | kAttrSystem | kAttrDirectory);
    if (!e || (!e->isLink && (e->attributes & (kAttrDirectory | kAttrReadOnly)))) return false;
    return can.Put(HostParent(platform().ToHost(dosPath, NameFrom::kListing)) + "/" + e->name);
  } catch (const std::exception&) {
    return false;
  }
}

bool MoveFolderToTrash(const TrashCan& can, const std::string& dosPath) {
  try {
    const std::optional<DirEntry> e = FindFile(dosPath, NameFrom::kListing, kAttrHidden | kAttrSystem | kAttrDirectory);
    if (!e || e->isLink || !(e->attributes & kAttrDirectory)) return false;
    return can.Put(HostParent(platform().ToHost(dosPath, NameFrom::kListing)) + "/" + e->name);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace dovra
