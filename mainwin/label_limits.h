#pragma once
// How long a volume label may be on a drive: known before the label tool runs, so a label
// the file system would refuse is refused with a reason instead.

#include <optional>
#include <string>

#include "core/platform/drive_table.h"

namespace dovra {

// The most characters a label may have on the drive's file system: counted in bytes of the
// label's UTF-8 (FAT, ext2/3/4, XFS, Btrfs) or in UTF-16 units (exFAT, NTFS). nullopt when
// Dovra knows no limit for it, and for a drive whose label lives in the drive map.
std::optional<size_t> MaxLabelLength(const Drive& drive);

// The length of `label` as the drive's file system counts it.
size_t LabelLength(const Drive& drive, const std::string& label);

// Empty when the label fits the drive; otherwise what to tell the user.
std::string LabelRefusal(const Drive& drive, const std::string& label);

}  // namespace dovra
