#include "core/platform/case_twins.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "core/platform/case_fold.h"
#include "core/platform/host_path.h"

namespace dovra {

namespace {

using NameIndex = CaseTwins::NameIndex;

// Enough for the folders one command works in (source, target, and a few more).
constexpr size_t kMaxFolders = 4;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// After these the watch tells nothing more about the folder at this path.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// File systems whose every change, by whatever process, goes through this kernel and so
// reaches inotify. Not FUSE, network or overlay file systems, where another machine or a
// lower layer may change names unseen.
bool ReportsEveryChange(int dirFd) {
  struct statfs fs {};
  if (fstatfs(dirFd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

void AddName(NameIndex& byFolded, const std::string& name) {
  std::vector<std::string>& names = byFolded[FoldedName(name)];
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void RemoveName(NameIndex& byFolded, const std::string& name) {
  const auto found = byFolded.find(FoldedName(name));
  if (found == byFolded.end()) return;
  std::erase(found->second, name);
  if (found->second.empty()) byFolded.erase(found);
}

// Every name of the open folder `dirFd` into `byFolded`; false when reading failed.
bool ReadNames(int dirFd, NameIndex& byFolded) {
  const int own = dup(dirFd);
  DIR* dir = own >= 0 ? fdopendir(own) : nullptr;
  if (!dir) {
    if (own >= 0) close(own);
    return false;
  }
  rewinddir(dir);  // the descriptor's place is shared with `dirFd`
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (!IsDotOrDotDot(e->d_name)) AddName(byFolded, e->d_name);
  }
  const bool complete = errno == 0;
  closedir(dir);
  return complete;
}

std::optional<std::string> OnlyTwinIn(const std::vector<std::string>& names, const std::string& name) {
  std::optional<std::string> twin;
  for (const std::string& candidate : names) {
    if (candidate == name) continue;
    if (twin) return std::nullopt;
    twin = candidate;
  }
  return twin;
}

}  // namespace

CaseTwins::CaseTwins() : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

CaseTwins::~CaseTwins() {
  if (inotify_ >= 0) close(inotify_);
}

std::optional<std::string> CaseTwins::OnlyTwinOf(const std::string& hostDir, const std::string& name,
                                                  bool& folderFound) {
  const std::optional<std::vector<std::string>> names = NamesLike(hostDir, name, folderFound);
  return names ? OnlyTwinIn(*names, name) : std::nullopt;
}

std::optional<std::vector<std::string>> CaseTwins::NamesLike(const std::string& hostDir, const std::string& name,
                                                             bool& folderFound) {
  ApplyEvents();
  struct stat st {};
  folderFound = stat(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!folderFound) return std::nullopt;
  Folder* folder = Watched(hostDir, st);
  NameIndex once;
  if (!folder) {
    const UniqueFd dir(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || fstat(dir.get(), &st) != 0) return std::nullopt;
    if (inotify_ >= 0 && ReportsEveryChange(dir.get())) folder = StartWatching(hostDir, dir.get(), st);
    if (!folder && !ReadNames(dir.get(), once)) return std::nullopt;
  }
  if (folder) folder->lastUse = ++uses_;
  const NameIndex& names = folder ? folder->byFolded : once;
  const auto found = names.find(FoldedName(name));
  return found == names.end() ? std::vector<std::string>() : found->second;
}

std::optional<std::string> CaseTwins::SpellingHeldInstead(const std::string& hostDir, const std::string& name) {
  bool folderFound = false;
  const std::optional<std::vector<std::string>> names = NamesLike(hostDir, name, folderFound);
  if (!names || std::find(names->begin(), names->end(), name) != names->end()) return std::nullopt;
  return names->empty() ? std::string() : names->front();
}

CaseTwins::Folder* CaseTwins::Watched(const std::string& hostDir, const struct stat& st) {
  const auto found = folders_.find(hostDir);
  if (found == folders_.end()) return nullptr;
  // Another folder at this path now (a folder above was renamed): start afresh.
  if (found->second.device != st.st_dev || found->second.inode != st.st_ino) {
    Forget(hostDir);
    return nullptr;
  }
  return &found->second;
}

// Watches first and reads after, so that no change falls between the two: a change made
// while the folder was read arrives as an event too, and adding or removing a name twice
// changes nothing.
CaseTwins::Folder* CaseTwins::StartWatching(const std::string& hostDir, int dirFd, const struct stat& st) {
  if (folders_.size() >= kMaxFolders) {
    const auto oldest = std::min_element(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    Forget(std::string(oldest->first));
  }
  const int watch = inotify_add_watch(inotify_, hostDir.c_str(), kNameEvents | kFolderGone | IN_ONLYDIR);
  if (watch < 0) return nullptr;
  for (const auto& [path, folder] : folders_) {
    // The same folder by another path: one watch cannot serve two entries.
    if (folder.watch == watch) return nullptr;
  }
  // The watch must be on the folder that is open, not on one put at the path since.
  struct stat now {};
  NameIndex names;
  if (stat(hostDir.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino ||
      !ReadNames(dirFd, names)) {
    inotify_rm_watch(inotify_, watch);
    return nullptr;
  }
  Folder& folder = folders_[hostDir];
  folder.device = st.st_dev;
  folder.inode = st.st_ino;
  folder.watch = watch;
  folder.byFolded = std::move(names);
  return &folder;
}

void CaseTwins::Forget(const std::string& hostDir) {
  const auto found = folders_.find(hostDir);
  if (found == folders_.end()) return;
  if (found->second.watch >= 0) inotify_rm_watch(inotify_, found->second.watch);
  folders_.erase(found);
}

void CaseTwins::ApplyEvents() {
  if (inotify_ < 0) return;
  alignas(inotify_event) char buffer[16 * 1024];
  constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
  for (;;) {
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got <= 0) return;
    // A read returns every event queued that fits: room left over means none is left.
    const bool drained = static_cast<size_t>(got) + kLargestEvent <= sizeof buffer;
    for (ssize_t pos = 0; pos < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
      pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: nothing kept can be trusted.
        while (!folders_.empty()) Forget(folders_.begin()->first);
        continue;
      }
      const auto folder = std::find_if(folders_.begin(), folders_.end(),
                                       [&](const auto& entry) { return entry.second.watch == event->wd; });
      if (folder == folders_.end()) continue;
      if (event->mask & kFolderGone) {
        Forget(std::string(folder->first));
      } else if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        AddName(folder->second.byFolded, event->name);
      } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        RemoveName(folder->second.byFolded, event->name);
      }
    }
    if (drained) return;
  }
}

}  // namespace dovra
