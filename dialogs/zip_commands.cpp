/*
 * Packs and unpacks archives for the main window by starting PKZIP or PKUNZIP and going on without
 * waiting. Each command gathers its answers first, so a user who backs out has started nothing.
 * What is due when the program ends travels in an exit handler made by ReportEnd, which shows a
 * failure and refreshes the list. Zip also hands its names over in a list file that has to stay
 * until PKZIP has ended, so that command's handler deletes it.
 */
#include "dialogs/zip_commands.h"

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/text_file.h"
#include "core/text_helpers.h"
#include "dialogs/frm_select_fd.h"
#include "dialogs/zip_names.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/main_window_port.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

namespace {

constexpr const char* kReminder = "Please do not forget to close the DOS-BOX on your taskbar !";

using FailureReason = std::string (*)(const ProgramExit& exit, const std::string& archive);

// The archive is not needed here; the parameter is there so that the function fits FailureReason,
// as PkunzipFailureReason does. An empty line makes ArchiveFailedText fall back on the exit code.
std::string ZipFailureReason(const ProgramExit& exit, const std::string&) { return exit.lastErrorLine; }

// Once the program has ended: a failure shown with its reason; when the folder it wrote to
// is still on view, the list read again so what it wrote shows as it ended.
ExitHandler ReportEnd(MainWindowPort& window, const std::string& archive, const std::string& folder,
                      const std::string& title, FailureReason reasonOf) {
  // The handler runs after the command has returned, so the strings are captured by value. `alive`
  // turns null when the window's widget is destroyed; it has to be tested before `window`, which
  // is only a reference.
  return [alive = QPointer<QWidget>(&window.Window()), &window, archive, folder, title,
          reasonOf](const ProgramExit& exit) {
    Ui& ui = platform().ui();
    if (exit.exitCode != 0) {
      ui.MsgBox(ArchiveFailedText(archive, reasonOf(exit, archive), exit.exitCode), mb::kOkOnly | mb::kExclamation,
                title);
    }
    // The folder on view is asked for now, not at the start, so a user who has moved on meanwhile
    // keeps the present list. This runs after a failure too, since the program may have written
    // something before it failed.
    if (alive && NormalizedDirPath(folder) == window.ShownFolder()) RunCommand(ui, [&window] { window.Dir1_Change(); });
  };
}

// Writes the list file in the current directory; its full path, or empty after telling the
// user why it could not be written.
std::string WriteListFile(const std::vector<std::string>& lines) {
  // The full path is kept because the file is deleted later, when another directory may be
  // current.
  const std::string path = DirectoryForm(platform().CurDir()) + kZipListFile;
  try {
    WriteTextLines(path, lines);
  } catch (const DosError& e) {
    platform().ui().MsgBox(std::string("The list file ") + kZipListFile + " cannot be written in " +
                               platform().CurDir() + ", so nothing is packed:\r" + e.what(),
                           mb::kOkOnly | mb::kExclamation, {});
    // The empty path is the sign for mnuZip_Click to stop; the user has had the message already.
    return {};
  }
  return path;
}

void DeleteListFile(const std::string& path) {
  try {
    // A DosError is swallowed because the exit handler calls this before it reports the end:
    // thrown on, it would cost the user that report.
    DeleteFile(path);
  } catch (const DosError&) {
    // Gone already, or its medium with it: nothing is left to clean.
  }
}

}  // namespace

std::string ProposedZipName(const std::string& firstName) { return SplitExt(firstName).base + ".zip"; }

std::vector<std::string> ZipListLines(const Selection& selection) {
  std::vector<std::string> lines;
  for (const DirEntry& file : selection.files()) lines.push_back(DirectoryForm(selection.folder()) + file.name);
  return lines;
}

std::string UnzipQuestion(const std::string& firstName, const std::vector<std::string>& names, int count) {
  std::string question = firstName + " contains " + CountText(count) + " files : \r";
  // Slot 0 is unused, so `names` must hold at least count + 1 strings, as ListZipNames leaves it.
  // With a count of 0 no name follows, but the question is still asked.
  for (int i = 1; i <= count; ++i) question += "\r      " + names[static_cast<size_t>(i)];
  return question + "\r\rDo you want to extract them ?";
}

