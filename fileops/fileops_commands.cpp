#include "fileops/fileops_commands.h"

#include "fileops/copy_move.h"
#include "fileops/directory_commands.h"
#include "fileops/frm_view_file.h"
#include "fileops/rename_delete.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallFileopsCommands(frmDovra& form) {
  form.SetCommand("mnuCopy", [&form] { mnuCopy_Click(form); });
  form.SetCommand("mnuMove", [&form] { mnuMove_Click(form); });
  form.SetCommand("mnuRename", [&form] { mnuRename_Click(form); });
  form.SetCommand("mnuDelete", [&form] { mnuDelete_Click(form); });
  for (const char* item : {"popAddDir", "mnuAddDir"}) form.SetCommand(item, [&form] { popAddDir_Click(form); });
  for (const char* item : {"popKillDir", "mnuKillDir"}) form.SetCommand(item, [&form] { popKillDir_Click(form); });
  for (const char* item : {"popRENDir", "mnuRenameDir"}) form.SetCommand(item, [&form] { popRENDir_Click(form); });
  form.SetCommand("popCopyDir", [&form] { popCopyDir_Click(form); });
  form.SetCommand("mnuCopyDir", [&form] { mnuCopyDir_Click(form); });
  form.SetCommand("mnuReadDirSize", [&form] { mnuReadDirSize_Click(form); });
  form.SetCommand("mnuView", [&form] { mnuView_Click(form); });
  form.SetCommand("mnuEdit", [&form] { mnuEdit_Click(form); });
}

}  // namespace dovra
