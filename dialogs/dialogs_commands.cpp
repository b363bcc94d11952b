#include "dialogs/dialogs_commands.h"

#include "dialogs/zip_commands.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallDialogsCommands(frmDovra& form) {
  form.SetCommand("mnuZip", [&form] { mnuZip_Click(form); });
  form.SetCommand("mnuUnzip", [&form] { mnuUnzip_Click(form); });
}

}  // namespace dovra
