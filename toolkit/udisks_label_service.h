#pragma once
// Disks' labels written by udisks2 over D-Bus, as the desktop's own disk tools do: a
// desktop user may label the removable disks at the seat without root.

#include <QDBusConnection>
#include <QObject>

#include <optional>
#include <string>

#include "core/platform/volume_label.h"

namespace dovra {

class UdisksLabelService : public QObject, public DiskLabelService {
 public:
  // Talks to udisks on the system bus, connected when first asked (so a start of Dovra
  // never waits for the bus).
  UdisksLabelService() = default;
  // Talks to udisks on `bus` (a test's own).
  explicit UdisksLabelService(const QDBusConnection& bus);

  // Whether the bus is there and udisks on it, running or started by the bus on demand.
  bool Available() override;
  // Calls org.freedesktop.UDisks2.Filesystem.SetLabel on `objectPath` with the label as
  // one D-Bus string and no options. Where udisks wants more than a desktop user's right
  // (a system disk rather than a removable one), the desktop's authentication agent may
  // ask for a password; no answer within five minutes counts as a failure.
  void SetLabel(const std::string& objectPath, const std::string& label, ExitHandler done) override;

 private:
  QDBusConnection& Bus();

  std::optional<QDBusConnection> bus_;
};

}  // namespace dovra
