#include "dialogs/dialogs_commands.h"

#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallDialogsCommands(frmDovra& form) { (void)form; }

}  // namespace dovra
