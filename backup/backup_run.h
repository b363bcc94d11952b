#pragma once
// One run of a backup set: its kept files copied in order from the source folder to the
// target folder, apart from every window. frmBac's Ok and the copy without the list (and so
// the special backup and the tree backup, which end in them) all copy here. The views are
// told the progress (BackupProgress: frmBac's panel, the main window's), Stop is a request
// handed in, the options are a value, and an observer hears what became of every file.
//
// Threads: a run is called on the UI thread and asks and shows everything there; the bytes
// of each file move on a worker thread inside Ui::WaitWhile, so a slow or stalled disk
// never freezes the windows, and Stop reaches the copy between its chunks.

#include <stop_token>
#include <string>
#include <vector>

#include "backup/backup_options.h"
#include "backup/backup_set.h"
#include "core/run_progress.h"

namespace dovra {

// The command a set is backed up by.
enum class BackupKind {
  kFiles,              // Back up: the files selected in the list
  kSpecialToFloppy,    // the special backup, hard disk to floppy
  kSpecialFromFloppy,  // the special backup, floppy back to the hard disk
  kSpecialToZip,       // the special backup to the ZIP drive: a tree backup per directory
  kTree,               // the directory backup to the ZIP drive
};

// One set, as the events of its run name it.
struct BackupRunInfo {
  BackupKind kind = BackupKind::kFiles;
  bool withList = true;   // shown in frmBac's list before it is copied
  std::string sourceDir;  // directory form (ending in a backslash), as the disk spells it
  std::string targetDir;
  std::string label;  // the target disk's volume label; empty when it has none or nobody listens
};

// What became of the files of a set.
struct BackupOutcome {
  int copied = 0;
  int failed = 0;        // files whose copy or check failed
  bool stopped = false;  // Stop, or No to going on after a failure, ended the run early
  // The set was given up before its copy began: Cancel in frmBac or at a question of its
  // weighing, or too little room.
  bool cancelled = false;
};

// Hears what the backups do, on the UI thread, for each set in this order: RunStarted; the
// files left out while the set was weighed or chosen; one FileCopied or FileFailed for each
// file tried; Stopped when the run ended early; RunEnded, also for a set that was dropped or
// cancelled before anything was copied. Every call does nothing unless overridden.
class BackupObserver {
 public:
  virtual ~BackupObserver() = default;
  virtual void RunStarted(const BackupRunInfo&) {}
  // Copied, and its check (if any) passed.
  virtual void FileCopied(const BackupRunInfo&, const BackupEntry&) {}
  // A file of the source that the run does not copy, and why (the second argument its name).
  virtual void FileLeftOut(const BackupRunInfo&, const std::string&, const std::string&) {}
  // A file whose copy or check failed, and the reason the user was told.
  virtual void FileFailed(const BackupRunInfo&, const BackupEntry&, const std::string&) {}
  virtual void Stopped(const BackupRunInfo&) {}
  virtual void RunEnded(const BackupRunInfo&, const BackupOutcome&) {}
};

// What a backup command hands down to every set it backs up.
struct BackupCall {
  BackupKind kind = BackupKind::kFiles;
  BackupOptions options;
  // Requested by the Stop buttons of the views, and by No to going on after a failed copy.
  // The sets of one command share it, so a tree backup ends after the set it stopped.
  std::stop_source stop;
  BackupObserver* observer = nullptr;  // nullptr: nobody listens
  // The target disk's label where the command knows it already; otherwise read for each
  // set, and only where an observer listens.
  std::optional<std::string> targetLabel;
};

// The events of one set told to the call's observer, if any: RunStarted when made, RunEnded
// with `outcome` when it goes, however the set ended (also by an exception).
class BackupRunEvents {
 public:
  BackupRunEvents(const BackupCall& call, BackupRunInfo run);
  ~BackupRunEvents();
  BackupRunEvents(const BackupRunEvents&) = delete;
  BackupRunEvents& operator=(const BackupRunEvents&) = delete;

  const BackupRunInfo& run() const { return run_; }
  // Tells of files left out of the set.
  void LeftOut(const std::vector<LeftOutFile>& files) const;

  BackupOutcome outcome;

 private:
  BackupObserver* observer_;
  BackupRunInfo run_;
};

// The run of a set from `sourceDir` to `targetDir` (directory form) by `call`, its label
// read only where an observer listens and the call does not know it already.
BackupRunInfo RunInfoOf(const BackupCall& call, bool withList, const std::string& sourceDir,
                        const std::string& targetDir);

// The volume label of the disk of `dir` (a DOS path); empty when it has none or cannot be read.
std::string DiskLabelOf(const std::string& dir);

// The names no DOS path can carry, as files left out.
std::vector<LeftOutFile> UncarriedLeftOut(const std::vector<std::string>& names);

// Copies `entries` (kept files of `run`'s set, from its source listing) in order from
// run.sourceDir to run.targetDir, each replacing an older copy there: atomically (the old
// copy stays whole until the new one is complete), or in place where only the growth fits.
// For each file: progress.ShowFile(name), the copy, its check (call.options.verifyCopies:
// read back from the disk and compared with the source by VerifyHostCopy, on the worker
// thread too), progress.ShowDone(i, k), a Yield, and then the stop test. A failed file
// (its copy, or a check that found the copy differs or cannot be read, the copy then left
// with the oldest time its disk holds) is told with the question whether to go on (No
// requests call.stop) and counted; a set that went on past failures ends with a box saying
// it is not complete. A stop requested while a file copies ends that copy at its next
// chunk, the half-written temporary removed, and the run ends there; one requested while a
// copy is checked ends the check, the unchecked copy aged and heard of as failed, and the
// run ends there. Throws nothing of the copies: each file's failure is reported and
// counted.
BackupOutcome RunBackupSet(const BackupRunInfo& run, const std::vector<BackupEntry>& entries, const BackupCall& call,
                           BackupProgress& progress);

}  // namespace dovra
