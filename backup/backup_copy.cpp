#include "backup/backup_copy.h"

#include <optional>

#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/file_overwrite.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/globals.h"

namespace dovra {

namespace {

uint64_t WholeBlocks(uint64_t bytes, uint64_t block) { return block == 0 ? bytes : (bytes + block - 1) / block * block; }

}  // namespace

CopyWay ChooseCopyWay(bool targetExists, uint64_t freeBytes, uint64_t newCopyBytes, uint64_t oldCopyBytes) {
  if (!targetExists || freeBytes >= newCopyBytes) return CopyWay::Atomic;
  return freeBytes + oldCopyBytes >= newCopyBytes ? CopyWay::InPlace : CopyWay::Atomic;
}

void RoomTracker::Ask(const std::string& dir) {
  dir_ = dir;
  space_ = QueryDiskSpace(dir);
  // A drive that tells no size says nothing of its room either.
  if (space_ && !space_->sizeKnown()) space_.reset();
  spent_ = 0;
  known_ = true;
}

bool RoomTracker::Fits(uint64_t newCopy) const { return space_->freeBytes >= spent_ + newCopy; }

// The target is looked at only when the disk is short of room for a whole new copy: the
// usual backup with room to spare costs no search for it.
CopyWay RoomTracker::WayFor(const std::string& srcPath, const std::string& dstPath) {
  const std::string dir = SplitPath(dstPath).dir + "\\";
  const bool fresh = !known_ || dir != dir_;
  if (fresh) Ask(dir);
  if (!space_) return CopyWay::Atomic;
  const uint64_t length = FileLen(srcPath);
  if (!fresh && !Fits(WholeBlocks(length, space_->blockBytes))) {
    Ask(dir);
    if (!space_) return CopyWay::Atomic;
  }
  const uint64_t newCopy = WholeBlocks(length, space_->blockBytes);
  if (Fits(newCopy)) {
    // A block more for each copy: the folder and the file system's own records grow too.
    spent_ += newCopy + space_->blockBytes;
    return CopyWay::Atomic;
  }
  known_ = false;  // short of room: asked afresh for the next file
  const std::optional<DirEntry> target = FindFile(dstPath, NameFrom::kTarget, kAttrHidden | kAttrSystem);
  if (!target) return CopyWay::Atomic;
  return ChooseCopyWay(true, space_->freeBytes, newCopy, WholeBlocks(target->size, space_->blockBytes));
}

void CopyBackupFile(const std::string& srcPath, const std::string& dstPath, RoomTracker& room) {
  if (room.WayFor(srcPath, dstPath) == CopyWay::InPlace) return FileOverwrite(srcPath, dstPath);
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
    CopyBackupFile(srcPath, dstPath, room_);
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
