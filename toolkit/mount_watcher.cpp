#include "toolkit/mount_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace dovra {
namespace {

// Long enough to take a mount and its propagated copies as one change, short enough that
// a stick is on the drive bar well within a second.
constexpr int kSettleMs = 150;

}  // namespace

MountWatcher::MountWatcher(const QString& mountInfoPath, QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &MountWatcher::changed);
  fd_ = open(mountInfoPath.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  Consume();  // the mark is cleared by reading the file through
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    Consume();
    settle_.start();
  });
}

MountWatcher::~MountWatcher() {
  delete notifier_;
  if (fd_ >= 0) close(fd_);
}

void MountWatcher::Consume() {
  char buffer[16384];
  lseek(fd_, 0, SEEK_SET);
  while (read(fd_, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace dovra
