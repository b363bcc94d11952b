/*
 * Takes Copy and Move from the menu click to the engine. Both clicks share one path: the selection
 * is collected, the user picks a target, and RunCopyMove does the work under a progress object
 * that lives as long as the run. Files whose target is already known enter at CopyMoveFilesTo.
 * Picking a target can change the current drive and directory, so the commands set them right
 * afterwards.
 */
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

// Uses the frame's outer edges, since QWidget::move also places a window by its frame.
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
  // The empty string can stand for Cancel because a picked directory is never empty in directory
  // form.
  return selector.Tag == "OK" ? DirectoryForm(selector.Dir1->path()) : std::string();
}

// Makes the tree's drive and directory current again (the selector and the last target may
// have moved them), quietly: a tree whose folder has gone is put right by its next change.
void FollowTree(const MainWindowPort& window) {
  const std::string tree = window.ShownFolder();
  try {
    // The first letter of the shown folder is its drive, so that folder must not be empty.
    platform().ChDrive(tree[0]);
    platform().ChDir(tree);
  } catch (const DosError&) {
  }
}

void CopyOrMoveSelected(MainWindowPort& window, bool move) {
  const std::optional<Selection> selection = window.CollectSelectedOrTell();
  if (!selection) return;
  CopyMoveFiles(window, *selection, move);
  // A move reads the list again even after a Cancel, as some files may have gone by then. A copy
  // takes nothing out of the folder, so following the tree is enough.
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

CopyMoveResult CopyMoveFiles(MainWindowPort& window, const Selection& selection, bool move) {
  const std::string target = ChooseTarget(window, move);
  // Stored before the test for empty, so a Cancel also forgets the earlier target and the next
  // selector is not led there.
  window.SetLastTargetDir(target);
  if (target.empty()) return {};
  return CopyMoveFilesTo(window, selection, target, move);
}

CopyMoveResult CopyMoveFilesTo(MainWindowPort& window, const Selection& selection, const std::string& targetDir,
                               bool move) {
  // Must outlive the run: the engine draws through it, the stop request comes from it, and its end
  // puts the window back, also after an exception.
  const std::unique_ptr<RunProgress> progress = window.StartRunProgress(true);
  CopyControl control;
  control.stop = progress->StopRequest();
  return RunCopyMove(selection, targetDir, move, {platform().ui(), *progress, window.WindowTextWidth()}, control);
}

void CenterOver(QWidget& dialog, const QWidget& owner) {
  // Qt gives a null screen when there is none; the size then counts as 0 by 0.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize screenPixels = screen != nullptr ? screen->geometry().size() : QSize(0, 0);
  const TwipRect place = CenteredPlace(OuterTwips(dialog), OuterTwips(owner), PixelsToTwipsX(screenPixels.width()),
                                       PixelsToTwipsY(screenPixels.height()));
  dialog.move(TwipsToPixelsX(place.left), TwipsToPixelsY(place.top));
}

}  // namespace dovra
