#pragma once
// The backup engine: copies the files of one source directory that the target directory
// lacks or holds in an older copy, after weighing each against its target copy, counting
// the net bytes and checking a floppy's label. Every backup command ends here.

#include <string>
#include <vector>

#include "backup/backup_run.h"
#include "core/selection.h"

namespace dovra {

class MainWindowPort;

// The directory the Back up command offers first in the selector; kept between backups.
extern std::string gBacStartDir;

// Backs up the files of `selection` (each as the listing of its folder, the source,
// described it) as `call` says (its options, its stop, who hears of it). With an empty
// target the user chooses one in the directory selector (Cancel: nothing happens). The kept
// files go to frmBac, which copies them (at once in the no-list mode). Ends with the source
// as the current directory of its drive and the drive of the main window's tree current,
// except where a label question's No or a dropped set end it early. `leftOut`: the files
// of the source's listing that the set lacks because no DOS path can carry their names; the
// user is told of them before the set (TellLeftOutOfBackup). Throws DosError when a drive
// cannot be read.
void BackupFiles(MainWindowPort& window, const Selection& selection, const std::string& targetDir,
                 const BackupCall& call = {}, const std::vector<std::string>& leftOut = {});
// As BackupFiles to a given target, without the dialog: copies the kept files at once with
// the main window's progress panel, whose Stop requests call.stop. Not enough room: the
// message, and nothing is copied.
void BackupFilesDirect(MainWindowPort& window, const Selection& selection, const std::string& targetDir,
                       const BackupCall& call = {}, const std::vector<std::string>& leftOut = {});
// BackupFilesDirect's set alone: `source` and `target` are the selection's folder and the
// target in directory form, already as the disk spells them, and the current directory is
// left as it is. Returns whether the set ran to its end (nothing to back up, or its copy
// ran), which is where BackupFilesDirect returns to the source; false when it was dropped
// or did not fit. Throws as BackupFilesDirect does.
bool BackupSetDirect(MainWindowPort& window, const Selection& selection, const std::string& source,
                     const std::string& target, const BackupCall& call, const std::vector<std::string>& leftOut);
// How a backup ends: `sourceDir` becomes the current directory of its drive (after asking
// while that drive is not ready; nothing when the user gives up), and the drive of the main
// window's tree the current drive.
void ReturnToSource(const MainWindowPort& window, const std::string& sourceDir);

}  // namespace dovra
