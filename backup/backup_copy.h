#pragma once
// Copying the files of a backup set: the way each file goes to its target, and what the
// user is told when one fails part way through the set.

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/file_ops.h"

namespace dovra {

enum class CopyWay { Atomic, InPlace };

// How a file goes to its target. A replacement is written in place only when the free space
// covers its growth but not the whole new copy beside the old one (the set's net bytes,
// checked before copying, count only the growth). Everything else is the atomic copy, which
// keeps the old target whole when it fails. Sizes as the disk takes them (whole blocks).
CopyWay ChooseCopyWay(bool targetExists, uint64_t freeBytes, uint64_t newCopyBytes, uint64_t oldCopyBytes);

// The room on the target disk through one copy loop. The disk is asked at the first copy,
// and again only when what was copied since may have left too little for the next whole
// copy (each copy counted at its whole blocks and one more), so the usual set with room to
// spare asks once.
class RoomTracker {
 public:
  // The way ChooseCopyWay gives for copying `srcPath` to `dstPath`, with the disk's room as
  // it now is where it may be short. Throws DosError when the source's length cannot be read.
  CopyWay WayFor(const std::string& srcPath, const std::string& dstPath);

 private:
  void Ask(const std::string& dir);
  bool Fits(uint64_t newCopy) const;

  std::string dir_;                 // the target folder asked about
  std::optional<DiskSpace> space_;  // its room when asked; nullopt: the drive tells no size
  uint64_t spent_ = 0;              // taken since, at most
  bool known_ = false;
};

// Copies one file of a set the way `room` says. Throws DosError when the copy fails
// (OverwriteFailed when an in-place write failed and the old target is damaged).
void CopyBackupFile(const std::string& srcPath, const std::string& dstPath, RoomTracker& room);

// The question after a failed copy: the file, the reason, whether the old copy is gone,
// and whether to go on with the rest.
std::string CopyFailureText(const std::string& srcPath, const std::string& dstPath, const std::string& reason,
                            bool oldCopyGone);
// What a set that went on past failures says at its end.
std::string IncompleteSetText(int failed, int total);

// One copy loop over a set of `total` files.
class BackupCopyRun {
 public:
  explicit BackupCopyRun(int total) : total_(total) {}
  // Copies one file. After a failure the user is asked whether to go on: false when the
  // user chose to stop, and gStopFlag is then set so that a tree backup ends too.
  bool Copy(const std::string& srcPath, const std::string& dstPath);
  // After a run that went on past failures: tells the user that the set is not complete.
  void Finish() const;
  int failed() const { return failed_; }

 private:
  int total_;
  int failed_ = 0;
  bool stopped_ = false;
  RoomTracker room_;
};

}  // namespace dovra
