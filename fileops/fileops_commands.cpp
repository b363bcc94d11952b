#include "fileops/fileops_commands.h"

#include "fileops/copy_move.h"
#include "fileops/directory_commands.h"
#include "fileops/frm_view_file.h"
#include "fileops/rename_delete.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallFileopsCommands(frmDovra& form) {
  form.SetCommand(Command::Copy, [&form] { mnuCopy_Click(form); });
  form.SetCommand(Command::Move, [&form] { mnuMove_Click(form); });
  form.SetCommand(Command::Rename, [&form] { mnuRename_Click(form); });
  form.SetCommand(Command::Delete, [&form] { mnuDelete_Click(form); });
  for (const Command c : {Command::PopAddDir, Command::AddDir}) form.SetCommand(c, [&form] { popAddDir_Click(form); });
  for (const Command c : {Command::PopKillDir, Command::KillDir}) {
    form.SetCommand(c, [&form] { popKillDir_Click(form); });
  }
  for (const Command c : {Command::PopRENDir, Command::RenameDir}) {
    form.SetCommand(c, [&form] { popRENDir_Click(form); });
  }
  form.SetCommand(Command::PopCopyDir, [&form] { popCopyDir_Click(form); });
  form.SetCommand(Command::CopyDir, [&form] { mnuCopyDir_Click(form); });
  form.SetCommand(Command::ReadDirSize, [&form] { mnuReadDirSize_Click(form); });
  form.SetCommand(Command::View, [&form] { mnuView_Click(form); });
  form.SetCommand(Command::Edit, [&form] { mnuEdit_Click(form); });
}

}  // namespace dovra
