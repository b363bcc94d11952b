/*
 * Calls follow_ as soon as the drives may change; until then a single-shot timer leads back into
 * Changed, which starts it again.
 */
#include "mainwin/mount_follower.h"

#include <utility>

#include "mainwin/command_dispatch.h"
#include "toolkit/mount_watcher.h"

namespace dovra {
namespace {

constexpr int kLookAgainMs = 200;

}  // namespace

MountFollower::MountFollower(MountWatcher& watcher, std::function<void()> follow, QObject* parent)
    : QObject(parent), follow_(std::move(follow)) {
  later_.setSingleShot(true);
  later_.setInterval(kLookAgainMs);
  connect(&watcher, &MountWatcher::changed, this, &MountFollower::Changed);
  connect(&later_, &QTimer::timeout, this, &MountFollower::Changed);
}

void MountFollower::Changed() {
  if (!DrivesMayChange()) {
    later_.start();
    return;
  }
  // A change can arrive while the timer is still pending; without the stop, follow_ would run
  // again for it.
  later_.stop();
  follow_();
}

}  // namespace dovra
