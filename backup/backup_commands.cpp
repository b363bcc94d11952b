/*
 * Ties the three backup commands to the main window and takes them out of reach together while a
 * copy loop runs. Installing stores a handler for each command and connects the window to the
 * shared BackupActivity. The handlers and the connection keep a reference to the window, so they
 * must not run after it is gone.
 */
#include "backup/backup_commands.h"

#include <map>
#include <memory>

#include "backup/backup_activity.h"
#include "backup/backup_engine.h"
#include "backup/backup_options.h"
#include "backup/backup_record.h"
#include "backup/frm_sp_bac.h"
#include "backup/tree_backup.h"
#include "mainwin/main_window_port.h"

namespace dovra {

namespace {

constexpr Command kBackupCommands[] = {Command::Bac, Command::BacDir, Command::BacSpecial};

// While a backup copy loop runs, the backup commands of the main window are out of reach;
// afterwards those that were enabled before come back.
void HoldBackupCommandsWhileCopying(MainWindowPort& window) {
  // Shared, because the connected lambda needs the map long after this function has returned.
  auto enabledBefore = std::make_shared<std::map<Command, bool>>();
  QObject::connect(&BackupActivity::instance(), &BackupActivity::runningChanged, &window.Window(),
                   [&window, enabledBefore](bool running) {
                     for (const Command command : kBackupCommands) {
                       // The signal comes only from the outermost loop, so a nested one cannot
                       // overwrite the remembered states with the false set here.
                       if (running) (*enabledBefore)[command] = window.CommandEnabled(command);
                       window.SetCommandEnabled(command, running ? false : (*enabledBefore)[command]);
                     }
                   });
}

void mnuBac_Click(MainWindowPort& window) {
  const std::optional<Selection> selection = window.CollectSelectedOrTell();
  if (!selection) return;
  BackupRecord record;
  // The empty target makes the engine ask for a directory. The call carries only a pointer to
  // `record`, which ends with this function.
  BackupFiles(window, *selection, "", CommandCall(BackupKind::kFiles, &record));
  window.MarkDriveButton();
}

// The special backup beside the main window, modeless; one at a time.
void mnuBacSpecial_Click(MainWindowPort& window) {
  frmSp_Bac& special = frmSp_Bac::Open(window);
  special.show();
  special.raise();
  special.activateWindow();
}

}  // namespace

void InstallBackupCommands(MainWindowPort& window) {
  window.SetCommand(Command::Bac, [&window] { mnuBac_Click(window); });
  window.SetCommand(Command::BacDir, [&window] { BackupTreeToZip(window); });
  window.SetCommand(Command::BacSpecial, [&window] { mnuBacSpecial_Click(window); });
  HoldBackupCommandsWhileCopying(window);
}

BackupCall CommandCall(BackupKind kind, BackupObserver* observer) {
  BackupCall call;
  call.kind = kind;
  call.options = BackupOptionsFromSettings();
  call.observer = observer;
  return call;
}

}  // namespace dovra
