#pragma once
// Files as the desktop's other programs exchange them by drag and drop and the clipboard: a
// text/uri-list of file:// URLs, and on the clipboard the markers of the GNOME and KDE file
// managers that tell a cut (move) from a copy.

#include <QList>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace dovra {

// The file:// URL of a host path, its bytes kept as they are (a name that is no UTF-8 too).
QUrl FileUrlOf(const std::string& hostPath);
// The host path a URL names: a file:// URL of this computer (no host, or localhost), its
// bytes as they are; nullopt for any other URL.
std::optional<std::string> HostPathOf(const QUrl& url);

// Data for the clipboard or a drag: `hostPaths` as text/uri-list and, for the file managers
// that read them, as a copy (never a cut) in x-special/gnome-copied-files and
// application/x-kde-cutselection. No plain text: a paste into a text field gets no bare name.
QMimeData* FilesMimeData(const std::vector<std::string>& hostPaths);

// What a drop or the clipboard hands over.
struct HandedUrls {
  QList<QUrl> urls;   // in the order given
  bool move = false;  // to be moved: a file manager's cut, a drop with Shift held
};
// The URLs of `data` (text/uri-list, else GNOME's list), to be moved where a file manager
// marked them as cut (GNOME's "cut" line, KDE's "1"); no URLs when it holds none.
HandedUrls HandedUrlsOf(const QMimeData& data);

}  // namespace dovra
