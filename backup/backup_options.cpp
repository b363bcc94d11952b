/*
 * Snapshots the global settings into one BackupOptions value; an integer setting counts as on for
 * any nonzero value.
 */
#include "backup/backup_options.h"

#include "mainwin/globals.h"

namespace dovra {

BackupOptions BackupOptionsFromSettings() {
  BackupOptions options;
  options.noSmallerMsg = gNoSmallerMsg != 0;
  options.msgNoFiles = gMsgNoFiles != 0;
  options.noFileList = gNoFileList != 0;
  options.verifyCopies = gVerifyBackupCopies;
  return options;
}

}  // namespace dovra
