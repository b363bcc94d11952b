#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of fileops/.

namespace dovra {

class MainWindowPort;

void InstallFileopsCommands(MainWindowPort& window);

}  // namespace dovra
