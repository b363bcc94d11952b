#pragma once
// The directory backup to the ZIP drive: the main window's current directory and all its
// subdirectories mirrored to the same paths on the drive the user chooses.

#include "backup/backup_run.h"

namespace dovra {

class MainWindowPort;

// Backs up the tree of the main window's directory, directory by directory, through the
// backup engine as `call` says (frmBac per directory, or at once in the no-list mode);
// missing target directories are created after a question. A stop of the call (Stop in
// frmBac or the main window's panel, No after a failed copy) ends the run after the
// current directory. Leaves the status line and the current drive as they were. Throws
// DosError when a directory cannot be listed.
void BackupTreeToZip(MainWindowPort& window, BackupCall call);
// The command: a tree backup with the options the settings hold now, kept in the record
// of backups (BackupRecord).
void BackupTreeToZip(MainWindowPort& window);

}  // namespace dovra
