#pragma once
// Builds the host's drive table from /proc/self/mountinfo and /sys/block.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/drive_table.h"

namespace dovra {

struct MountEntry {
  std::string mountPoint;  // octal escapes such as \040 decoded
  std::string fsType;
  std::string source;      // the mount source: /dev/sdb1, server:/share, tmpfs, ...
};

// The entries of a mountinfo text, in file order. Lines that cannot be read are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// What /sys/block tells of a block device.
struct BlockInfo {
  bool removable = false;
  bool cdrom = false;       // an sr device
  uint64_t sizeBytes = 0;
};

// Looks a device (/dev/sdb1, /dev/sr0) up in /sys/block; nullopt when it is no block device.
using BlockProbe = std::function<std::optional<BlockInfo>(const std::string& device)>;

// The drive type a mount gets, or nullopt for a pseudo file system that is no drive.
std::optional<int> DriveTypeOfMount(const MountEntry& mount, const std::optional<BlockInfo>& block);

// The drive table of a machine: "/" is C:, floppy-sized removable media take A and B, every
// other drive gets the next free letter after C in mountinfo order. Mount points that are
// not folders (bind-mounted files) and mounts hidden below another mount are left out.
DriveTable DiscoverDrives(const std::vector<MountEntry>& mounts, const BlockProbe& probe);

// The probe over the real /sys/block.
std::optional<BlockInfo> ProbeSysBlock(const std::string& device);

// DiscoverDrives over the real /proc/self/mountinfo and /sys/block.
DriveTable DiscoverHostDrives();

}  // namespace dovra
