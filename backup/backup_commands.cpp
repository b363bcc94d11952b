#include "backup/backup_commands.h"

#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallBackupCommands(frmDovra& form) { (void)form; }

}  // namespace dovra
