#include "fileops/fileops_commands.h"

#include "fileops/copy_move.h"
#include "fileops/rename_delete.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallFileopsCommands(frmDovra& form) {
  form.SetCommand("mnuCopy", [&form] { mnuCopy_Click(form); });
  form.SetCommand("mnuMove", [&form] { mnuMove_Click(form); });
  form.SetCommand("mnuRename", [&form] { mnuRename_Click(form); });
  form.SetCommand("mnuDelete", [&form] { mnuDelete_Click(form); });
}

}  // namespace dovra
