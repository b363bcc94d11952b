#include "core/platform/drive_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace dovra {

namespace {
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool HoldsPath(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}
}  // namespace

DriveTable::DriveTable(std::vector<Drive> drives) {
  for (Drive& d : drives) put(std::move(d));
}

const Drive* DriveTable::find(char letter) const {
  const char up = Upper(letter);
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
  if (!d) return false;
  struct stat st {};
  if (stat(d->hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return !d->mustBeMounted || IsMountPoint(d->hostRoot);
}

void DriveTable::put(Drive drive) {
  drive.letter = Upper(drive.letter);
  remove(drive.letter);
  auto at = std::find_if(drives_.begin(), drives_.end(), [&](const Drive& d) { return d.letter > drive.letter; });
  drives_.insert(at, std::move(drive));
}

void DriveTable::remove(char letter) {
  const char up = Upper(letter);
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
    if (HoldsPath(d.hostRoot, hostPath) && (!best || d.hostRoot.size() > best->hostRoot.size())) best = &d;
  }
  return best;
}

bool IsMountPoint(const std::string& hostPath) {
  if (hostPath == "/") return true;
  struct stat self {}, parent {};
  if (stat(hostPath.c_str(), &self) != 0) return false;
  if (stat((hostPath + "/..").c_str(), &parent) != 0) return false;
  return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace dovra