std::string ArchiveFailedText(const std::string& archive, const std::string& reason, int exitCode) {
  return archive + ":\r" + (reason.empty() ? "the program ended with code " + std::to_string(exitCode) : reason);
}

std::string LeftOutMessage(const std::string& archive, const std::string& target,
                           const std::vector<std::string>& leftOut) {
  std::string message = "These entries of " + archive + " would land or lead outside " + target +
                        " or wipe its disk's label, so they are left out:\r";
  for (const std::string& entry : leftOut) message += "\r      " + entry;
  return message;
}

void mnuZip_Click(MainWindowPort& window) {
  const std::optional<Selection> selected = window.CollectSelectedOrTell();
  if (!selected) return;
  const std::string shown = window.ShownFolder();
  FileDialogSpec spec;
  spec.title = "Enter ZIP file name !";
  spec.filter = "ZIP archives (*.zip)|*.zip|All files (*.*)|*.*";
  spec.initialDir = shown;
  // front() needs at least one file, which is why the command has returned already when there is
  // no selection.
  spec.fileName = ProposedZipName(selected->files().front().name);
  const std::string archive = platform().ui().SaveDialog(spec);
  if (archive.empty()) return;

  // Written only once the archive has its name, so a cancelled dialog leaves no list file behind.
  const std::string listFile = WriteListFile(ZipListLines(*selected));
  if (listFile.empty()) return;
  // The folder to refresh is the archive's, which need not be the one the files come from.
  const ExitHandler reportEnd = ReportEnd(window, archive, FolderOf(archive), "Zip", ZipFailureReason);
  try {
    // The list file is named without its folder, so the directory that was current in
    // WriteListFile must still be current here. ReturnToFolder therefore comes after the start.
    StartProgram("PKZIP " + archive + " @" + kZipListFile + " >nul", kWindowNormal,
                 [listFile, reportEnd](const ProgramExit& exit) {
                   DeleteListFile(listFile);
                   reportEnd(exit);
                 });
  } catch (...) {
    // When the start throws, the exit handler cannot be relied on to remove the list file, so it
    // goes here before the exception travels on.
    DeleteListFile(listFile);
    throw;
  }
  window.ReturnToFolder(shown);
  platform().ui().MsgBox(kReminder, mb::kOkOnly, {});
  window.MarkDriveButton();
}

void mnuUnzip_Click(MainWindowPort& window) {
  Ui& ui = platform().ui();
  const std::optional<Selection> selected = window.CollectSelectedOrTell();
  if (!selected) return;
  const std::string& name = selected->files().front().name;
  const std::string shown = window.ShownFolder();
  const std::string archive = DirectoryForm(shown) + name;
  std::vector<std::string> stored;
  // Has to start at 0: ListZipNames leaves the count alone when the path does not end in "ZIP",
  // and the question then speaks of 0 files.
  int storedCount = 0;
  ListZipNames(archive, stored, storedCount);
  if (ui.MsgBox(UnzipQuestion(name, stored, storedCount), mb::kYesNo | mb::kInformation, "Unzipping") == mb::kNo) {
    return;
  }
  frmSelectFD& selector = frmSelectFD::Load(window.Window());
  selector.setCaption("UNZIP " + archive);
  ui.ShowModal(selector);
  // With any other Tag nothing is started, and only the drive button is marked again.
  if (selector.Tag == "OK") {
    const std::string target = selector.Dir1->path();
    const HostCommand started = StartProgram("PKUNZIP " + archive + " " + target, kWindowNormal,
                                             ReportEnd(window, archive, target, "Unzipping", PkunzipFailureReason));
    window.ReturnToFolder(shown);
    // The entries left out are known as soon as the program is started, so they are told here and
    // not by the exit handler.
    if (!started.leftOut.empty()) {
      ui.MsgBox(LeftOutMessage(archive, target, started.leftOut), mb::kOkOnly | mb::kExclamation, "Unzipping");
    }
    ui.MsgBox(kReminder, mb::kOkOnly, {});
  }
  window.MarkDriveButton();
}

}  // namespace dovra
