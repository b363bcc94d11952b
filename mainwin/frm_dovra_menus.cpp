// The menus, the command bar and the routing of keys, buttons and menu items to commands.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/frm_dovra_info.h"
#include "mainwin/globals.h"
#include "toolkit/desktop_opener.h"
#include "toolkit/list_box.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {

namespace {

constexpr int kKeyEnter = 13;

}  // namespace

// Fills menuItems_, which the other command methods look up, so this runs before any of them. The
// map holds one action per command: a command listed twice would leave only its later item
// reachable.
void frmDovra::CreateMenus() {
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuDirectory = menuBar()->addMenu("&Directory");
  mnuDirectory->setObjectName("mnuDirectory");
  mnuOptions = menuBar()->addMenu("&Options");
  mnuOptions->setObjectName("mnuOptions");
  // The tree's pop-up menu; it has no place in the menu bar.
  PopUp = new QMenu("PopUp", this);
  PopUp->setObjectName("PopUp");
  const std::map<Menu, QMenu*> menus = {
      {Menu::File, mnuFile}, {Menu::Directory, mnuDirectory}, {Menu::Options, mnuOptions}, {Menu::PopUp, PopUp}};

  // Every item starts disabled; SetCommand gives it its handler.
  for (const CommandItem& c : Commands()) {
    QMenu* menu = menus.at(c.menu);
    if (c.separatorBefore) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(c.caption));
    action->setObjectName(c.item);
    action->setEnabled(false);
    menuItems_[c.command] = action;
    // The handler is looked up when the item is triggered, not now, so SetCommand can give or
    // replace one later without connecting again.
    connect(action, &QAction::triggered, this, [this, command = c.command] {
      const auto handler = commands_.find(command);
      if (handler != commands_.end()) Guarded(handler->second);
    });
  }

  // SetCommand needs the menu items made by the loop above.
  SetCommand(Command::Exit, [this] { mnuExit_Click(); });
  // Preferences waits for the Options dialog, which gives it its handler.
  SetCommand(Command::Info, [this] { mnuInfo_Click(); });
}

// Runs after CreateMenus, since each button copies the enabled state of its menu item. Separators
// use up a number too, so entry 0 of the table is button 1 and entry 4 is button 5;
// SetCommandEnabled and Toolbar2_ButtonClick count the same way.
void frmDovra::CreateCommandBar() {
  int i = 0;
  for (const std::optional<Command>& command : CommandBar()) {
    ++i;
    if (!command) {
      Toolbar2->setSeparator(i);
      continue;
    }
    const CommandItem& c = ItemOf(*command);
    Toolbar2->setTipText(i, c.tip);
    Toolbar2->setButtonAccessibleName(i, c.tip);
    Toolbar2->setTag(i, c.word);
    Toolbar2->setImage(i, c.picture);
    // A button is live exactly while its menu item is.
    Toolbar2->setButtonEnabled(i, CommandEnabled(*command));
  }
}

// Throws std::out_of_range for a command that has no menu item.
QAction* frmDovra::menuItem(Command command) const { return menuItems_.at(command); }

void frmDovra::SetCommand(Command command, std::function<void()> handler) {
  commands_[command] = std::move(handler);
  SetCommandEnabled(command, true);
}

// Menu item and button change together here; enabling the action directly would leave the button
// behind.
void frmDovra::SetCommandEnabled(Command command, bool enabled) {
  menuItem(command)->setEnabled(enabled);
  const std::span<const std::optional<Command>> bar = CommandBar();
  for (size_t i = 0; i < bar.size(); ++i) {
    // An empty entry, a separator, never equals a command. The loop runs on after a match, so a
    // command placed twice on the bar has both buttons set.
    if (bar[i] == command) Toolbar2->setButtonEnabled(static_cast<int>(i) + 1, enabled);
  }
}

bool frmDovra::CommandEnabled(Command command) const { return menuItem(command)->isEnabled(); }

// Keys and bar buttons go through the menu action, so they share its handler lookup and its
// Guarded call. A disabled command does nothing.
void frmDovra::RunCommand(Command command) {
  QAction* action = menuItem(command);
  if (action->isEnabled()) action->trigger();
}

void frmDovra::List1_KeyDown(int key) {
  // Enter is taken before the key table is asked, so an entry for key 13 there would have no
  // effect in the list.
  if (key == kKeyEnter) {
    OpenFocusedEntry();
    return;
  }
  if (const std::optional<Command> command = CommandForKey(key)) RunCommand(*command);
}

void frmDovra::OpenFocusedEntry() {
  const int focused = List1->listIndex();
  // No focused row gives a negative index, which must be ruled out before the cast to size_t turns
  // it into a huge number.
  if (focused < 0 || static_cast<size_t>(focused) >= ListEntries.size()) return;
  const std::string& name = ListEntries[static_cast<size_t>(focused)].name;
  if (IsStartable(name)) {
    List1_DblClick();
    return;
  }
  const std::string path = FullPath(File1.path(), name);
  // The file may have gone since the list was read. Looking first reports that as a missing file
  // and not as a missing launcher.
  if (!FindFile(path, NameFrom::kListing, kAttrNormal | kAttrHidden | kAttrSystem)) ThrowDosError(kErrFileNotFound, path);
  if (!desktopOpener_->Open(platform().ToHost(path, NameFrom::kListing))) {
    platform().ui().MsgBox("Cannot open " + path + "\rThe desktop has no launcher (xdg-open) to open it with.",
                           mb::kExclamation, {});
  }
}

void frmDovra::Toolbar2_ButtonClick(int index) {
  const std::span<const std::optional<Command>> bar = CommandBar();
  // Buttons count from 1, so button 3 is bar[2]. The test for at least 1 comes first because index
  // 0 would read before the start of the table; a separator holds no command and is passed over.
  if (index >= 1 && static_cast<size_t>(index) <= bar.size() && bar[static_cast<size_t>(index - 1)]) {
    RunCommand(*bar[static_cast<size_t>(index - 1)]);
  }
}

// This only asks for a stop; the copying has to notice it. While no backup panel is shown after
// one has closed, backupStop_ has no stop state and the request does nothing.
void frmDovra::cmdStpBackingAllDir_Click() { backupStop_.request_stop(); }

void frmDovra::mnuExit_Click() { close(); }

void frmDovra::ApplyPreferences() {
  WriteSettings();
  Form_Load();
}

void frmDovra::mnuInfo_Click() {
  // The box is a local variable with this window as its parent, so it is destroyed on return and
  // leaves the window's children before the window could delete it.
  frmDovraInfo info(this);
  platform().ui().ShowModal(info);
}

}  // namespace dovra
