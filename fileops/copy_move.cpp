#include "fileops/copy_move.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "dialogs/frm_select_fd.h"
#include "fileops/copy_move_logic.h"
#include "mainwin/file_list_logic.h"
#include "mainwin/main_window_port.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

enum class Outcome { kNext, kEndRun };

TwipRect OuterTwips(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  return {PixelsToTwipsX(outer.left()), PixelsToTwipsY(outer.top()), PixelsToTwipsX(outer.width()),
          PixelsToTwipsY(outer.height())};
}

// The target directory the user picks, in directory form; empty after Cancel.
std::string ChooseTarget(MainWindowPort& window, bool move) {
  Ui& ui = platform().ui();
  if (!window.LastTargetDir().empty()) {
    try {
      ChangeToDir(window.LastTargetDir());
    } catch (const DosError& e) {
      ui.MsgBox(e.what(), mb::kExclamation);  // the last target has gone: the selector opens elsewhere
    }
  }
  frmSelectFD& selector = frmSelectFD::Load(window.Window());
  CenterOver(selector, window.Window());
  selector.setCaption(move ? "Directory Selecter  for   MOVE" : "Directory Selecter  for   COPY");
  ui.ShowModal(selector);
  return selector.Tag == "OK" ? DirectoryForm(selector.Dir1->path()) : std::string();
}

// After "Please insert new disk!": the drive is asked again, and a medium mounted at its
// folder meanwhile is the one the copy goes to. False when the user gave up on the drive.
bool RereadDrive(const std::string& targetDir) {
  if (!DriveReady(targetDir, true)) return false;
  DriveTable& drives = platform().drives();
  const Drive* drive = drives.find(targetDir[0]);
  if (drive == nullptr || !drive->mustBeMounted) return true;
  if (const std::optional<MountEntry> mount = CurrentMountAt(drive->hostRoot)) {
    Drive reread = *drive;
    reread.fsType = mount->fsType;
    if (!reread.device.empty()) reread.device = mount->source;
    drives.put(std::move(reread));
  }
  return true;
}

// Whether the room may still be short: a move on its own drive takes no room.
bool NeedsRoom(bool roomCheck, bool move, const std::string& sourceDir, const std::string& targetDir) {
  return roomCheck && !(move && sourceDir[0] == targetDir[0]);
}

class CopyRun {
 public:
  CopyRun(MainWindowPort& window, std::string sourceDir, std::string targetDir, bool move, bool roomCheck)
      : window_(window),
        sourceDir_(std::move(sourceDir)),
        targetDir_(std::move(targetDir)),
        move_(move),
        roomCheck_(NeedsRoom(roomCheck, move, sourceDir_, targetDir_)),
        onFat_(IsOnFatMedia(sourceDir_) || IsOnFatMedia(targetDir_)),
        progress_(window.StartRunProgress(true)) {}

  // One file, as the list described it: the question over an existing target, the room,
  // the copy. kEndRun after a Cancel.
  Outcome File(const DirEntry& file, int i, int n) {
    const std::string& name = file.name;
    const std::string title = CopyTitle(name, targetDir_);
    const std::string source = sourceDir_ + name;
    const std::string target = targetDir_ + name;
    try {
      const std::optional<DirEntry> existing = FindCopyTarget(target);
      if (existing) {
        const int answer = AskOverExisting(file, *existing, NeedsCopy(file, existing, onFat_) == 1, title);
        if (answer == mb::kCancel) return Outcome::kEndRun;
        if (answer == mb::kNo) return Outcome::kNext;
      }
      if (roomCheck_ && !Fits(file)) {
        if (ui().MsgBox(kDiskFullQuestion, mb::kOkCancel | mb::kCritical) != mb::kOk) return Outcome::kEndRun;
        if (!RereadDrive(targetDir_)) return Outcome::kEndRun;
      }
      progress_->ShowFile(EstimateCaption(title, EstimatedSeconds(static_cast<int64_t>(file.size))), true);
      if (move_) {
        MoveFile(source, target);
      } else {
        FileCopy(source, target);
      }
    } catch (const DosError& e) {
      ui().MsgBox(CopyFailureMessage(name, targetDir_, move_, e.what()));
    }
    ui().Yield();
    progress_->ShowDone(i, n);
    return Outcome::kNext;
  }

 private:
  static Ui& ui() { return platform().ui(); }

  int AskOverExisting(const DirEntry& source, const DirEntry& target, bool needsBackup, const std::string& title) {
    const TextWidth width = window_.WindowTextWidth();
    const std::string question =
        ExistingFileQuestion(DetailsLine(source, width), DetailsLine(target, width), targetDir_, needsBackup);
    return ui().MsgBox(question, mb::kYesNoCancel | mb::kInformation, title);
  }

  // A drive that cannot be asked (not ready) is short; one that tells no size is not. A
  // replaced file needs room for its whole new copy.
  bool Fits(const DirEntry& source) const {
    const std::optional<DiskSpace> space = QueryDiskSpace(targetDir_);
    return space && (!space->sizeKnown() || space->freeBytes >= space->TakenBy(source.size));
  }

  MainWindowPort& window_;
  const std::string sourceDir_;
  const std::string targetDir_;
  const bool move_;
  const bool roomCheck_;
  const bool onFat_;
  std::unique_ptr<RunProgress> progress_;
};

// Makes the tree's drive and directory current again (the selector and the last target may
// have moved them), quietly: a tree whose folder has gone is put right by its next change.
void FollowTree(const MainWindowPort& window) {
  const std::string tree = window.ShownFolder();
  try {
    platform().ChDrive(tree[0]);
    platform().ChDir(tree);
  } catch (const DosError&) {
  }
}

void CopyOrMoveSelected(MainWindowPort& window, bool move) {
  const std::optional<Selection> selection = window.CollectSelectedOrTell();
  if (!selection) return;
  CopyMoveFiles(window, *selection, move);
  if (move) {
    window.ReturnToFolder(selection->folder());
  } else {
    FollowTree(window);
  }
  window.MarkDriveButton();
}

}  // namespace

void mnuCopy_Click(MainWindowPort& window) { CopyOrMoveSelected(window, false); }

void mnuMove_Click(MainWindowPort& window) { CopyOrMoveSelected(window, true); }

void CopyMoveFiles(MainWindowPort& window, const Selection& selection, bool move) {
  const std::string target = ChooseTarget(window, move);
  window.SetLastTargetDir(target);
  if (target.empty()) return;
  // Copies killed in the middle left their room taken: it counts as free again.
  RemoveCopyLeftovers(target);
  const std::optional<DiskSpace> space = QueryDiskSpace(target);
  const int n = static_cast<int>(selection.size());
  const bool roomCheck = !space || RoomCheckNeeded(*space, static_cast<int64_t>(selection.bytes()), n);
  CopyRun run(window, DirectoryForm(selection.folder()), target, move, roomCheck);
  for (int i = 1; i <= n; ++i) {
    if (run.File(selection.files()[static_cast<size_t>(i - 1)], i, n) == Outcome::kEndRun) return;
  }
}

void CenterOver(QWidget& dialog, const QWidget& owner) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenPixels = screen != nullptr ? screen->geometry().size() : QSize(0, 0);
  const TwipRect place = CenteredPlace(OuterTwips(dialog), OuterTwips(owner), PixelsToTwipsX(screenPixels.width()),
                                       PixelsToTwipsY(screenPixels.height()));
  dialog.move(TwipsToPixelsX(place.left), TwipsToPixelsY(place.top));
}

}  // namespace dovra
