#include "backup/tree_backup.h"

#include <optional>
#include <string>
#include <vector>

#include "backup/backup_activity.h"
#include "backup/backup_commands.h"
#include "backup/backup_engine.h"
#include "backup/backup_record.h"
#include "backup/backup_set.h"
#include "backup/backup_target.h"
#include "core/drive_services.h"
#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_table.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/walker.h"
#include "mainwin/main_window_port.h"
#include "toolkit/file_list_box.h"

namespace dovra {

namespace {

// Puts back, at the end of a run however it ends, what the run changed in the main window:
// the current drive, and the drive button marked.
class RestoreMainWindow {
 public:
  explicit RestoreMainWindow(MainWindowPort& window) : window_(window), startDrive_(StartDriveOf(window)) {}
  ~RestoreMainWindow() {
    try {
      platform().ChDrive(startDrive_);
    } catch (const DosError&) {
      // The starting drive went away during the run; the drive that is current stays.
    }
    window_.MarkDriveButton();
  }
  RestoreMainWindow(const RestoreMainWindow&) = delete;
  RestoreMainWindow& operator=(const RestoreMainWindow&) = delete;

  char startDrive() const { return startDrive_; }

 private:
  static char StartDriveOf(const MainWindowPort& window) {
    const std::string shown = window.ShownFolder();
    return UpperAscii(shown.empty() ? 'C' : shown[0]);
  }

  MainWindowPort& window_;
  char startDrive_;
};

// The directory list: [0] the start directory, [1..count] every directory below it.
std::vector<std::string> SourceDirectories(MainWindowPort& window) {
  const std::string savedStatus = window.StatusLine().caption;
  std::string dir = window.ShownFolder();
  std::vector<std::string> list(1);
  int count = 0;
  WalkTreeList(dir, list, count, [&window](const std::string& d) { window.SetStatusCaption(d); });
  window.SetStatusCaption(savedStatus);
  list.resize(static_cast<size_t>(count) + 1);
  return list;
}

// Creates a target directory; false after telling the user why it cannot be.
bool MakeTargetDir(const std::string& dir) {
  try {
    MkDir(dir);
    return true;
  } catch (const DosError& e) {
    platform().ui().MsgBox(std::string("Dovra cannot create ") + dir + "\r" + e.what(), mb::kOkOnly | mb::kCritical, {});
    return false;
  }
}

// Makes every target directory exist, each missing one after a question. False when the
// user cancelled or one cannot be created: then nothing is to be backed up.
bool EnsureTargets(const std::vector<std::string>& targets) {
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& target = targets[i];
    if (ProbeDrive(target, true, NameFrom::kTarget)) continue;
    const std::string question = target + "\rdoes not exist on target disk!  Do you want me to create \r" + target;
    if (platform().ui().MsgBox(question, mb::kOkCancel | mb::kQuestion, {}) == mb::kCancel) return false;
    if (i == 0) {
      for (const std::string& ancestor : AncestorsBelowRoot(target)) {
        if (!ProbeDrive(ancestor, true, NameFrom::kTarget) && !MakeTargetDir(ancestor)) return false;
      }
    }
    if (!MakeTargetDir(target)) return false;
  }
  return true;
}

// The folders of a tree backup as the disks spell them, in directory form, asked of the
// disk once: below the start, every name came from a listing, so only the start's own
// spelling can differ from the walk's. A target was found or made with exactly its
// mirrored names (EnsureTargets), so it is spelled as it is.
class DiskSpellings {
 public:
  // `sources`: the walk's list, [0] the start.
  explicit DiskSpellings(const std::vector<std::string>& sources)
      : sources_(sources), start_(platform().DiskSpelling(sources.front())) {}

  std::string Source(size_t i) const {
    return DirectoryForm(start_ + sources_[i].substr(sources_.front().size()));
  }
  static std::string Target(const std::string& target) {
    std::string spelled = DirectoryForm(target);
    spelled[0] = UpperAscii(spelled[0]);
    return spelled;
  }

 private:
  const std::vector<std::string>& sources_;
  std::string start_;
};

// The files of `dir` that the main window's pattern lets through, read into `files`.
Selection FileSetOf(FileListBox& files, const std::string& dir) {
  files.setPath(dir);
  files.refresh();
  const std::optional<HostFileSystem>& fileSystem = files.fileSystem();
  return Selection(dir, files.entries(), fileSystem ? std::optional<bool>(fileSystem->fat) : std::nullopt);
}

}  // namespace

void BackupTreeToZip(MainWindowPort& window) {
  BackupRecord record;
  BackupTreeToZip(window, CommandCall(BackupKind::kTree, &record));
}

void BackupTreeToZip(MainWindowPort& window, BackupCall call) {
  const BackupActivity::Scope activity;
  RestoreMainWindow restore(window);
  const std::string zip = ZipDriveLetter();
  const std::vector<std::string> sources = SourceDirectories(window);
  if (!zip.empty() && UpperAscii(zip[0]) != restore.startDrive() && DriveReady(RootOf(zip[0]), false)) {
    platform().ChDrive(zip[0]);
  }
  const std::string chosen =
      SelectBackupTarget(window.Window(), "Directory Selecter  for   BACK UP to ZIP drive", std::nullopt);
  if (chosen.empty()) return;
  std::vector<std::string> targets;
  for (const std::string& source : sources) targets.push_back(MirrorTarget(chosen[0], source));
  if (!EnsureTargets(targets)) return;
  if (call.observer && !call.targetLabel) call.targetLabel = DiskLabelOf(chosen);

  FileListBox listing;
  listing.setPattern(window.FilePattern());
  const DiskSpellings spelled(sources);
  // A set without the list leaves the current directory alone: the run goes back once,
  // at its end, to the last source whose set ran to its end, as that set would have.
  std::string lastEnded;
  const auto returnToLastEnded = [&] {
    if (!lastEnded.empty()) ReturnToSource(window, lastEnded);
  };
  try {
    for (size_t i = 0; i < sources.size(); ++i) {
      const Selection files = FileSetOf(listing, sources[i]);
      if (call.options.noFileList) {
        if (BackupSetDirect(window, files, spelled.Source(i), spelled.Target(targets[i]), call, listing.leftOut())) {
          lastEnded = sources[i];
        }
      } else {
        BackupFiles(window, files, targets[i], call, listing.leftOut());
      }
      if (call.stop.stop_requested()) break;
    }
  } catch (...) {
    returnToLastEnded();
    throw;
  }
  returnToLastEnded();
}

}  // namespace dovra
