// Copy directory: the tree shown goes, with all below it, into a directory the user picks,
// copied by the external xcopy32 in the background.

#include <QPointer>
#include <filesystem>
#include <optional>

#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "core/text_helpers.h"
#include "dialogs/frm_select_fd.h"
#include "fileops/directory_commands.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/panel3d.h"

namespace dovra {

namespace {

// Colour 4 of the 16-colour palette.
const QColor kDarkRed(128, 0, 0);

// Whether the folder `dosPath` is `dosDir` or lies below it, on the disk (links and case
// resolved), so that no spelling of the path slips past.
bool LiesInOrIs(const std::string& dosPath, const std::string& dosDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(platform().ToHost(dosPath, NameFrom::kListing), ec);
  const fs::path dir = fs::weakly_canonical(platform().ToHost(dosDir, NameFrom::kListing), ec);
  const std::string p = path.string();
  const std::string d = dir.string();
  return p == d || p.starts_with(d.ends_with('/') ? d : d + "/");
}

// The status line as it was before the copy started: its caption and colours.
struct SavedStatus {
  explicit SavedStatus(const frmDovra& form)
      : caption(form.lblStatus->caption()), palette(form.lblStatus->palette()) {}
  void PutBack(frmDovra& form) const {
    form.lblStatus->setPalette(palette);
    form.lblStatus->setCaption(caption);
  }
  // The same, only while the status line still shows `shown`: once the user has moved on,
  // what it shows now is newer than what was saved.
  void PutBackOver(frmDovra& form, const std::string& shown) const {
    if (form.lblStatus->caption() == shown) PutBack(form);
  }
  std::string caption;
  QPalette palette;
};

// Shows the copying text in red; returns it.
std::string ShowCopying(frmDovra& form, const std::string& source, const std::string& newDir) {
  QPalette red = form.lblStatus->palette();
  red.setColor(QPalette::WindowText, kDarkRed);
  form.lblStatus->setPalette(red);
  form.lblStatus->setCaption("Copying " + source + " to " + newDir + "       (including subdirectories)");
  return form.lblStatus->caption();
}

// False when the user would rather not copy onto the existing directory.
bool MayCopyOnto(const std::string& newDir) {
  Ui& ui = platform().ui();
  const std::optional<DirEntry> existing = FindFile(newDir, NameFrom::kTarget, kAttrDirectory | kAttrHidden | kAttrSystem);
  if (!existing) {
    MkDir(newDir);
    return true;
  }
  const std::string question =
      newDir + " already exists ! Existing files will be overwritten without warning!\rDo you want to proceed ?";
  if (ui.MsgBox(question, mb::kYesNo | mb::kCritical, "Copy directory") == mb::kYes) return true;
  ui.MsgBox("Dovra recommands to use BACK UP command !", mb::kOkOnly | mb::kInformation, "Copy directory");
  return false;
}

}  // namespace

std::string CopyFailedText(const std::string& dir, const std::string& newDir, const ProgramExit& exit) {
  const std::string reason = XcopyFailureReason(platform(), exit, newDir);
  return "Copying " + dir + " to " + newDir + " failed:\r" +
         (reason.empty() ? "the copy program ended with code " + std::to_string(exit.exitCode) : reason);
}

void popCopyDir_Click(frmDovra& form) {
  Ui& ui = platform().ui();
  const std::string shown = form.Dir1->path();
  if (RefusedAsDriveRoot(shown, "copy")) return;
  frmSelectFD& selector = frmSelectFD::Load(form);
  selector.setCaption("COPY Directory ");
  ui.ShowModal(selector);
  if (selector.Tag != "OK") return;
  const std::string target = selector.Dir1->path();
  const std::string newDir = CollapsedPath(target + "\\" + LastField(shown, "\\"));
  if (LiesInOrIs(target, shown)) {
    ui.MsgBox(shown + " cannot be copied into itself: " + target + " lies in " + shown + ".",
              mb::kOkOnly | mb::kExclamation, "Copy directory");
    return;
  }
  if (!MayCopyOnto(newDir)) return;

  const std::string source = CollapsedPath(shown + "\\*.*  ");
  const SavedStatus saved(form);
  const std::string copying = ShowCopying(form, source, newDir);
  ui.SetBusy(true);
  try {
    StartProgram("xcopy32 " + source + newDir + " /s/e  ", kWindowHidden,
                 [window = QPointer<frmDovra>(&form), saved, copying, shown, newDir](const ProgramExit& exit) {
                   if (exit.exitCode == 0) return;
                   if (window) saved.PutBackOver(*window, copying);
                   platform().ui().MsgBox(CopyFailedText(shown, newDir, exit), mb::kOkOnly | mb::kCritical,
                                          "Copy directory");
                 });
  } catch (...) {
    saved.PutBack(form);
    ui.SetBusy(false);
    throw;
  }
  ui.SetBusy(false);
}

void mnuCopyDir_Click(frmDovra& form) {
  popCopyDir_Click(form);
  form.MarkDriveButton();
}

}  // namespace dovra
