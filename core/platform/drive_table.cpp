/*
 * Keeps drives sorted by letter, finds them by letter or host path, and asks the file system
 * whether a drive's medium is there. Letters are folded to upper case when stored and when looked
 * up. Readiness is not kept in the table: each question goes to the folder through StatFolder.
 */
#include "core/platform/drive_table.h"


#include "core/platform/case_fold.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <utility>

namespace dovra {

namespace {

// The root must end at a path separator: /mnt/a holds /mnt/a/x but not /mnt/ab. "/" is handled
// apart because it already ends in the separator.
bool HoldsPath(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

struct FolderState {
  bool folder = false;
  bool mountRoot = false;
};

// Before statx told mount roots (Linux 5.8): a mount shows as a device other than its
// parent's, or as its own parent.
bool DeviceDiffersFromParent(const std::string& hostPath, const struct statx& self) {
  struct stat parent {};
  if (stat((hostPath + "/..").c_str(), &parent) != 0) return false;
  return makedev(self.stx_dev_major, self.stx_dev_minor) != parent.st_dev || self.stx_ino == parent.st_ino;
}

FolderState StatFolder(const std::string& hostPath) {
  struct statx st {};
  // A failed call returns both flags false, so a missing folder makes the drive not ready.
  if (statx(AT_FDCWD, hostPath.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &st) != 0) return {};
  FolderState state;
  state.folder = S_ISDIR(st.stx_mode);
  // The mask says whether the attribute is reported at all; without that test, a clear bit would
  // be taken for "not a mount".
  state.mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
                        ? (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
                        : DeviceDiffersFromParent(hostPath, st);
  return state;
}
}  // namespace

DriveTable::DriveTable(std::vector<Drive> drives) {
  for (Drive& d : drives) put(std::move(d));
}

// The pointer leads into the vector, so a later put or remove may leave it dangling.
const Drive* DriveTable::find(char letter) const {
  const char up = UpperAscii(letter);
  for (const Drive& d : drives_) {
    if (d.letter == up) return &d;
  }
  return nullptr;
}

Drive* DriveTable::findMutable(char letter) { return const_cast<Drive*>(std::as_const(*this).find(letter)); }

int DriveTable::typeOf(char letter) const {
  const Drive* d = find(letter);
  return d ? d->type : kDriveNoRoot;
}

bool DriveTable::isReady(char letter) const {
  const Drive* d = find(letter);
  return d && IsDriveReady(*d);
}

void DriveTable::put(Drive drive) {
  drive.letter = UpperAscii(drive.letter);
  // Removing first keeps one drive per letter; inserting before the first greater letter keeps the
  // order, so D goes between C and E.
  remove(drive.letter);
  auto at = std::find_if(drives_.begin(), drives_.end(), [&](const Drive& d) { return d.letter > drive.letter; });
  drives_.insert(at, std::move(drive));
}

void DriveTable::remove(char letter) {
  const char up = UpperAscii(letter);
  std::erase_if(drives_, [up](const Drive& d) { return d.letter == up; });
}

void DriveTable::setHostRoot(char letter, const std::string& hostRoot) {
  if (Drive* d = findMutable(letter)) d->hostRoot = hostRoot;
}

void DriveTable::setMapLabel(char letter, const std::string& label) {
  if (Drive* d = findMutable(letter)) d->mapLabel = label;
}

const Drive* DriveTable::driveOfHostPath(const std::string& hostPath) const {
  const Drive* best = nullptr;
  for (const Drive& d : drives_) {
    // With roots "/" and /media/zip, the path /media/zip/a goes to the second. Between equal roots
    // the lower letter wins, as only a longer root replaces the best.
    if (HoldsPath(d.hostRoot, hostPath) && (!best || d.hostRoot.size() > best->hostRoot.size())) best = &d;
  }
  return best;
}

bool IsDriveReady(const Drive& drive) {
  const FolderState root = StatFolder(drive.hostRoot);
  return root.folder && (!drive.needsMount() || root.mountRoot);
}

bool IsMountPoint(const std::string& hostPath) { return StatFolder(hostPath).mountRoot; }

}  // namespace dovra
