#pragma once
// The commands of the main window as a typed list, each mapped once to its menu item, its
// command-bar button and the keys of the file list that choose it.

#include <optional>
#include <span>

namespace dovra {

enum class Command {
  // File
  Bac, Copy, Move, Rename, Delete, Zip, Unzip, View, Edit, Exit,
  // Directory
  BacDir, AddDir, KillDir, RenameDir, CopyDir, ReadDirSize,
  // Options
  BacSpecial, Preferences, Info,
  // The tree's pop-up menu
  PopAddDir, PopKillDir, PopRENDir, PopCopyDir,
};

enum class Menu { File, Directory, Options, PopUp };

struct CommandItem {
  Command command;
  Menu menu;
  bool separatorBefore;  // a line above the item in its menu
  const char* item;      // the menu item's name: "mnuCopy"
  const char* caption;   // "&Copy"
  const char* word;      // the command word its command-bar button carries; nullptr: no button
  const char* tip;       // the button's tip text
  int picture;           // the button's picture in ImageButtons
  int keys[2];           // List1's key codes that choose it; 0: none
};

// Every command, in the order of the menus and their items.
std::span<const CommandItem> Commands();
// The row of `command`.
const CommandItem& ItemOf(Command command);

// The command-bar buttons from the left; nullopt stands for a separator.
std::span<const std::optional<Command>> CommandBar();

// The command a key code of List1 chooses (any state of Shift, Ctrl and Alt); nullopt for
// any other key.
std::optional<Command> CommandForKey(int key);

}  // namespace dovra
