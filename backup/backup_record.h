#pragma once
// The record of one backup command in backup.log: it hears the command's sets and writes
// each event as it happens. Nothing it fails at stops the backup; the user is told once.

#include <string>

#include "backup/backup_log.h"
#include "backup/backup_run.h"

namespace dovra {

// The kind a start line names for a set of `run`.
BackupRunKind RecordKindOf(const BackupRunInfo& run);

// One command's record, from its first set to the end of the command (this object's life).
// Its lines: "start" with the kind of the first set heard of; "set" (source, target, label)
// for the first set, and for each later one before its first file; per file "left-out",
// "copied" (the file's bytes) or "failed" (the reason the user was told), named by its
// source and target paths; and at the end "stopped" when any set was stopped or given up
// (BackupOutcome::stopped, ::cancelled), else "end". So a tree backup that finds nothing to
// do writes three lines, not one per directory. A command that started no set (Cancel in
// the selector) writes nothing. The first line that cannot be
// written is told in a box, once, and the command goes on.
class BackupRecord : public BackupObserver {
 public:
  // `path`: the record's file (BackupLogPath() in the program).
  explicit BackupRecord(std::string path = BackupLogPath());
  // Writes the last line where a set was heard of; its failure is told unless the command
  // ends by an exception.
  ~BackupRecord() override;
  BackupRecord(const BackupRecord&) = delete;
  BackupRecord& operator=(const BackupRecord&) = delete;

  void RunStarted(const BackupRunInfo& run) override;
  void FileCopied(const BackupRunInfo& run, const BackupEntry& file) override;
  void FileLeftOut(const BackupRunInfo& run, const std::string& name, const std::string& reason) override;
  void FileFailed(const BackupRunInfo& run, const BackupEntry& file, const std::string& reason) override;
  void Stopped(const BackupRunInfo& run) override;
  void RunEnded(const BackupRunInfo& run, const BackupOutcome& outcome) override;

 private:
  // The "set" line of `run`, where it is still to be written.
  void WriteSet(const BackupRunInfo& run);
  // Shows the record's failure, the first time there is one.
  void TellFailure();

  BackupLog log_;
  bool started_ = false;
  bool setWritten_ = false;  // the "set" line of the set heard of last
  bool stopped_ = false;
  int exceptionsAtStart_;
};

}  // namespace dovra
