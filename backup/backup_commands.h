#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of backup/.

namespace dovra {

class frmDovra;

void InstallBackupCommands(frmDovra& form);

}  // namespace dovra
