// mountinfo lines: any text is read without a fault, and the drive table made from the
// mounts it names is sound: C: is "/", one drive per letter and per folder, floppy letters
// only for removable drives, media ready only while mounted.
//
// Input: the text of a mountinfo file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/platform/drive_discovery.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Block devices as the input's own sources say: /dev/sr* is a CD, /dev/fd* and sources
// holding "usb" removable, the size from the length of the name.
std::optional<dovra::BlockInfo> ProbeFromName(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return std::nullopt;
  dovra::BlockInfo info;
  info.cdrom = device.rfind("/dev/sr", 0) == 0;
  info.removable = device.rfind("/dev/fd", 0) == 0 || device.find("usb") != std::string::npos;
  info.sizeBytes = static_cast<uint64_t>(device.size()) * 300000;
  return info;
}

bool NotAFile(const std::string& hostPath) { return hostPath.find("file") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;  // the hiding rules look at every pair of mounts
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<dovra::MountEntry> mounts = dovra::ParseMountInfo(text);
  for (const dovra::MountEntry& m : mounts) {
    dovra::fuzz::Require(!m.mountPoint.empty() && m.mountPoint.front() == '/', "a mount point is absolute", text);
  }

  const dovra::DriveTable table = dovra::DiscoverDrives(mounts, ProbeFromName, NotAFile);
  const dovra::Drive* c = table.find('C');
  dovra::fuzz::Require(c && c->hostRoot == "/", "C: is /", text);
  std::set<char> letters;
  std::set<std::string> folders;
  for (const dovra::Drive& d : table.drives()) {
    dovra::fuzz::Require(d.letter >= 'A' && d.letter <= 'Z', "a letter A to Z", text);
    dovra::fuzz::Require(letters.insert(d.letter).second, "one drive per letter", text);
    dovra::fuzz::Require(folders.insert(d.hostRoot).second, "one drive per folder", text + "\n-> " + d.hostRoot);
    dovra::fuzz::Require(d.type >= dovra::kDriveRemovable && d.type <= dovra::kDriveRamDisk, "a drive type", text);
    if (d.letter <= 'B') dovra::fuzz::Require(d.type == dovra::kDriveRemovable, "A: and B: are floppies", text);
    const bool medium = d.type == dovra::kDriveRemovable || d.type == dovra::kDriveCdRom;
    if (d.letter != 'C') dovra::fuzz::Require(d.mustBeMounted == medium, "media take the mounted disk's label", text);
    dovra::fuzz::Require(d.foundAsMount == (d.letter != 'C'), "every drive but C: is ready only while mounted", text);
    dovra::fuzz::Require(d.type == dovra::kDriveRemote || NotAFile(d.hostRoot), "no drive on a mounted file", text);
  }
  return 0;
}
