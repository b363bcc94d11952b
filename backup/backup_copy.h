#pragma once
// Copying the files of a backup set: the way each file goes to its target, and what the
// user is told when one fails part way through the set.

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/file_ops.h"

namespace dovra {

class TargetFolder;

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
  // The way ChooseCopyWay gives for copying `sourceBytes` to `name` in `folder`, with the
  // disk's room as it now is where it may be short (the target is looked at only then).
  // Throws DosError when the folder's disk is gone.
  CopyWay WayFor(uint64_t sourceBytes, TargetFolder& folder, const std::string& name);

 private:
  void Ask(const std::string& dir);
  bool Fits(uint64_t newCopy) const;

  std::string dir_;                 // the target folder asked about
  std::optional<DiskSpace> space_;  // its room when asked; nullopt: the drive tells no size
  uint64_t spent_ = 0;              // taken since, at most
  bool known_ = false;
};

// The question after a failed copy: the file, the reason, whether the old copy is gone,
// and whether to go on with the rest.
std::string CopyFailureText(const std::string& srcPath, const std::string& dstPath, const std::string& reason,
                            bool oldCopyGone);
// What a set that went on past failures says at its end.
std::string IncompleteSetText(int failed, int total);

}  // namespace dovra
