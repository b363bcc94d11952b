// The menus, the command bar and the routing of keys, buttons and menu items to commands.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <stdexcept>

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

constexpr int kKeyDelete = 46;
constexpr int kKeyEnter = 13;
// F2 renames, as in the desktop's other file managers; the old key table has no code for it.
constexpr int kKeyF2 = kUnmappedKeyBase + Qt::Key_F2;

struct CommandBarButton {
  const char* tip;  // nullptr: a separator
  const char* word;
  int picture;
};

const CommandBarButton kCommandBar[] = {
    {"Copy selected files", "Copy", 2},
    {"Move selected files", "Move", 3},
    {"Rename selected files", "Rename", 4},
    {"Delete selected files", "Delete", 5},
    {"View  file", "View", 6},
    {"Edit file (Note Pad)", "Edit", 7},
    {nullptr, nullptr, 0},
    {"Backup selected files", "BacFiles", 8},
    {"Backup to ZIP (directory + subdirectories)", "BacDir", 9},
    {"Special Backup", "BacSpecial", 10},
    {nullptr, nullptr, 0},
    {"Change programm", "Tools", 11},
    {"End ", "End", 1},
};

struct WordCommand {
  const char* word;
  const char* item;
};

const WordCommand kWordCommands[] = {
    {"Copy", "mnuCopy"},         {"Move", "mnuMove"},     {"Rename", "mnuRename"},
    {"Delete", "mnuDelete"},     {"View", "mnuView"},     {"Edit", "mnuEdit"},
    {"BacFiles", "mnuBac"},      {"BacDir", "mnuBacDir"}, {"BacSpecial", "mnuBacSpecial"},
    {"Tools", "mnuPreferences"}, {"End", "mnuExit"},
};

}  // namespace

void frmDovra::CreateMenus() {
  // Every item starts disabled; SetCommand gives it its command.
  auto item = [this](QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    action->setEnabled(false);
    menuItems_[name] = action;
    const std::string itemName = name;
    connect(action, &QAction::triggered, this, [this, itemName] {
      const auto command = commands_.find(itemName);
      if (command != commands_.end()) Guarded(command->second);
    });
    return action;
  };

  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuBac = item(mnuFile, "mnuBac", "&Back up");
  mnuCopy = item(mnuFile, "mnuCopy", "&Copy");
  mnuMove = item(mnuFile, "mnuMove", "&Move");
  mnuRename = item(mnuFile, "mnuRename", "&Rename");
  mnuDelete = item(mnuFile, "mnuDelete", "Dele&te");
  mnuFile->addSeparator();
  mnuZip = item(mnuFile, "mnuZip", "&Zip");
  mnuUnzip = item(mnuFile, "mnuUnzip", "&Unzip");
  mnuFile->addSeparator();
  mnuView = item(mnuFile, "mnuView", "&View");
  mnuEdit = item(mnuFile, "mnuEdit", "&Edit");
  mnuFile->addSeparator();
  mnuExit = item(mnuFile, "mnuExit", "E&xit");

  mnuDirectory = menuBar()->addMenu("&Directory");
  mnuDirectory->setObjectName("mnuDirectory");
  mnuBacDir = item(mnuDirectory, "mnuBacDir", "Back up (ZIP drive)");
  mnuDirectory->addSeparator();
  mnuAddDir = item(mnuDirectory, "mnuAddDir", "&Add directory");
  mnuKillDir = item(mnuDirectory, "mnuKillDir", "Dele&te directory");
  mnuRenameDir = item(mnuDirectory, "mnuRenameDir", "&Rename directory");
  mnuCopyDir = item(mnuDirectory, "mnuCopyDir", "&Copy directory");
  mnuDirectory->addSeparator();
  mnuReadDirSize = item(mnuDirectory, "mnuReadDirSize", "Read directory &size");

  mnuOptions = menuBar()->addMenu("&Options");
  mnuOptions->setObjectName("mnuOptions");
  mnuBacSpecial = item(mnuOptions, "mnuBacSpecial", "Special &back up");
  mnuOptions->addSeparator();
  mnuPreferences = item(mnuOptions, "mnuPreferences", "&Preferences");
  mnuInfo = item(mnuOptions, "mnuInfo", "&about . . .");

  // The tree's pop-up menu; it has no place in the menu bar.
  PopUp = new QMenu("PopUp", this);
  PopUp->setObjectName("PopUp");
  popAddDir = item(PopUp, "popAddDir", "Add directory");
  popKillDir = item(PopUp, "popKillDir", "Delete directory");
  popRENDir = item(PopUp, "popRENDir", "Rename directory");
  popCopyDir = item(PopUp, "popCopyDir", "Copy directory");

  SetCommand("mnuExit", [this] { mnuExit_Click(); });
  // Preferences waits for the Options dialog, which gives it its command.
  SetCommand("mnuInfo", [this] { mnuInfo_Click(); });
}

