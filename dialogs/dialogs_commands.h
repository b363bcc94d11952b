#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of dialogs/.

namespace dovra {

class MainWindowPort;

void InstallDialogsCommands(MainWindowPort& window);

}  // namespace dovra
