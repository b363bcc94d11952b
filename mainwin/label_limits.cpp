/*
 * Checks a volume label against a table of limits keyed by file-system name, starts the label tool
 * and words the outcome for the user. RelabelDrive ties the steps together: a text from
 * LabelRefusal ends it before anything starts, otherwise the callback given to SetVolumeLabel
 * shows what LabelFailureText returns and then runs whenDone.
 */
#include "mainwin/label_limits.h"

#include <QString>

#include "core/drive_services.h"
#include "core/platform/platform.h"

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
  // QString holds UTF-16, so its size is the unit count: "é" is two bytes but one unit, and a
  // character beyond U+FFFF is four bytes and two units.
  return static_cast<size_t>(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())).size());
}

std::string LabelRefusal(const Drive& drive, const std::string& label) {
  const std::optional<size_t> most = MaxLabelLength(drive);
  if (!most || LabelLength(drive, label) <= *most) return {};
  return "The label \"" + label + "\" is too long: a " + drive.fsType + " disk takes at most " +
         std::to_string(*most) + " characters.";
}

std::string LabelFailureText(char letter, const std::string& label, const ProgramExit& exit) {
  if (exit.exitCode == 0) return {};
  const std::string reason =
      exit.lastErrorLine.empty() ? "The label tool ended with code " + std::to_string(exit.exitCode) + "." : exit.lastErrorLine;
  return "The disk in drive " + std::string(1, letter) + ": did not take the label \"" + label + "\":\r" + reason;
}

bool RelabelDrive(const std::string& dosPath, const std::string& label, std::function<void()> whenDone) {
  const std::string absolute = platform().Absolute(dosPath);
  // A letter the drive table does not hold skips the length check and goes straight to the label
  // tool.
  if (const Drive* drive = platform().drives().find(absolute[0])) {
    const std::string refusal = LabelRefusal(*drive, label);
    if (!refusal.empty()) {
      platform().ui().MsgBox(refusal, mb::kExclamation, {});
      return false;
    }
  }
  const char letter = absolute[0];
  // The callback owns copies of the letter and the label, since it may run after this function has
  // returned and the caller's strings are gone.
  SetVolumeLabel(absolute, label, [letter, label, whenDone = std::move(whenDone)](const ProgramExit& exit) {
    const std::string failure = LabelFailureText(letter, label, exit);
    if (!failure.empty()) platform().ui().MsgBox(failure, mb::kExclamation, {});
    if (whenDone) whenDone();
  });
  return true;
}

}  // namespace dovra
