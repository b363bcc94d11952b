#pragma once
// Opening a file with the application the desktop associates with its type (a PDF in the
// document viewer, a picture in the image viewer), behind an interface so that tests can
// stand in for the desktop.

#include <QUrl>
#include <string>

namespace dovra {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Asks the desktop to open the host file `hostPath` and returns without waiting for the
  // application. False when the desktop could not be asked (no xdg-open, no portal); what
  // the application then makes of the file is not seen here.
  virtual bool Open(const std::string& hostPath) = 0;
};

// The file: URL of an absolute host path with every byte of the name kept: blanks, '*',
// '?', '#', '%' and bytes that are no UTF-8 are percent-encoded, so that the URL stands for
// that one file and never for a pattern or a fragment.
QUrl HostFileUrl(const std::string& hostPath);

// The desktop itself, through QDesktopServices::openUrl (xdg-open on a freedesktop desktop,
// the portal inside a sandbox).
DesktopOpener& SystemDesktopOpener();

}  // namespace dovra
