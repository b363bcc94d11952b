#pragma once
// Tells when something is mounted or unmounted: the kernel marks /proc/self/mountinfo
// with POLLPRI on every change of the mount table.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace dovra {

class MountWatcher : public QObject {
  Q_OBJECT

 public:
  // Watches `mountInfoPath` (another path in tests). Watches nothing when it cannot be
  // opened: drives then stay as they were read at start.
  explicit MountWatcher(const QString& mountInfoPath = "/proc/self/mountinfo", QObject* parent = nullptr);
  ~MountWatcher() override;

  bool watching() const { return fd_ >= 0; }

 signals:
  // Once per burst of changes (a mount often comes with several), shortly after the
  // last one.
  void changed();

 private:
  void Consume();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer settle_;
};

}  // namespace dovra
