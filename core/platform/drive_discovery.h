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
  int id = 0;        // mount ID; 0 when unknown, which turns off the checks that need it
  int parentId = 0;  // the mount this one sits on
  std::string device{};    // major:minor of the file system, as stat's st_dev gives it
  // The text fields with their octal escapes such as \040 decoded.
  std::string mountPoint;
  std::string fsType;
  std::string source;      // the mount source: /dev/sdb1, server:/share, tmpfs, ...
};

// The entries of a mountinfo text, in file order. Lines that cannot be read are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// What /sys/block tells of a block device.
struct BlockInfo {
  bool removable = false;   // removable medium, or a disk on a USB bus
  bool cdrom = false;       // an sr device
  uint64_t sizeBytes = 0;
};

// Looks a device (/dev/sdb1, /dev/sr0) up in /sys/block; nullopt when it is no block device.
using BlockProbe = std::function<std::optional<BlockInfo>(const std::string& device)>;
// Whether a host path is a folder (a bind-mounted file is not).
using FolderCheck = std::function<bool(const std::string& hostPath)>;

// The drive type a mount gets, or nullopt for a pseudo file system that is no drive.
std::optional<int> DriveTypeOfMount(const MountEntry& mount, const std::optional<BlockInfo>& block);

// The drive table of a machine: "/" is C: (fixed when its file system tells nothing
// better); floppy-sized removable media (at most 2.88 MB, or a /dev/fd device) take A and B;
// every other drive gets the next free letter after C, up to Z (further mounts are
// dropped). Letters go first to the lasting drives (fixed, network, RAM), then to the media
// (removable, CD-ROM), each group sorted by mount point, so plugging a stick in never moves
// a hard disk's letter and the order does not hang on the order mounts were made in.
// Mount points that are not folders (bind-mounted files) and mounts hidden by another mount
// (at the same point or over a folder above) are left out. Every drive but C: is ready only
// while something is mounted at its folder (foundAsMount); removable and CD-ROM drives take
// their label from whatever disk is mounted there (mustBeMounted).
DriveTable DiscoverDrives(const std::vector<MountEntry>& mounts, const BlockProbe& probe,
                          const FolderCheck& isFolder);

// The probe over the real /sys/block: the removable flag of the device (of its disk for a
// partition, of the underlying device for a device-mapper volume), its size and whether it
// is an sr device. nullopt for a path that is no block device.
std::optional<BlockInfo> ProbeSysBlock(const std::string& device);

// DiscoverDrives over the real /proc/self/mountinfo, /sys/block and file system. The drive
// map is not applied here (see drive_map.h).
DriveTable DiscoverHostDrives();

// The mount now visible at `hostPath` itself (the last one mounted there), or nullopt when
// nothing is mounted at that very folder.
std::optional<MountEntry> CurrentMountAt(const std::string& hostPath);

}  // namespace dovra
