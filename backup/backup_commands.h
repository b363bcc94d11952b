#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of backup/.

namespace dovra {

class MainWindowPort;

void InstallBackupCommands(MainWindowPort& window);

}  // namespace dovra
