#pragma once
// The settings a backup acts on, as one value handed down from the command that reads them
// to the set it builds and the run that copies it.

namespace dovra {

struct BackupOptions {
  // No question before a smaller file replaces a bigger copy on the backup disk.
  bool noSmallerMsg = false;
  // Tell the user when a set has nothing to back up.
  bool msgNoFiles = true;
  // Copy a set at once, without showing frmBac's list first.
  bool noFileList = false;
  // Read every copy back from the backup disk and compare it with its source.
  bool verifyCopies = false;
  bool operator==(const BackupOptions&) const = default;
};

// The options as the settings file and the Options dialog left them now.
BackupOptions BackupOptionsFromSettings();

}  // namespace dovra
