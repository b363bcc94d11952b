#include "mainwin/label_limits.h"

#include <QString>

namespace dovra {

namespace {

struct Limit {
  const char* fsType;
  size_t length;
  bool utf16;
};

const Limit kLimits[] = {
    {"vfat", 11, false},  {"msdos", 11, false}, {"fat", 11, false},   {"exfat", 11, true},
    {"ntfs", 32, true},   {"ntfs3", 32, true},  {"fuseblk", 32, true}, {"ext2", 16, false},
    {"ext3", 16, false},  {"ext4", 16, false},  {"xfs", 12, false},   {"btrfs", 255, false},
};

const Limit* LimitOf(const Drive& drive) {
  // A folder-backed drive keeps its label in the drive map, which takes any length.
  if (drive.device.empty()) return nullptr;
  for (const Limit& limit : kLimits) {
    if (drive.fsType == limit.fsType) return &limit;
  }
  return nullptr;
}

}  // namespace

std::optional<size_t> MaxLabelLength(const Drive& drive) {
  const Limit* limit = LimitOf(drive);
  if (limit == nullptr) return std::nullopt;
  return limit->length;
}

size_t LabelLength(const Drive& drive, const std::string& label) {
  const Limit* limit = LimitOf(drive);
  if (limit == nullptr || !limit->utf16) return label.size();
  return static_cast<size_t>(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())).size());
}

std::string LabelRefusal(const Drive& drive, const std::string& label) {
  const std::optional<size_t> most = MaxLabelLength(drive);
  if (!most || LabelLength(drive, label) <= *most) return {};
  return "The label \"" + label + "\" is too long: a " + drive.fsType + " disk takes at most " +
         std::to_string(*most) + " characters.";
}

}  // namespace dovra
