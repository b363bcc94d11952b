#include "fileops/rename_delete.h"

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "fileops/copy_move_logic.h"
#include "fileops/copy_move_progress.h"
#include "fileops/rename_delete_logic.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

namespace {

enum class Deleted { kDone, kLeft, kFailed };

// Deletes one file; a read-only one only after the user's OK. kFailed after any other
// error, which the apology reports.
Deleted DeleteOne(const std::string& path) {
  Ui& ui = platform().ui();
  for (;;) {
    try {
      DeleteFile(path);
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
  const std::optional<Selection> selection = form.CollectSelectedOrTell();
  if (!selection) return;
  const std::string shown = form.Dir1->path();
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
  Reread(form, shown);
}

void mnuDelete_Click(frmDovra& form) {
  const std::optional<Selection> selection = form.CollectSelectedOrTell();
  if (!selection) return;
  DeleteFiles(form, *selection);
  Reread(form, selection->folder());
}

void DeleteFiles(frmDovra& form, const Selection& selection) {
  const std::string directory = DirectoryForm(selection.folder());
  const int n = static_cast<int>(selection.size());
  Ui& ui = platform().ui();
  if (ui.MsgBox(DeleteQuestion(n), mb::kOkCancel | mb::kQuestion) != mb::kOk) return;
  RunProgress progress(form, false);
  for (int i = 1; i <= n; ++i) {
    const std::string path = directory + selection.files()[static_cast<size_t>(i - 1)].name;
    progress.ShowFile("Deleting " + path, false);
    ui.Yield();
    if (DeleteOne(path) == Deleted::kFailed) {
      ui.MsgBox(kUnexpectedDeleteError, mb::kCritical);
      return;
    }
    progress.ShowDone(i, n);
  }
}

}  // namespace dovra
