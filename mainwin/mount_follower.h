#pragma once
// Follows mount changes for the windows, never under a running command (but where it waits
// for the user to choose a target, DrivesMayChangeHere): a command holds names relative to
// the drive and folder it started on, and a drive table changed under it (the drive on view
// gone, C: current instead) would send them elsewhere.

#include <QObject>
#include <QTimer>
#include <functional>

namespace dovra {

class MountWatcher;

class MountFollower : public QObject {
  Q_OBJECT

 public:
  // Runs `follow` after each change `watcher` tells; a change told while the drives may not
  // change (DrivesMayChange) is followed once they may, once for all such changes.
  MountFollower(MountWatcher& watcher, std::function<void()> follow, QObject* parent = nullptr);

 private:
  void Changed();

  std::function<void()> follow_;
  QTimer later_;  // looks again whether the command has ended
};

}  // namespace dovra