void frmDovra::CreateCommandBar() {
  int i = 0;
  for (const CommandBarButton& b : kCommandBar) {
    ++i;
    if (b.tip == nullptr) {
      Toolbar2->setSeparator(i);
      continue;
    }
    Toolbar2->setTipText(i, b.tip);
    Toolbar2->setButtonAccessibleName(i, b.tip);
    Toolbar2->setTag(i, b.word);
    Toolbar2->setImage(i, b.picture);
    // A button is live exactly while its menu item is.
    const QAction* item = menuItem(CommandForWord(b.word));
    Toolbar2->setButtonEnabled(i, item != nullptr && item->isEnabled());
  }
}

QAction* frmDovra::menuItem(const std::string& name) const {
  const auto it = menuItems_.find(name);
  return it == menuItems_.end() ? nullptr : it->second;
}

void frmDovra::SetCommand(const std::string& itemName, std::function<void()> command) {
  QAction* action = menuItem(itemName);
  if (action == nullptr) throw std::out_of_range("no menu item " + itemName);
  commands_[itemName] = std::move(command);
  action->setEnabled(true);
  for (int i = 1; i <= Toolbar2->buttonCount(); ++i) {
    if (!Toolbar2->isSeparator(i) && CommandForWord(Toolbar2->tag(i)) == itemName) Toolbar2->setButtonEnabled(i, true);
  }
}

void frmDovra::RunMenuItem(const std::string& itemName) {
  QAction* action = menuItem(itemName);
  if (action != nullptr && action->isEnabled()) action->trigger();
}

std::string frmDovra::CommandForKey(int key) {
  switch (key) {
    case kKeyDelete:
    case 'T':
      return "mnuDelete";
    case 'C':
      return "mnuCopy";
    case 'M':
      return "mnuMove";
    case 'R':
    case kKeyF2:
      return "mnuRename";
    default:
      return {};
  }
}

std::string frmDovra::CommandForWord(const std::string& word) {
  for (const WordCommand& c : kWordCommands) {
    if (word == c.word) return c.item;
  }
  return {};
}

void frmDovra::List1_KeyDown(int key) {
  if (key == kKeyEnter) {
    OpenFocusedEntry();
    return;
  }
  const std::string item = CommandForKey(key);
  if (!item.empty()) RunMenuItem(item);
}

void frmDovra::OpenFocusedEntry() {
  const int focused = List1->listIndex();
  if (focused < 0 || static_cast<size_t>(focused) >= FileNames.size()) return;
  const std::string& name = FileNames[static_cast<size_t>(focused)];
  if (IsStartable(name)) {
    List1_DblClick();
    return;
  }
  const std::string path = FullPath(File1.path(), name);
  if (!FindFile(path, NameFrom::kListing, kAttrNormal | kAttrHidden | kAttrSystem)) ThrowDosError(kErrFileNotFound, path);
  if (!desktopOpener_->Open(platform().ToHost(path, NameFrom::kListing))) {
    platform().ui().MsgBox("Cannot open " + path + "\rThe desktop has no launcher (xdg-open) to open it with.",
                           mb::kExclamation, {});
  }
}

void frmDovra::Toolbar2_ButtonClick(int index) {
  const std::string item = CommandForWord(Toolbar2->tag(index));
  if (!item.empty()) RunMenuItem(item);
}

void frmDovra::cmdStpBackingAllDir_Click() { gStopFlag = -1; }

void frmDovra::mnuExit_Click() { close(); }

void frmDovra::mnuPreferences_Click() {
  WriteSettings();
  Form_Load();
}

void frmDovra::mnuInfo_Click() {
  frmDovraInfo info(this);
  platform().ui().ShowModal(info);
}

}  // namespace dovra
