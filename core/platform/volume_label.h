#pragma once
// Volume labels of drives: read from the file system of a block device or of the disk
// image a FUSE driver serves, or kept in the drive map for a folder-backed drive.

#include <optional>
#include <string>
#include <vector>

#include "core/platform/drive_discovery.h"
#include "core/platform/drive_table.h"
#include "core/platform/programs.h"

namespace dovra {

// The label of the drive's volume: the drive map's label when it has one; otherwise the
// file system label of its device (for a drive that is ready only while mounted, of the
// device or the FUSE driver's image mounted at its root now), taken from
// /dev/disk/by-label or, failing that, read with libblkid (which needs read access to the
// device). Empty when it has none or it cannot be read.
std::string ReadVolumeLabel(const Drive& drive);

// Whether the drive's label is written on a disk (its device, or whatever is mounted at
// its root now) rather than kept in the drive map: a drive with a device, one the map
// declares "mounted", and one found as a mount whose disk can be told.
bool LabelLivesOnDisk(const Drive& drive);

// Whether a mount's file-system type is a FUSE driver of FAT (fusefat); exFAT's are not.
bool IsFuseFatType(const std::string& fsType);

// The disk image (or device) behind a FUSE mount: the one regular file or block device
// that the mount's driver process holds open, known by the FUSE connection the kernel
// names in the driver's /proc fdinfo; where no process tells its connection (an older
// kernel, a driver of another user), the driver whose command line names the mount point,
// and the image it holds open or names. nullopt when no single driver and image is found.
// The path is the image's own while it still names that file, otherwise the driver's
// /proc/<pid>/fd link, which opens the same file. The driver found by its connection is
// remembered (safe from any thread) and asked again the next time, so only the first
// question reads the open files of every process.
std::optional<std::string> FuseMediumOf(const MountEntry& mount);

// The volume label of the FAT file system whose root is the folder open as `dirFd`, served
// by a FUSE FAT driver: read with libblkid from the image behind the mount (the label of
// the root's volume-label entry, trailing blanks dropped). nullopt when the folder is no
// such root or its image cannot be found; empty when the disk has no label or the image
// cannot be read.
std::optional<std::string> FuseFatRootLabel(int dirFd);

// The desktop's disk service (udisks2), which writes a file system's label for a desktop
// user without root. Dovra's Qt layer asks it over the system bus; tests give their own.
class DiskLabelService {
 public:
  virtual ~DiskLabelService() = default;
  // Whether the service can be asked now: it runs, or the bus starts it on demand.
  virtual bool Available() = 0;
  // Asks the service to write `label`, exactly as given, on the file system of the block
  // device whose udisks object is `objectPath`; returns without waiting. `done` runs once,
  // later, from the event loop: exit code 0 when the disk took the label, otherwise 1 with
  // the service's message as the error line.
  virtual void SetLabel(const std::string& objectPath, const std::string& label, ExitHandler done) = 0;
};

// The udisks object of the drive's device (/org/freedesktop/UDisks2/block_devices/sdb1,
// named after the kernel's device), or nullopt when the drive has no device or its device
// is no block device (a disk image in a file).
std::optional<std::string> UdisksObjectFor(const Drive& drive);

// The host argument vector of the file system's own label tool (fatlabel, e2label,
// exfatlabel, ntfslabel) that writes `label` on the drive's device, the label one argument
// that no tool reads as an option. Empty when the drive has no device or its file system
// no known tool.
std::vector<std::string> LabelCommandFor(const Drive& drive, const std::string& label);

}  // namespace dovra
