#include "fileops/rename_delete.h"

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/trash.h"
#include "fileops/copy_move.h"
#include "fileops/copy_move_logic.h"
#include "fileops/copy_move_progress.h"
#include "fileops/rename_delete_logic.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

namespace {

enum class Deleted { kDone, kLeft, kFailed };

// Deletes one file; a read-only one only after the user's OK. With a trash the file goes
// there, for good only where the trash cannot take it. kFailed after any other error, which
// the apology reports.
Deleted DeleteOne(const std::string& path, const std::optional<TrashCan>& trash) {
  Ui& ui = platform().ui();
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

// The tree on `dir` again and the list read anew.
void Reread(frmDovra& form, const std::string& dir) {
  form.Dir1->setPathSilently(dir);
  form.Dir1_Change();
}

}  // namespace

void mnuRename_Click(frmDovra& form) {
  FileSelection s;
  if (!CollectForCommand(form, s)) return;
  const std::string shown = form.Dir1->path();
  platform().ChDrive(shown[0]);
  platform().ChDir(shown);
  Ui& ui = platform().ui();
  for (int i = 1; i <= s.n; ++i) {
    const std::string& name = s.names[static_cast<size_t>(i)];
    const std::string newName = ui.InputBox(RenamePrompt(name), "RENAME", name);
    if (newName.empty() || newName == name) continue;
    try {
      Name(name, newName);
    } catch (const DosError& e) {
      ui.MsgBox(RenameFailureMessage(name, newName, e.what()), mb::kExclamation);
    }
  }
  Reread(form, shown);
}

void mnuDelete_Click(frmDovra& form) {
  FileSelection s;
  if (!CollectForCommand(form, s)) return;
  std::string directory = form.Dir1->path();
  DeleteFiles(form, s.names, s.n, directory);
  Reread(form, directory);
}

void DeleteFiles(frmDovra& form, std::vector<std::string>& names, int n, std::string& directory) {
  directory = DirectoryForm(directory);
  for (int i = 1; i <= n; ++i) names[static_cast<size_t>(i)] = directory + names[static_cast<size_t>(i)];
  Ui& ui = platform().ui();
  if (ui.MsgBox(DeleteQuestion(n), mb::kOkCancel | mb::kQuestion) != mb::kOk) return;
  RunProgress progress(form, false);
  // Looked for only after the OK, as it may make the disk's trash folder.
  const std::optional<TrashCan> trash = gDeleteToTrash ? TrashCanOf(directory) : std::nullopt;
  for (int i = 1; i <= n; ++i) {
    const std::string& path = names[static_cast<size_t>(i)];
    progress.ShowFile("Deleting " + path, false);
    ui.Yield();
    if (DeleteOne(path, trash) == Deleted::kFailed) {
      ui.MsgBox(kUnexpectedDeleteError, mb::kCritical);
      return;
    }
    progress.ShowDone(i, n);
  }
}

}  // namespace dovra
