/*
 * Holds the main window's commands in one constant table and answers lookups from it: by command,
 * by key, or as a whole for building menus. A command's enum value is its index in the table,
 * which a compile-time check enforces. The command bar is a separate list of commands, because its
 * order differs from that of the menus; a button's word, tip and picture are found in the
 * command's row.
 */
#include "mainwin/commands.h"

#include <Qt>
#include <algorithm>
#include <iterator>

#include "toolkit/list_box.h"

namespace dovra {

namespace {

constexpr int kKeyDelete = 46;
// F2 renames, as in the desktop's other file managers; the old key table has no code for it.
constexpr int kKeyF2 = kUnmappedKeyBase + Qt::Key_F2;

// Rows must stand in the order of the enum. A row without a button has nullptr for word and tip
// and picture 0. Keys left out become 0, so {'C'} means 'C' and no second key.
constexpr CommandItem kCommands[] = {
    {Command::Bac, Menu::File, false, "mnuBac", "&Back up", "BacFiles", "Backup selected files", 8, {}},
    {Command::Copy, Menu::File, false, "mnuCopy", "&Copy", "Copy", "Copy selected files", 2, {'C'}},
    {Command::Move, Menu::File, false, "mnuMove", "&Move", "Move", "Move selected files", 3, {'M'}},
    {Command::Rename, Menu::File, false, "mnuRename", "&Rename", "Rename", "Rename selected files", 4, {'R', kKeyF2}},
    {Command::Delete, Menu::File, false, "mnuDelete", "Dele&te", "Delete", "Delete selected files", 5,
     {kKeyDelete, 'T'}},
    {Command::Zip, Menu::File, true, "mnuZip", "&Zip", nullptr, nullptr, 0, {}},
    {Command::Unzip, Menu::File, false, "mnuUnzip", "&Unzip", nullptr, nullptr, 0, {}},
    {Command::View, Menu::File, true, "mnuView", "&View", "View", "View  file", 6, {}},
    {Command::Edit, Menu::File, false, "mnuEdit", "&Edit", "Edit", "Edit file (Note Pad)", 7, {}},
    {Command::Exit, Menu::File, true, "mnuExit", "E&xit", "End", "End ", 1, {}},
    {Command::BacDir, Menu::Directory, false, "mnuBacDir", "Back up (ZIP drive)", "BacDir",
     "Backup to ZIP (directory + subdirectories)", 9, {}},
    {Command::AddDir, Menu::Directory, true, "mnuAddDir", "&Add directory", nullptr, nullptr, 0, {}},
    {Command::KillDir, Menu::Directory, false, "mnuKillDir", "Dele&te directory", nullptr, nullptr, 0, {}},
    {Command::RenameDir, Menu::Directory, false, "mnuRenameDir", "&Rename directory", nullptr, nullptr, 0, {}},
    {Command::CopyDir, Menu::Directory, false, "mnuCopyDir", "&Copy directory", nullptr, nullptr, 0, {}},
    {Command::ReadDirSize, Menu::Directory, true, "mnuReadDirSize", "Read directory &size", nullptr, nullptr, 0, {}},
    {Command::BacSpecial, Menu::Options, false, "mnuBacSpecial", "Special &back up", "BacSpecial", "Special Backup",
     10, {}},
    {Command::Preferences, Menu::Options, true, "mnuPreferences", "&Preferences", "Tools", "Change programm", 11, {}},
    {Command::Info, Menu::Options, false, "mnuInfo", "&about . . .", nullptr, nullptr, 0, {}},
    {Command::PopAddDir, Menu::PopUp, false, "popAddDir", "Add directory", nullptr, nullptr, 0, {}},
    {Command::PopKillDir, Menu::PopUp, false, "popKillDir", "Delete directory", nullptr, nullptr, 0, {}},
    {Command::PopRENDir, Menu::PopUp, false, "popRENDir", "Rename directory", nullptr, nullptr, 0, {}},
    {Command::PopCopyDir, Menu::PopUp, false, "popCopyDir", "Copy directory", nullptr, nullptr, 0, {}},
};

// A command listed here needs a word, tip and picture in its row.
constexpr std::optional<Command> kCommandBar[] = {
    Command::Copy, Command::Move, Command::Rename, Command::Delete, Command::View, Command::Edit,
    std::nullopt,
    Command::Bac, Command::BacDir, Command::BacSpecial,
    std::nullopt,
    Command::Preferences, Command::Exit,
};

// Each command has its row, at the place of its value.
constexpr bool EveryCommandInItsRow() {
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    if (kCommands[i].command != static_cast<Command>(i)) return false;
  }
  // Catches a missing or surplus row at the end, which the loop can't see: PopCopyDir has the
  // value 22, so 23 rows are required. It must stay the last enumerator for this to hold.
  return std::size(kCommands) == static_cast<size_t>(Command::PopCopyDir) + 1;
}
static_assert(EveryCommandInItsRow());

}  // namespace

std::span<const CommandItem> Commands() { return kCommands; }

// Indexes without a search or range check, relying on the assertion above and on `command` being a
// named enumerator.
const CommandItem& ItemOf(Command command) { return kCommands[static_cast<size_t>(command)]; }

std::span<const std::optional<Command>> CommandBar() { return kCommandBar; }

std::optional<Command> CommandForKey(int key) {
  for (const CommandItem& c : kCommands) {
    // Key 0 is refused because it fills the unused places and would otherwise choose Bac, the
    // first row. The first matching row wins, so a key should stand in one row only. Letters match
    // as capitals: 'T' gives Delete, 't' nothing.
    if (key != 0 && std::ranges::find(c.keys, key) != std::end(c.keys)) return c.command;
  }
  return std::nullopt;
}

}  // namespace dovra
