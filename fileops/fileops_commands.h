#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of fileops/.

namespace dovra {

class frmDovra;

void InstallFileopsCommands(frmDovra& form);

}  // namespace dovra
