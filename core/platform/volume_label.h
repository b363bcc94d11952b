#pragma once
// Volume labels of drives: read from the file system of a block device, or kept in the
// drive map for a folder-backed drive.

#include <string>
#include <vector>

#include "core/platform/drive_table.h"

namespace dovra {

// The label of the drive's volume: the drive map's label when it has one; otherwise the
// file system label of its device (for a drive that is ready only while mounted, of the
// device mounted at its root now), taken from /dev/disk/by-label or, failing that, read
// with libblkid (which needs read access to the device). Empty when it has none or it
// cannot be read.
std::string ReadVolumeLabel(const Drive& drive);

// The host argument vector that writes `label` on the drive's device: udisks2's
// Filesystem.SetLabel over gdbus (allowed to a desktop user) when gdbus is on PATH and the
// device is a block device, the label passed as one quoted GVariant string; otherwise the
// file system's own label tool (fatlabel, e2label, exfatlabel, ntfslabel) with the label as
// one argument that no tool reads as an option. Empty when the drive has no device or its
// file system no known tool.
std::vector<std::string> LabelCommandFor(const Drive& drive, const std::string& label);

}  // namespace dovra
