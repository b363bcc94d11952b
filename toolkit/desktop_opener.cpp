#include "toolkit/desktop_opener.h"

#include <QByteArray>
#include <QDesktopServices>

namespace dovra {

namespace {

class SystemOpener : public DesktopOpener {
 public:
  bool Open(const std::string& hostPath) override { return QDesktopServices::openUrl(HostFileUrl(hostPath)); }
};

}  // namespace

QUrl HostFileUrl(const std::string& hostPath) {
  // QUrl::fromLocalFile would take the name as text and lose bytes that are no UTF-8.
  const QByteArray encoded = QByteArray::fromStdString(hostPath).toPercentEncoding("/");
  return QUrl::fromEncoded("file://" + encoded, QUrl::StrictMode);
}

DesktopOpener& SystemDesktopOpener() {
  static SystemOpener opener;
  return opener;
}

}  // namespace dovra
