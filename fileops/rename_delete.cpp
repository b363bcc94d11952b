/*
 * Renames or deletes the files selected in the main window, asking the user on the way. Both
 * commands take the selection once, work through it file by file and return to the folder at the
 * end, even when the user cancelled. Rename reports a failure and goes on to the next file, while
 * Delete stops at an unexpected one. DeleteOne handles a single file, and its result decides
 * whether the run in DeleteFiles continues.
 */
#include "fileops/rename_delete.h"

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/trash.h"
#include "core/text_helpers.h"
#include "fileops/rename_delete_logic.h"
#include "mainwin/globals.h"
#include "mainwin/main_window_port.h"

namespace dovra {

namespace {

enum class Deleted { kDone, kLeft, kFailed };

// Deletes one file; a read-only one only after the user's OK. With a trash the file goes
// there, for good only where the trash cannot take it. kFailed after any other error, which
// the apology reports.
Deleted DeleteOne(const std::string& path, const std::optional<TrashCan>& trash) {
  Ui& ui = platform().ui();
  // Goes round again only after the user's OK and a successful SetAttr; a second access error asks
  // again, so the loop ends by deletion, Cancel or another failure.
  for (;;) {
    try {
      if (!trash || !MoveFileToTrash(*trash, path)) DeleteFile(path);
      return Deleted::kDone;
    } catch (const DosError& e) {
      if (e.number() != kErrPathFileAccess) return Deleted::kFailed;
      if (ui.MsgBox(ReadOnlyQuestion(path), mb::kOkCancel | mb::kCritical) != mb::kOk) return Deleted::kLeft;
    }
    try {
      SetAttr(path, kAttrNormal);
    } catch (const DosError&) {
      return Deleted::kFailed;
    }
  }
}

}  // namespace

void mnuRename_Click(MainWindowPort& window) {
  const std::optional<Selection> selection = window.CollectSelectedOrTell();
  if (!selection) return;
  const std::string shown = window.ShownFolder();
  // Name gets the names relative to the current folder, so the shown folder is made current first;
  // the drive is its first character, so `shown` must not be empty.
  platform().ChDrive(shown[0]);
  platform().ChDir(shown);
  Ui& ui = platform().ui();
  for (const DirEntry& file : selection->files()) {
    const std::string& name = file.name;
    const std::string newName = ui.InputBox(RenamePrompt(name), "RENAME", name);
    if (newName.empty() || newName == name) continue;
    try {
      Name(name, newName);
    } catch (const DosError& e) {
      ui.MsgBox(RenameFailureMessage(name, newName, e.what()), mb::kExclamation);
    }
  }
  window.ReturnToFolder(shown);
}

void mnuDelete_Click(MainWindowPort& window) {
  const std::optional<Selection> selection = window.CollectSelectedOrTell();
  if (!selection) return;
  DeleteFiles(window, *selection);
  window.ReturnToFolder(selection->folder());
}

void DeleteFiles(MainWindowPort& window, const Selection& selection) {
  const std::string directory = DirectoryForm(selection.folder());
  const int n = static_cast<int>(selection.size());
  Ui& ui = platform().ui();
  if (ui.MsgBox(DeleteQuestion(n), mb::kOkCancel | mb::kQuestion) != mb::kOk) return;
  const std::unique_ptr<RunProgress> progress = window.StartRunProgress(false);
  // Looked for only after the OK, as it may make the disk's trash folder.
  const std::optional<TrashCan> trash = gDeleteToTrash ? TrashCanOf(directory) : std::nullopt;
  for (int i = 1; i <= n; ++i) {
    const std::string path = directory + selection.files()[static_cast<size_t>(i - 1)].name;
    progress->ShowFile("Deleting " + path, false);
    ui.Yield();
    // kLeft counts as dealt with: if the second of three files is left, ShowDone(2, 3) follows and
    // the third has its turn.
    if (DeleteOne(path, trash) == Deleted::kFailed) {
      ui.MsgBox(kUnexpectedDeleteError, mb::kCritical);
      return;
    }
    progress->ShowDone(i, n);
  }
}

}  // namespace dovra
