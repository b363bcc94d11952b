/*
 * Turns the observer calls of one backup command into log lines, with the first set opening the
 * record and the destructor closing it. Each file event first makes sure its set's line is
 * written, then logs the file, then shows a log failure if one is waiting. The started and stopped
 * flags last for the whole command, while the set flag is reset for each set.
 */
#include "backup/backup_record.h"

#include <exception>
#include <optional>

#include "core/platform/platform.h"

namespace dovra {

BackupRunKind RecordKindOf(const BackupRunInfo& run) {
  switch (run.kind) {
    case BackupKind::kFiles:
      return run.withList ? BackupRunKind::kFilesWithList : BackupRunKind::kFilesWithoutList;
    case BackupKind::kSpecialToFloppy:
      return BackupRunKind::kSpecialToFloppy;
    case BackupKind::kSpecialFromFloppy:
      return BackupRunKind::kSpecialFromFloppy;
    case BackupKind::kSpecialToZip:
      return BackupRunKind::kSpecialToZip;
    case BackupKind::kTree:
      return BackupRunKind::kTreeToZip;
  }
  return BackupRunKind::kFilesWithList;
}

BackupRecord::BackupRecord(std::string path)
    : log_(std::move(path)), exceptionsAtStart_(std::uncaught_exceptions()) {}

BackupRecord::~BackupRecord() {
  if (!started_) return;
  log_.End(stopped_);
  // The count is compared with the one at construction, not with zero: a record made while one
  // exception unwinds (1 then, 1 now) still shows its box.
  if (std::uncaught_exceptions() > exceptionsAtStart_) return;
  try {
    TellFailure();
  } catch (...) {
    // A box that cannot be shown at the end of a command leaves the command as it ended.
  }
}

void BackupRecord::RunStarted(const BackupRunInfo& run) {
  // Must come before the early return, or a later set's files would be logged under the previous
  // set's line.
  setWritten_ = false;
  if (started_) return;
  started_ = true;
  log_.Start(RecordKindOf(run));
  WriteSet(run);
}

void BackupRecord::WriteSet(const BackupRunInfo& run) {
  if (setWritten_) return;
  setWritten_ = true;
  log_.Set(run.sourceDir, run.targetDir, run.label);
  TellFailure();
}

void BackupRecord::FileCopied(const BackupRunInfo& run, const BackupEntry& file) {
  WriteSet(run);
  const std::string& name = file.file.name;
  log_.Copied(run.sourceDir + name, run.targetDir + name, file.file.size);
  TellFailure();
}

void BackupRecord::FileLeftOut(const BackupRunInfo& run, const std::string& name, const std::string& reason) {
  WriteSet(run);
  log_.LeftOut(run.sourceDir + name, run.targetDir + name, reason);
  TellFailure();
}

void BackupRecord::FileFailed(const BackupRunInfo& run, const BackupEntry& file, const std::string& reason) {
  WriteSet(run);
  const std::string& name = file.file.name;
  log_.Failed(run.sourceDir + name, run.targetDir + name, reason);
  TellFailure();
}

void BackupRecord::Stopped(const BackupRunInfo&) { stopped_ = true; }

void BackupRecord::RunEnded(const BackupRunInfo&, const BackupOutcome& outcome) {
  // A set cancelled before copying never reaches RunBackupSet's Stopped call, so the outcome is
  // checked here too.
  if (outcome.stopped || outcome.cancelled) stopped_ = true;
  log_.Flush();  // the next set may wait for the user a long time
  TellFailure();
}

void BackupRecord::TellFailure() {
  // The log hands its text out once per run, so calling this after every write shows at most one
  // box.
  if (const std::optional<std::string> text = log_.TakeFailureText()) {
    platform().ui().MsgBox(*text, mb::kOkOnly | mb::kExclamation, {});
  }
}

}  // namespace dovra
