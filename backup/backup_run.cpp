#include "backup/backup_run.h"

#include <optional>
#include <string>

#include "backup/backup_copy.h"
#include "core/drive_services.h"
#include "core/platform/copy_verify.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_overwrite.h"
#include "core/platform/platform.h"
#include "core/platform/target_folder.h"

namespace dovra {

namespace {

// What one file's copy came to.
struct FileResult {
  enum class Kind { kCopied, kStopped, kFailed };
  Kind kind = Kind::kCopied;
  // kFailed: what the user is told; kStopped: why the copy stands unchecked, if it does.
  std::string reason;
  bool oldCopyGone = false;  // kFailed: an in-place write damaged the old copy
};

FileResult Failed(std::string reason, bool oldCopyGone = false) {
  return {FileResult::Kind::kFailed, std::move(reason), oldCopyGone};
}

// The files of one set, copied one by one through the two folders held open for the run:
// the source's found once, the target's made once, so a disk that goes in the middle fails
// every later file and nothing lands in its bare mount point.
class SetCopier {
 public:
  SetCopier(const BackupRunInfo& run, const BackupCall& call) : run_(run), call_(call) {}

  FileResult Copy(const BackupEntry& entry) {
    try {
      return CopyHeld(entry);
    } catch (const OverwriteFailed& e) {
      return Failed(e.what(), true);
    } catch (const DosError& e) {
      return Failed(e.what());
    }
  }

 private:
  FileResult CopyHeld(const BackupEntry& entry) {
    const std::string& name = entry.file.name;
    // Made at the first file, and again for a later one where it could not be (each file
    // then fails with the reason).
    if (!target_) target_.emplace(run_.targetDir, name);
    if (!source_) source_.emplace(run_.sourceDir);
    // The old copy is replaced in place only where the disk has room for the growth alone:
    // rare, path-based and on this thread, as it needs the platform while it writes.
    const bool inPlace = room_.WayFor(entry.file.size, *target_, name) == CopyWay::InPlace;
    if (inPlace) FileOverwrite(run_.sourceDir + name, run_.targetDir + name);
    const SourceFile file = source_->File(entry.file);
    const std::string copyHost = target_->host() + "/" + name;
    bool stopped = false;
    CopyCheck check;
    platform().ui().WaitWhile([&] {
      if (!inPlace) {
        CopyControl control;
        control.stop = call_.stop.get_token();
        stopped = target_->CopyInto(file, target_->Look(name), true, control) == CopyOutcome::kStopped;
      }
      if (!stopped && call_.options.verifyCopies) check = VerifyHostCopy(file.host, copyHost, call_.stop.get_token());
    });
    if (stopped) return {FileResult::Kind::kStopped, {}, false};
    if (check.result == CopyCheck::Result::kCancelled) {
      return {FileResult::Kind::kStopped, CopyCheckReason(check), false};
    }
    if (check.result != CopyCheck::Result::kSame) return Failed(CopyCheckReason(check));
    return {};
  }

  const BackupRunInfo& run_;
  const BackupCall& call_;
  std::optional<TargetFolder> target_;
  std::optional<SourceFolder> source_;
  RoomTracker room_;
};

// After a failed file: whether the user goes on with the rest. No asks the stop of the
// whole command, so a tree backup ends too.
bool GoOnAfter(const BackupRunInfo& run, const std::string& name, const FileResult& result, const BackupCall& call) {
  const int answer = platform().ui().MsgBox(
      CopyFailureText(run.sourceDir + name, run.targetDir + name, result.reason, result.oldCopyGone),
      mb::kYesNo | mb::kExclamation, {});
  if (answer == mb::kYes) return true;
  std::stop_source stop = call.stop;  // the command's, shared
  stop.request_stop();
  return false;
}

}  // namespace

BackupRunEvents::BackupRunEvents(const BackupCall& call, BackupRunInfo run)
    : observer_(call.observer), run_(std::move(run)) {
  if (observer_) observer_->RunStarted(run_);
}

BackupRunEvents::~BackupRunEvents() {
  if (observer_) observer_->RunEnded(run_, outcome);
}

void BackupRunEvents::LeftOut(const std::vector<LeftOutFile>& files) const {
  if (!observer_) return;
  for (const LeftOutFile& file : files) observer_->FileLeftOut(run_, file.name, file.reason);
}

BackupRunInfo RunInfoOf(const BackupCall& call, bool withList, const std::string& sourceDir,
                        const std::string& targetDir) {
  BackupRunInfo run{call.kind, withList, sourceDir, targetDir, {}};
  if (!call.observer) return run;
  run.label = call.targetLabel ? *call.targetLabel : DiskLabelOf(targetDir);
  return run;
}

std::string DiskLabelOf(const std::string& dir) {
  try {
    return GetVolumeLabel(dir.substr(0, 3));
  } catch (const DosError&) {
    return {};  // a disk that cannot tell its label is named without one
  }
}

std::vector<LeftOutFile> UncarriedLeftOut(const std::vector<std::string>& names) {
  std::vector<LeftOutFile> files;
  for (const std::string& name : names) files.push_back({name, kLeftOutUncarried});
  return files;
}

BackupOutcome RunBackupSet(const BackupRunInfo& run, const std::vector<BackupEntry>& entries, const BackupCall& call,
                           BackupProgress& progress) {
  BackupOutcome outcome;
  SetCopier copier(run, call);
  bool declined = false;  // the user said No to going on
  const int k = static_cast<int>(entries.size());
  for (int i = 1; i <= k; ++i) {
    const BackupEntry& entry = entries[static_cast<size_t>(i - 1)];
    progress.ShowFile(entry.file.name);
    const FileResult result = copier.Copy(entry);
    if (result.kind == FileResult::Kind::kStopped) {
      if (!result.reason.empty() && call.observer) call.observer->FileFailed(run, entry, result.reason);
      break;
    }
    if (result.kind == FileResult::Kind::kCopied) {
      ++outcome.copied;
      if (call.observer) call.observer->FileCopied(run, entry);
    } else {
      ++outcome.failed;
      if (call.observer) call.observer->FileFailed(run, entry, result.reason);
      declined = !GoOnAfter(run, entry.file.name, result, call);
    }
    progress.ShowDone(i, k);
    platform().ui().Yield();
    if (call.stop.stop_requested()) break;
  }
  outcome.stopped = call.stop.stop_requested();
  if (outcome.stopped && call.observer) call.observer->Stopped(run);
  if (outcome.failed > 0 && !declined) {
    platform().ui().MsgBox(IncompleteSetText(outcome.failed, k), mb::kOkOnly | mb::kExclamation, {});
  }
  return outcome;
}

}  // namespace dovra
