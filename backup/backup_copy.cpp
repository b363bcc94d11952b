#include "backup/backup_copy.h"

#include <optional>

#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/file_overwrite.h"
#include "core/platform/platform.h"
#include "mainwin/globals.h"

namespace dovra {

namespace {

uint64_t WholeBlocks(uint64_t bytes, uint64_t block) { return block == 0 ? bytes : (bytes + block - 1) / block * block; }

CopyWay WayFor(const std::string& srcPath, const std::string& dstPath) {
  const std::optional<DirEntry> target = FindFile(dstPath, kAttrHidden | kAttrSystem);
  const std::optional<DiskSpace> space = QueryDiskSpace(dstPath);
  // A drive that tells no size says nothing of its room either.
  if (!target || !space || space->totalBytes == 0) return CopyWay::Atomic;
  return ChooseCopyWay(true, space->freeBytes, BytesNeededToCopy(srcPath, dstPath),
                       WholeBlocks(target->size, space->blockBytes));
}

}  // namespace

CopyWay ChooseCopyWay(bool targetExists, uint64_t freeBytes, uint64_t newCopyBytes, uint64_t oldCopyBytes) {
  if (!targetExists || freeBytes >= newCopyBytes) return CopyWay::Atomic;
  return freeBytes + oldCopyBytes >= newCopyBytes ? CopyWay::InPlace : CopyWay::Atomic;
}

void CopyBackupFile(const std::string& srcPath, const std::string& dstPath) {
  if (WayFor(srcPath, dstPath) == CopyWay::InPlace) return FileOverwrite(srcPath, dstPath);
  FileCopy(srcPath, dstPath);
}

std::string CopyFailureText(const std::string& srcPath, const std::string& dstPath, const std::string& reason,
                            bool oldCopyGone) {
  std::string text = "Dovra could not back up " + srcPath + "\rto " + dstPath + "\r" + reason + "\r";
  if (oldCopyGone) text += "The old copy on the backup disk is gone; the source is untouched.\r";
  return text + "\rGo on with the other files?";
}

std::string IncompleteSetText(int failed, int total) {
  return "The back up is not complete!\r" + std::to_string(failed) + " of " + std::to_string(total) +
         " files could not be backed up.";
}

bool BackupCopyRun::Copy(const std::string& srcPath, const std::string& dstPath) {
  std::string reason;
  bool oldCopyGone = false;
  try {
    CopyBackupFile(srcPath, dstPath);
    return true;
  } catch (const OverwriteFailed& e) {
    reason = e.what();
    oldCopyGone = true;
  } catch (const DosError& e) {
    reason = e.what();
  }
  ++failed_;
  const int answer = platform().ui().MsgBox(CopyFailureText(srcPath, dstPath, reason, oldCopyGone),
                                            mb::kYesNo | mb::kExclamation, {});
  if (answer == mb::kYes) return true;
  stopped_ = true;
  gStopFlag = -1;
  return false;
}

void BackupCopyRun::Finish() const {
  if (failed_ == 0 || stopped_) return;
  platform().ui().MsgBox(IncompleteSetText(failed_, total_), mb::kOkOnly | mb::kExclamation, {});
}

}  // namespace dovra
