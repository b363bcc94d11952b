#include "backup/backup_commands.h"

#include <QAction>
#include <map>
#include <memory>

#include "backup/backup_activity.h"
#include "backup/backup_engine.h"
#include "backup/frm_sp_bac.h"
#include "backup/tree_backup.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {

namespace {

const char* const kBackupItems[] = {"mnuBac", "mnuBacDir", "mnuBacSpecial"};

void SetItemEnabled(frmDovra& form, const std::string& itemName, bool on) {
  if (QAction* item = form.menuItem(itemName)) item->setEnabled(on);
  for (int i = 1; i <= form.Toolbar2->buttonCount(); ++i) {
    if (!form.Toolbar2->isSeparator(i) && frmDovra::CommandForWord(form.Toolbar2->tag(i)) == itemName) {
      form.Toolbar2->setButtonEnabled(i, on);
    }
  }
}

// While a backup copy loop runs, the backup commands of the main window are out of reach;
// afterwards those that were enabled before come back.
void HoldBackupCommandsWhileCopying(frmDovra& form) {
  auto enabledBefore = std::make_shared<std::map<std::string, bool>>();
  QObject::connect(&BackupActivity::instance(), &BackupActivity::runningChanged, &form,
                   [&form, enabledBefore](bool running) {
                     for (const char* name : kBackupItems) {
                       const QAction* item = form.menuItem(name);
                       if (item == nullptr) continue;
                       if (running) (*enabledBefore)[name] = item->isEnabled();
                       SetItemEnabled(form, name, running ? false : (*enabledBefore)[name]);
                     }
                   });
}

void mnuBac_Click(frmDovra& form) {
  const std::optional<Selection> selection = form.CollectSelectedOrTell();
  if (!selection) return;
  BackupFiles(form, *selection, "");
  form.MarkDriveButton();
}

// The special backup beside the main window, modeless; one at a time.
void mnuBacSpecial_Click(frmDovra& form) {
  frmSp_Bac& special = frmSp_Bac::Open(form);
  special.show();
  special.raise();
  special.activateWindow();
}

}  // namespace

void InstallBackupCommands(frmDovra& form) {
  form.SetCommand("mnuBac", [&form] { mnuBac_Click(form); });
  form.SetCommand("mnuBacDir", [&form] { BackupTreeToZip(form); });
  form.SetCommand("mnuBacSpecial", [&form] { mnuBacSpecial_Click(form); });
  HoldBackupCommandsWhileCopying(form);
}

}  // namespace dovra
