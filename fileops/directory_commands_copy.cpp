// Copy directory: the tree shown goes, with all below it, into a directory the user picks,
// copied by the external xcopy32 in the background.

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <optional>

#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "core/text_helpers.h"
#include "dialogs/frm_select_fd.h"
#include "fileops/directory_commands.h"
#include "mainwin/main_window_port.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

namespace {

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

// Shows the copying text in red; returns it.
std::string ShowCopying(MainWindowPort& window, const std::string& source, const std::string& newDir) {
  const std::string copying = "Copying " + source + " to " + newDir + "       (including subdirectories)";
  window.SetStatusLine({copying, true});
  return copying;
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

void popCopyDir_Click(MainWindowPort& window) {
  Ui& ui = platform().ui();
  const std::string shown = window.ShownFolder();
  if (RefusedAsDriveRoot(shown, "copy")) return;
  frmSelectFD& selector = frmSelectFD::Load(window.Window());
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
  // The status line as it was before the copy started.
  const MainWindowPort::StatusText saved = window.StatusLine();
  const std::string copying = ShowCopying(window, source, newDir);
  ui.SetBusy(true);
  try {
    StartProgram("xcopy32 " + source + newDir + " /s/e  ", kWindowHidden,
                 [alive = QPointer<QWidget>(&window.Window()), &window, saved, copying, shown, newDir](
                     const ProgramExit& exit) {
                   if (exit.exitCode == 0) return;
                   // Once the user has moved on, what the status line shows is newer than what was saved.
                   if (alive && window.StatusLine().caption == copying) window.SetStatusLine(saved);
                   platform().ui().MsgBox(CopyFailedText(shown, newDir, exit), mb::kOkOnly | mb::kCritical,
                                          "Copy directory");
                 });
  } catch (...) {
    window.SetStatusLine(saved);
    ui.SetBusy(false);
    throw;
  }
  ui.SetBusy(false);
}

void mnuCopyDir_Click(MainWindowPort& window) {
  popCopyDir_Click(window);
  window.MarkDriveButton();
}

}  // namespace dovra
