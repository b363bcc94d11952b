#include "core/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/platform/dos_error.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/platform/text_file.h"

namespace dovra {

namespace {

struct WalkState {
  std::vector<std::string>* list = nullptr;  // null: nothing is listed
  int* count = nullptr;
  TextFileWriter* out = nullptr;  // null: nothing is written
  bool wantsSizes = true;         // false: files need no look at all
  const WalkProgress& progress;
  Ui& ui;
  int64_t total = 0;
  // One buffer for the entries of the directory being read; reading ends before descending.
  std::vector<char> entries = std::vector<char>(64 * 1024);
};

std::string HostChild(const std::string& hostDir, const std::string& name) {
  return hostDir.ends_with('/') ? hostDir + name : hostDir + "/" + name;
}

// Entries without bytes of their own: devices and pipes hold none.
bool HasNoBytes(unsigned char type) {
  return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

// A link counts as the file list shows it: a link to a file at its target's size, any
// other (to a folder, a device, nowhere) at none. It is never entered.
int64_t LinkedFileSize(int dirFd, const char* name) {
  struct stat target;
  if (fstatat(dirFd, name, &target, AT_NO_AUTOMOUNT) != 0 || !S_ISREG(target.st_mode)) return 0;
  return target.st_size;
}

// Takes one entry of the open directory `dirFd`: a file's size goes to the total, a
// subdirectory to `subdirs`. A directory where another mount begins (another drive, or a
// bind mount of a folder from elsewhere) is left out.
void TakeEntry(WalkState& w, int dirFd, dev_t device, const dirent64& entry, std::vector<std::string>& subdirs) {
  const char* name = entry.d_name;
  if (IsDotOrDotDot(name) || !DosCanCarryName(name) || HasNoBytes(entry.d_type)) return;
  if (!w.wantsSizes && (entry.d_type == DT_REG || entry.d_type == DT_LNK)) return;
  // Sizes are asked of the file system itself (a network share may hold an old size in its
  // cache); a walk for folders alone asks only an entry's kind, from the cache where it can.
  const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (w.wantsSizes ? 0 : AT_STATX_DONT_SYNC);
  const unsigned mask = w.wantsSizes ? STATX_TYPE | STATX_SIZE : STATX_TYPE;
  struct statx st;
  if (statx(dirFd, name, flags, mask, &st) != 0) return;  // gone meanwhile
  if (S_ISLNK(st.stx_mode)) {
    if (w.wantsSizes) w.total += LinkedFileSize(dirFd, name);
  } else if (S_ISDIR(st.stx_mode)) {
    if (!IsOtherMount(st, device)) subdirs.emplace_back(name);
  } else if (S_ISREG(st.stx_mode)) {
    w.total += static_cast<int64_t>(st.stx_size);
  }
}

// Reads the whole directory `dirFd` once, adding its files' sizes to the total. Returns the
// names of its subdirectories in the order the file system gives them; a read error ends
// the list where it happens.
std::vector<std::string> ReadDirectory(WalkState& w, int dirFd, dev_t device) {
  std::vector<std::string> subdirs;
  ForEachEntry(dirFd, w.entries, [&](const dirent64& entry) { TakeEntry(w, dirFd, device, entry, subdirs); });
  return subdirs;
}

// Lists and writes one directory found, before its own subtree.
void RecordDirectory(WalkState& w, const std::string& dosPath) {
  if (w.progress) w.progress(dosPath);
  if (w.list) {
    int& count = *w.count;
    ++count;
    if (count > static_cast<int>(w.list->size()) - 1) w.list->resize(count + 11);
    (*w.list)[count] = dosPath;
  }
  if (w.out) w.out->WriteLine(dosPath);
  w.ui.Yield();
}

// The subdirectories of the folder `hostDir`, read with the folder open and closed again
// before any of them is entered, so a walk holds one descriptor however deep the tree.
// Empty when it cannot be opened, is a link, or lies on another device than `device`.
std::vector<std::string> SubdirectoriesOf(WalkState& w, const std::string& hostDir, dev_t device, int openFlags) {
  const UniqueFd dir(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | openFlags));
  struct stat st;
  if (!dir.valid() || fstat(dir.get(), &st) != 0 || st.st_dev != device) return {};
  return ReadDirectory(w, dir.get(), device);
}

void WalkBelow(WalkState& w, const std::string& hostDir, dev_t device, const std::string& dosDir, int openFlags) {
  for (const std::string& name : SubdirectoriesOf(w, hostDir, device, openFlags)) {
    const std::string dosPath = JoinPath(dosDir, name);
    RecordDirectory(w, dosPath);
    WalkBelow(w, HostChild(hostDir, name), device, dosPath, O_NOFOLLOW);
  }
}

// The start directory itself is followed when it is a link: the caller named it.
void Walk(WalkState& w, const std::string& dosDir) {
  std::string host;
  try {
    host = platform().ToHost(dosDir, NameFrom::kListing);
  } catch (const DosError&) {
    return;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return;
  WalkBelow(w, host, st.st_dev, dosDir, 0);
}

}  // namespace

int64_t WalkTree(std::string& dir, std::vector<std::string>& list, int& count, const WalkProgress& progress) {
  if (dir.empty()) dir = platform().CurDir();
  WalkState w{.list = &list, .count = &count, .progress = progress, .ui = platform().ui()};
  Walk(w, dir);
  return w.total;
}

void WalkTreeList(std::string& dir, std::vector<std::string>& list, int& count, const WalkProgress& progress) {
  if (dir.empty()) dir = platform().CurDir();
  // Only the directories are wanted: files need no look.
  WalkState w{.list = &list, .count = &count, .wantsSizes = false, .progress = progress, .ui = platform().ui()};
  Walk(w, dir);
  if (list.empty()) list.resize(1);
  list[0] = dir;
}

void WalkTreeToFile(const std::string& dir, TextFileWriter& out, const WalkProgress& progress) {
  WalkState w{.out = &out, .wantsSizes = false, .progress = progress, .ui = platform().ui()};
  Walk(w, dir.empty() ? platform().CurDir() : dir);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

}  // namespace dovra
