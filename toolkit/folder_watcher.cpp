/*
 * Follows one folder through inotify and reports its changes in batches. Consume drains the events
 * into entriesChanged_ and written_, Pending sets the timer, and Tell emits one signal when it
 * fires. A second watch on the parent notices the folder leaving its path. If inotify cannot be
 * set up, fd_ stays -1 and watch only records the folder.
 */
#include "toolkit/folder_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

namespace dovra {
namespace {

constexpr uint32_t kWritten = IN_MODIFY | IN_CLOSE_WRITE;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | kWritten |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kParentEvents = IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The watched folder itself is gone from its path (a moved folder's watch would follow it).
constexpr uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, &FolderWatcher::Tell);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::Consume);
}

FolderWatcher::~FolderWatcher() {
  // The notifier must go first, since it still listens on the descriptor closed next.
  delete notifier_;
  if (fd_ >= 0) close(fd_);
}

void FolderWatcher::watch(const std::string& hostFolder) {
  // A folder removed and made again under its name needs a watch of its own.
  const bool watchesAll = folderWatch_ >= 0 && (parentWatch_ >= 0 || !wantsParent_);
  // Watching the same folder again keeps pending changes, unless Forget has dropped a watch; then
  // both are set anew.
  if (hostFolder == folder_ && (watchesAll || folder_.empty())) return;
  Unwatch();
  folder_ = hostFolder;
  if (fd_ < 0 || folder_.empty()) return;
  const std::filesystem::path path(folder_);
  folderName_ = path.filename().string();
  folderWatch_ = inotify_add_watch(fd_, folder_.c_str(), kFolderEvents);
  const std::string parent = path.parent_path().string();
  // "/" has no file name and is its own parent, so it gets no second watch.
  wantsParent_ = !folderName_.empty() && parent != folder_;
  if (wantsParent_) parentWatch_ = inotify_add_watch(fd_, parent.c_str(), kParentEvents);
}

void FolderWatcher::Unwatch() {
  for (int* wd : {&folderWatch_, &parentWatch_}) {
    if (*wd >= 0) inotify_rm_watch(fd_, *wd);
    *wd = -1;
  }
  folder_.clear();
  folderName_.clear();
  wantsParent_ = false;
  entriesChanged_ = false;
  written_.clear();
  settle_.stop();
}

void FolderWatcher::Forget(int& wd) {
  inotify_rm_watch(fd_, wd);  // fails harmlessly where the kernel dropped it already
  wd = -1;
}

void FolderWatcher::Consume() {
  alignas(inotify_event) std::array<char, 16384> buffer;
  bool any = false;
  for (;;) {
    // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop
    // ends.
    const ssize_t length = read(fd_, buffer.data(), buffer.size());
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      // event.len counts the NUL padding too: the string stops at the first NUL, while the step to
      // the next event must use the full length.
      const std::string name = event.len > 0 ? std::string(buffer.data() + at + sizeof event) : std::string();
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & IN_Q_OVERFLOW) {
        // The kernel dropped events, so nobody knows which names changed and the whole folder must
        // be read again.
        entriesChanged_ = any = true;
      } else if (event.wd == folderWatch_ && folderWatch_ >= 0) {
        // Counts as a mere write only when no other bit but IN_ISDIR is set and a name is given.
        if ((event.mask & kWritten) != 0 && (event.mask & ~kWritten & ~IN_ISDIR) == 0 && !name.empty()) {
          written_.insert(name);
        } else {
          entriesChanged_ = true;
        }
        if (event.mask & kGone) Forget(folderWatch_);
        any = true;
      } else if (event.wd == parentWatch_ && parentWatch_ >= 0 && (name.empty() || name == folderName_)) {
        // Reached only for events about the parent itself or bearing the folder's name; its
        // siblings are skipped.
        if (event.mask & kGone) Forget(parentWatch_);
        entriesChanged_ = any = true;
      }
    }
  }
  if (any) Pending();
}

void FolderWatcher::Pending() {
  // An idle timer means a new burst. Each change restarts the timer with 200 ms or what is left of
  // 500: a change 400 ms after the first waits 100 more.
  if (!settle_.isActive()) firstUntold_.start();
  const qint64 waited = firstUntold_.elapsed();
  settle_.start(static_cast<int>(std::clamp<qint64>(kLongestWaitMs - waited, 0, kSettleMs)));
}

void FolderWatcher::Tell() {
  if (entriesChanged_) {
    entriesChanged_ = false;
    // Reading the folder again covers the written files too, so they need no signal of their own.
    written_.clear();
    emit entriesChanged();
    return;
  }
  if (written_.empty()) return;
  QStringList names;
  for (const std::string& name : written_) names << QString::fromStdString(name);
  written_.clear();
  emit filesWritten(names);
}

}  // namespace dovra
