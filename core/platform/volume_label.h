#pragma once
// Volume labels of drives: read from the file system of a block device, or kept in the
// drive map for a folder-backed drive.

#include <string>
#include <vector>

#include "core/platform/drive_table.h"

namespace dovra {

// The label of the drive's volume; empty when it has none or it cannot be read.
std::string ReadVolumeLabel(const Drive& drive);

// The host argument vector that writes `label` on a block device: udisks2's
// Filesystem.SetLabel over gdbus (allowed to a desktop user), or the file system's own
// label tool when udisks2 is not there. Empty when the file system has no known tool.
std::vector<std::string> LabelCommandFor(const Drive& drive, const std::string& label);

}  // namespace dovra
