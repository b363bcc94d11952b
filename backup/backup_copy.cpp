#include "backup/backup_copy.h"

#include <sys/stat.h>

#include <optional>

#include "core/platform/file_ops.h"
#include "core/platform/target_folder.h"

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
// usual backup with room to spare costs no look at it.
CopyWay RoomTracker::WayFor(uint64_t sourceBytes, TargetFolder& folder, const std::string& name) {
  const bool fresh = !known_ || folder.dos() != dir_;
  if (fresh) Ask(folder.dos());
  if (!space_) return CopyWay::Atomic;
  if (!fresh && !Fits(WholeBlocks(sourceBytes, space_->blockBytes))) {
    Ask(folder.dos());
    if (!space_) return CopyWay::Atomic;
  }
  const uint64_t newCopy = WholeBlocks(sourceBytes, space_->blockBytes);
  if (Fits(newCopy)) {
    // A block more for each copy: the folder and the file system's own records grow too.
    spent_ += newCopy + space_->blockBytes;
    return CopyWay::Atomic;
  }
  known_ = false;  // short of room: asked afresh for the next file
  const TargetLook target = folder.Look(name);
  if (target.seen != HostLookup::Seen::kFound || !S_ISREG(target.st.st_mode)) return CopyWay::Atomic;
  return ChooseCopyWay(true, space_->freeBytes, newCopy,
                       WholeBlocks(static_cast<uint64_t>(target.st.st_size), space_->blockBytes));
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

}  // namespace dovra
