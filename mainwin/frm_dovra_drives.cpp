// The drive bar, the path and volume panels and the directory tree.

#include <QMenu>
#include <QPointer>

#include "core/drive_services.h"
#include "core/platform/platform.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/drive_bar.h"
#include "mainwin/drive_bar_logic.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/label_limits.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/panel3d.h"

namespace dovra {

bool FolderExists(const std::string& dosPath) {
  try {
    return ProbeDrive(dosPath, false, NameFrom::kListing);
  } catch (const std::exception&) {
    return false;
  }
}

std::string NearestExistingFolder(std::string dosPath) {
  while (dosPath.size() > 3 && !FolderExists(dosPath)) {
    const size_t cut = dosPath.find_last_of('\\');
    dosPath.resize(cut == std::string::npos || cut < 3 ? 3 : cut);
  }
  return dosPath;
}

void frmDovra::BuildDriveBar() {
  Toolbar1->Build();
  MarkDriveButton();
}

void frmDovra::MarkDriveButton() {
  if (!Dir1->path().empty()) Toolbar1->Press(Dir1->path()[0]);
}

void frmDovra::Form_Paint() {
  const std::string current = platform().CurDir();
  if (!current.empty()) Toolbar1->Press(current[0]);
}

void frmDovra::ShowPath() { lblPath->setCaption(PathCaption(Dir1->path(), File1.pattern())); }

void frmDovra::ShowVolume() {
  shownVolumeLabel_ = GetVolumeLabel(Dir1->path());
  lblVolume->setCaption(VolumeCaption(shownVolumeLabel_));
}

void frmDovra::Toolbar1_ButtonClick(int index) {
  const char drive = Toolbar1->DriveOf(index);
  if (drive == 0) return;
  if (DriveReady(std::string(1, drive) + ":", true)) {
    // Another disk may be in the drive now, without the folder the drive remembers.
    const std::string folder = NearestExistingFolder(platform().CurDir(drive));
    platform().ChDir(folder);
    platform().ChDrive(drive);
    Dir1->setPath(folder);
    ShowVolume();
  } else {
    Toolbar1->Press(platform().CurDir()[0]);
  }
}

void frmDovra::lblVolume_Click() {
  const std::string label = platform().ui().InputBox("Please enter new disk label!", "Dovra", shownVolumeLabel_);
  if (label.empty()) return;
  // The panel shows the disk's own label again once the tool has ended, also after a failure.
  const QPointer<frmDovra> window(this);
  const bool started = RelabelDrive(platform().CurDir(), label, [window] {
    if (window) dovra::RunCommand(platform().ui(), [window] { window->ShowVolume(); });
  });
  if (started) ShowVolume();
}

void frmDovra::Dir1_Change() {
  const std::string path = Dir1->path();
  const std::string shown = File1.path();
  try {
    platform().ChDrive(path[0]);
    platform().ChDir(path);
  } catch (const std::exception&) {
    ReturnToExistingFolder(shown, path != shown && FolderExists(shown));
    throw;
  }
  File1.setPath(path);
  ShowPath();
  ReadShownFolder();
}

void frmDovra::ReadShownFolder() {
  try {
    std::optional<FolderListing> listing = Dir1->takeListingOfChange();
    if (listing && Dir1->path() == File1.path()) {
      File1.refreshFrom(std::move(*listing));
    } else {
      File1.refresh();
    }
  } catch (const std::exception&) {
    // The old folder's names must not stay beside the new folder's path.
    EmptyFileList();
    WatchShownFolder();
    throw;
  }
  WatchShownFolder();
  ReadFileList();
}

void frmDovra::ReturnToExistingFolder(const std::string& shown, bool listStillRight) {
  const std::string folder = NearestExistingFolder(shown);
  try {
    platform().ChDrive(folder[0]);
    platform().ChDir(folder);
  } catch (const std::exception&) {
    // A drive that does not answer keeps what it remembers; the window shows its root.
  }
  Dir1->setPathSilently(folder);
  if (folder == shown && listStillRight) return;
  File1.setPath(folder);
  ShowPath();
  try {
    ReadShownFolder();
  } catch (const std::exception&) {
    // The failure being reported is the first one; the list is empty.
  }
}

void frmDovra::Dir1_Click(int listIndex) { Dir1->setPath(Dir1->entryPath(listIndex)); }

void frmDovra::Dir1_MouseDown(int button, QPoint globalPos) {
  if (button == 2) PopUp->popup(globalPos);
}

}  // namespace dovra
