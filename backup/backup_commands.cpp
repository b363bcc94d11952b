#include "backup/backup_commands.h"

#include <map>
#include <memory>

#include "backup/backup_activity.h"
#include "backup/backup_engine.h"
#include "backup/frm_sp_bac.h"
#include "backup/tree_backup.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

namespace {

constexpr Command kBackupCommands[] = {Command::Bac, Command::BacDir, Command::BacSpecial};

// While a backup copy loop runs, the backup commands of the main window are out of reach;
// afterwards those that were enabled before come back.
void HoldBackupCommandsWhileCopying(frmDovra& form) {
  auto enabledBefore = std::make_shared<std::map<Command, bool>>();
  QObject::connect(&BackupActivity::instance(), &BackupActivity::runningChanged, &form,
                   [&form, enabledBefore](bool running) {
                     for (const Command command : kBackupCommands) {
                       if (running) (*enabledBefore)[command] = form.CommandEnabled(command);
                       form.SetCommandEnabled(command, running ? false : (*enabledBefore)[command]);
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
  form.SetCommand(Command::Bac, [&form] { mnuBac_Click(form); });
  form.SetCommand(Command::BacDir, [&form] { BackupTreeToZip(form); });
  form.SetCommand(Command::BacSpecial, [&form] { mnuBacSpecial_Click(form); });
  HoldBackupCommandsWhileCopying(form);
}

}  // namespace dovra
