#pragma once
// The directory backup to the ZIP drive: the main window's current directory and all its
// subdirectories mirrored to the same paths on the drive the user chooses.

namespace dovra {

class MainWindowPort;

// Backs up the tree of the main window's directory, directory by directory, through the
// backup engine (frmBac per directory, or at once in the no-list mode); missing target
// directories are created after a question. Stop ends the run after the current
// directory. Leaves the status line and the current drive as they were. Throws DosError
// when a directory cannot be listed.
void BackupTreeToZip(MainWindowPort& window);

}  // namespace dovra
