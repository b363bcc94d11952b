#pragma once
// Relabelling a drive: how long a volume label may be on it, known before the label tool
// runs, so a label the file system would refuse is refused with a reason instead; and what
// the user is told when the tool ends without labelling the disk.

#include <functional>
#include <optional>
#include <string>

#include "core/platform/drive_table.h"
#include "core/platform/programs.h"

namespace dovra {

// The most characters a label may have on the drive's file system: counted in bytes of the
// label's UTF-8 (FAT, ext2/3/4, XFS, Btrfs) or in UTF-16 units (exFAT, NTFS). nullopt when
// Dovra knows no limit for it, and for a drive whose label lives in the drive map.
std::optional<size_t> MaxLabelLength(const Drive& drive);

// The length of `label` as the drive's file system counts it.
size_t LabelLength(const Drive& drive, const std::string& label);

// Empty when the label fits the drive; otherwise what to tell the user.
std::string LabelRefusal(const Drive& drive, const std::string& label);

// Empty when the label tool labelled the disk; otherwise what to tell the user: the drive,
// the label and the tool's own reason.
std::string LabelFailureText(char letter, const std::string& label, const ProgramExit& exit);

// Gives the drive of `dosPath` the label (SetVolumeLabel), unless it is too long for the
// drive, which the user is told instead (false, nothing started). Once the label tool has
// ended, a failure is told and `whenDone` runs (the caller shows the label the disk has).
// Throws DosError when the tool cannot be started.
bool RelabelDrive(const std::string& dosPath, const std::string& label, std::function<void()> whenDone);

}  // namespace dovra
