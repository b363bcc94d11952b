#pragma once
// Which drive letters exist, what kind of drive each is and where its files live on the host.

#include <optional>
#include <string>
#include <vector>

namespace dovra {

enum DriveType : int {
  kDriveUnknown = 0,
  kDriveNoRoot = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

struct Drive {
  char letter = 0;           // upper case 'A'..'Z'
  int type = kDriveUnknown;  // one of DriveType
  std::string hostRoot;      // absolute host folder, without trailing '/' except for "/"
  std::string device;        // block device such as /dev/sdb1; empty for a folder-backed drive
  std::string fsType;        // as mountinfo names it: vfat, ext4, tmpfs, fuse.sshfs, ...
  // The label kept in the drive map. Set for folder-backed drives; a block device's label
  // is read from the device instead.
  std::optional<std::string> mapLabel;
  // Ready only while a file system is mounted at hostRoot (a floppy drive's mount point
  // stays behind as an empty folder when the disk is taken out), and its label is that of
  // the disk mounted there.
  bool mustBeMounted = false;
  // Found as a mount (a disk, an image, a share): ready only while something is mounted at
  // hostRoot, so that nothing is written into the bare folder of a disk or share that went.
  bool foundAsMount = false;

  // Whether the drive is ready only while something is mounted at hostRoot.
  bool needsMount() const { return mustBeMounted || foundAsMount; }
};

// The drive table: at most one drive per letter, kept in letter order.
class DriveTable {
 public:
  DriveTable() = default;
  explicit DriveTable(std::vector<Drive> drives);

  const std::vector<Drive>& drives() const { return drives_; }
  // The drive of `letter` (either case), or nullptr.
  const Drive* find(char letter) const;
  // The drive-type code of `letter`: kDriveNoRoot when there is no such drive.
  int typeOf(char letter) const;
  // Whether the drive's medium is there: its root is a folder, with something mounted at it
  // where the drive needs a mount. Costs one statx of the root and reads no mount table,
  // so it may be asked before every file a run writes.
  bool isReady(char letter) const;

  // Adds `drive`, replacing any drive of the same letter.
  void put(Drive drive);
  void remove(char letter);
  // Points a drive at another host folder: a test's way of swapping the disk in a drive.
  void setHostRoot(char letter, const std::string& hostRoot);
  void setMapLabel(char letter, const std::string& label);

  // The drive whose root holds `hostPath` (the longest matching root), or nullptr.
  const Drive* driveOfHostPath(const std::string& hostPath) const;

 private:
  Drive* findMutable(char letter);
  std::vector<Drive> drives_;
};

// The root of drive `letter` as a DOS path, the letter as given: "C:\\" for 'C'.
inline std::string RootOf(char letter) { return std::string(1, letter) + ":\\"; }

// Whether the medium of `drive` is there, as DriveTable::isReady tells; for a copy of a
// drive taken out of the table (one statx, no table read, any thread).
bool IsDriveReady(const Drive& drive);

// Whether something is mounted at `hostPath` itself (a bind mount of a folder of the same
// file system too); false when it cannot be asked. Cached attributes serve a network file
// system, so a server that stopped answering does not hold the caller.
bool IsMountPoint(const std::string& hostPath);

}  // namespace dovra
