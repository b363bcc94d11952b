// Files to and from the desktop's other programs: dragged out of the list, dropped on the
// list, a folder of the tree or a drive button, and Ctrl+C and Ctrl+V through the clipboard.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/drive_services.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/file_drops.h"
#include "toolkit/list_box.h"

namespace dovra {

// The three drop places share one handler, take, and differ only in how a point under the mouse
// becomes a target folder. A lambda that returns no value has found no folder or drive at that
// point; the list ignores the point and gives the folder it shows.
void frmDovra::ConnectFileHandover() {
  List1->setDragData([this] { return SelectedFilesData(); });
  connect(List1, &ListBox::copyKey, this, [this] { PutSelectionOnClipboard(); });
  auto take = [this](const HandedUrls& urls, const std::string& target) {
    Guarded([this, &urls, &target] { TakeHandedUrls(urls, target); });
  };
  AcceptFileDrops(*List1, [this](QPoint) { return std::optional<std::string>(File1.path()); }, take);
  AcceptFileDrops(
      *Dir1,
      [this](QPoint at) -> std::optional<std::string> {
        const int entry = Dir1->entryAt(Dir1->mapToGlobal(at));
        if (entry < 0) return std::nullopt;
        return Dir1->entryPath(entry);
      },
      take);
  AcceptFileDrops(
      *Toolbar1,
      [this](QPoint at) -> std::optional<std::string> {
        const char drive = Toolbar1->DriveAt(Toolbar1->mapToGlobal(at));
        if (drive == 0) return std::nullopt;
        // Letter C becomes "C:", the two-character form by which TakeHandedUrls tells a drive from
        // a folder.
        return std::string(1, drive) + ":";
      },
      take);
  auto* paste = new QAction(this);
  paste->setObjectName("paste");
  paste->setShortcut(QKeySequence::Paste);
  paste->setShortcutContext(Qt::WindowShortcut);
  // A shortcut works only once its action belongs to a widget; added to the window, it answers
  // whichever child has the focus.
  addAction(paste);
  connect(paste, &QAction::triggered, this, [this] { Guarded([this] { PasteFiles(); }); });
}

// Returns null when nothing is selected. The names in the list are the program's own, so each is
// turned into a host path before other programs see it.
QMimeData* frmDovra::SelectedFilesData() const {
  const Selection selection = CollectSelected();
  if (selection.empty()) return nullptr;
  std::vector<std::string> hostPaths;
  for (const DirEntry& file : selection.files()) {
    hostPaths.push_back(platform().ToHost(FullPath(selection.folder(), file.name), NameFrom::kListing));
  }
  return FilesMimeData(hostPaths);
}

void frmDovra::PutSelectionOnClipboard() {
  // The clipboard takes ownership of the data, so it is not deleted here. With nothing selected
  // the clipboard keeps what it held.
  if (QMimeData* data = SelectedFilesData()) QGuiApplication::clipboard()->setMimeData(data);
}

void frmDovra::PasteFiles() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return;
  const HandedUrls urls = HandedUrlsOf(*data);
  if (!urls.urls.isEmpty()) TakeHandedUrls(urls, File1.path());
}

void frmDovra::TakeHandedUrls(const HandedUrls& urls, const std::string& target) {
  if (!handedFiles_) return;
  HandedFiles files;
  files.move = urls.move;
  // A bare drive such as "C:" means that drive's current directory, not its root, and is looked up
  // only once the drive is ready. A root like "C:\" has three characters and goes the other way.
  if (target.size() == 2) {
    if (!DriveReady(target, true)) return;
    files.targetDir = DirectoryForm(platform().CurDir(target[0]));
  } else {
    files.targetDir = DirectoryForm(target);
  }
  for (const QUrl& url : urls.urls) {
    if (std::optional<std::string> host = HostPathOf(url)) {
      files.hostPaths.push_back(std::move(*host));
    } else {
      // URLs without a host path are handed on too, in display form, so the handler gets both
      // lists.
      files.notLocal.push_back(url.toDisplayString().toStdString());
    }
  }
  handedFiles_(files);
}

}  // namespace dovra
