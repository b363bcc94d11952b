/*
 * Binds the main window's file and folder commands to the click handlers that carry them out, and
 * routes files handed to the window to CopyHandedFiles.
 */
#include "fileops/fileops_commands.h"

#include "fileops/copy_move.h"
#include "fileops/copy_move_handed.h"
#include "fileops/directory_commands.h"
#include "fileops/frm_view_file.h"
#include "fileops/rename_delete.h"
#include "mainwin/main_window_port.h"

namespace dovra {

// The handlers hold `window` by reference and are given to that same window, so they must not be
// run once it is gone.
void InstallFileopsCommands(MainWindowPort& window) {
  window.SetCommand(Command::Copy, [&window] { mnuCopy_Click(window); });
  window.SetCommand(Command::Move, [&window] { mnuMove_Click(window); });
  window.SetCommand(Command::Rename, [&window] { mnuRename_Click(window); });
  window.SetCommand(Command::Delete, [&window] { mnuDelete_Click(window); });
  // Two commands share one handler here; the lambda takes in only `window`, so the handler cannot
  // tell which of the two was used.
  for (const Command c : {Command::PopAddDir, Command::AddDir}) {
    window.SetCommand(c, [&window] { popAddDir_Click(window); });
  }
  for (const Command c : {Command::PopKillDir, Command::KillDir}) {
    window.SetCommand(c, [&window] { popKillDir_Click(window); });
  }
  for (const Command c : {Command::PopRENDir, Command::RenameDir}) {
    window.SetCommand(c, [&window] { popRENDir_Click(window); });
  }
  window.SetCommand(Command::PopCopyDir, [&window] { popCopyDir_Click(window); });
  window.SetCommand(Command::CopyDir, [&window] { mnuCopyDir_Click(window); });
  window.SetCommand(Command::ReadDirSize, [&window] { mnuReadDirSize_Click(window); });
  window.SetCommand(Command::View, [&window] { mnuView_Click(window); });
  window.SetCommand(Command::Edit, [&window] { mnuEdit_Click(window); });
  window.SetHandedFilesHandler([&window](const MainWindowPort::HandedFiles& files) { CopyHandedFiles(window, files); });
}

}  // namespace dovra
