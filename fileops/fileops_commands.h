#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of fileops/,
// and the files dropped or pasted on it to the Copy and Move engines.

namespace dovra {

class MainWindowPort;

void InstallFileopsCommands(MainWindowPort& window);

}  // namespace dovra
