#include "backup/backup_engine.h"

#include <memory>

#include "backup/backup_activity.h"
#include "backup/backup_set.h"
#include "backup/backup_target.h"
#include "backup/frm_bac.h"
#include "core/drive_services.h"
#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_table.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "core/tree_cache.h"
#include "mainwin/main_window_port.h"

namespace dovra {

std::string gBacStartDir;

namespace {

char DriveLetterOf(const std::string& dir) {
  return dir.empty() ? '\0' : UpperAscii(dir[0]);
}

// Step 2 of BackupFiles: the directory the selector opens on.
void ProposeStartDir(const std::string& sourceDir) {
  const char drive = DriveLetterOf(sourceDir);
  if (!IsFloppyDrive(drive)) {
    gBacStartDir = "A:\\";
    if (!DriveReady(gBacStartDir, true)) gBacStartDir = sourceDir;
    return;
  }
  if (!DriveReady(RootOf(drive), false)) return;
  const std::string label = GetVolumeLabel(RootOf(drive));
  if (!label.empty()) FindInTreeCache(label, gBacStartDir);
}

// Whether the backup may go on: a floppy for a hard-disk directory must carry the
// directory's last name as its label, or the user says to go on anyway.
bool LabelAccepted(const std::string& sourceDir, const std::string& targetDir) {
  if (!NeedsLabelCheck(sourceDir, targetDir)) return true;
  if (LabelFitsSource(GetVolumeLabel(targetDir), sourceDir)) return true;
  return platform().ui().MsgBox("DiskLabel not correct!\rContinue ?", mb::kYesNo | mb::kQuestion, {}) != mb::kNo;
}

}  // namespace

void ReturnToSource(const MainWindowPort& window, const std::string& sourceDir) {
  if (!DriveReady(sourceDir, true)) return;
  platform().ChDir(sourceDir);
  // The tree's drive stays (or, after the tree cache was searched, becomes again) the
  // current one, so the drive bar, the tree and relative names agree.
  const std::string tree = window.ShownFolder();
  if (tree.empty()) return;
  try {
    platform().ChDrive(tree[0]);
  } catch (const DosError&) {
    // The tree's drive went away meanwhile: its next change puts the window right.
  }
}

void BackupFiles(MainWindowPort& window, const Selection& selection, const std::string& targetDir,
                 const BackupCall& call, const std::vector<std::string>& leftOut) {
  const std::string& sourceDir = selection.folder();
  std::string target = targetDir;
  if (target.empty()) {
    ProposeStartDir(sourceDir);
    target = SelectBackupTarget(window.Window(), "Directory Selecter  for   BACK UP", gBacStartDir);
  }
  if (target.empty()) {
    ReturnToSource(window, sourceDir);
    return;
  }
  if (!LabelAccepted(sourceDir, target)) return;
  // Either directory may come from BAC.DIR, typed in another case than the disk's: the
  // files' names are then joined to the disk's spelling.
  const std::string source = DirectoryForm(platform().DiskSpelling(sourceDir));
  target = DirectoryForm(platform().DiskSpelling(target));
  BackupRunEvents events(call, RunInfoOf(call, !call.options.noFileList, source, target));
  events.LeftOut(UncarriedLeftOut(leftOut));
  TellLeftOutOfBackup(source, leftOut);

  frmBac& bac = frmBac::Load(window.Window());
  bac.ClearSet();
  std::optional<BackupSet> set = BuildBackupSet(selection.files(), source, target, call.options, selection.onFat());
  if (!set) {
    events.outcome.cancelled = true;
    return;
  }
  events.LeftOut(set->leftOut);
  if (!set->entries.empty()) {
    bac.ShowSet(events.run(), std::move(*set), call);
    platform().ui().ShowModal(bac);
    events.outcome = bac.outcome();
  } else {
    TellNoFiles(source, target, call.options);
  }
  ReturnToSource(window, sourceDir);
}

void BackupFilesDirect(MainWindowPort& window, const Selection& selection, const std::string& targetDir,
                       const BackupCall& call, const std::vector<std::string>& leftOut) {
  const std::string& sourceDir = selection.folder();
  const std::string source = DirectoryForm(platform().DiskSpelling(sourceDir));
  const std::string target = DirectoryForm(platform().DiskSpelling(targetDir));
  if (BackupSetDirect(window, selection, source, target, call, leftOut)) ReturnToSource(window, sourceDir);
}

bool BackupSetDirect(MainWindowPort& window, const Selection& selection, const std::string& source,
                     const std::string& target, const BackupCall& call, const std::vector<std::string>& leftOut) {
  BackupRunEvents events(call, RunInfoOf(call, false, source, target));
  events.LeftOut(UncarriedLeftOut(leftOut));
  TellLeftOutOfBackup(source, leftOut);
  const std::optional<BackupSet> set = BuildBackupSet(selection.files(), source, target, call.options, selection.onFat());
  if (!set) {
    events.outcome.cancelled = true;
    return false;
  }
  events.LeftOut(set->leftOut);
  if (set->entries.empty()) {
    TellNoFiles(source, target, call.options);
    return true;
  }
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
  GetFreeSpace(target, totalBytes, freeBytes);
  if (!SetFits(totalBytes, freeBytes, set->netTotal)) {
    AskNotEnoughSpace(freeBytes, set->netTotal);
    events.outcome.cancelled = true;
    return false;
  }
  const BackupActivity::Scope activity;
  const std::unique_ptr<BackupProgress> panel = window.ShowBackupProgress(source, target, call.stop);
  events.outcome = RunBackupSet(events.run(), set->entries, call, *panel);
  return true;
}

}  // namespace dovra
