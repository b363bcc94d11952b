#pragma once
// Gives the main window's menu items, command-bar buttons and keys the commands of backup/.

#include "backup/backup_run.h"

namespace dovra {

class MainWindowPort;

// The commands; each keeps the record of its run (BackupRecord).
void InstallBackupCommands(MainWindowPort& window);

// What a backup command of `kind` hands down: the options the settings hold now, a stop
// of its own, and `observer`.
BackupCall CommandCall(BackupKind kind, BackupObserver* observer);

}  // namespace dovra
