#include "core/platform/volume_label.h"

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/platform/drive_discovery.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

struct Medium {
  std::string device;
  std::string fsType;
};

// The device behind a drive: the one it was found on, or for a drive that is only ready
// while mounted, whatever is mounted at its root now.
std::optional<Medium> MediumOf(const Drive& drive) {
  if (!drive.device.empty()) return Medium{drive.device, drive.fsType};
  if (!drive.mustBeMounted) return std::nullopt;
  std::optional<MountEntry> mount = CurrentMountAt(drive.hostRoot);
  if (!mount || mount->source.empty() || mount->source.front() != '/') return std::nullopt;
  return Medium{mount->source, mount->fsType};
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// udev writes blanks, slashes and other unsafe bytes of a link name as \xHH.
std::string DecodeUdevEscapes(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexValue(name[i + 2]) >= 0 &&
        HexValue(name[i + 3]) >= 0) {
      out += static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3]));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// The label udev has published for the device, which needs no read access to the device.
std::optional<std::string> LabelFromByLabelLinks(const std::string& device) {
  std::error_code error;
  fs::path target = fs::canonical(device, error);
  if (error) return std::nullopt;
  for (const fs::directory_entry& link : fs::directory_iterator("/dev/disk/by-label", error)) {
    std::error_code linkError;
    if (fs::canonical(link.path(), linkError) == target && !linkError) {
      return DecodeUdevEscapes(link.path().filename().string());
    }
  }
  return std::nullopt;
}

std::string LabelFromBlkid(const std::string& device) {
  std::unique_ptr<blkid_struct_probe, void (*)(blkid_probe)> probe(
      blkid_new_probe_from_filename(device.c_str()), blkid_free_probe);
  if (!probe) return "";
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL);
  const char* label = nullptr;
  if (blkid_do_safeprobe(probe.get()) != 0 ||
      blkid_probe_lookup_value(probe.get(), "LABEL", &label, nullptr) != 0 || label == nullptr) {
    return "";
  }
  return label;
}

bool IsBlockDevice(const std::string& device, struct stat& st) {
  return stat(device.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

// The kernel's name of a block device (sdb1, dm-0), which udisks names its objects after.
std::string KernelName(const std::string& device, const struct stat& st) {
  std::error_code error;
  fs::path sys = fs::canonical(
      "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)), error);
  if (!error) return sys.filename().string();
  fs::path real = fs::canonical(device, error);
  return (error ? fs::path(device) : real).filename().string();
}

// An object path element as udisks escapes it: every byte but letters and digits as _hh.
std::string UdisksEscape(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", c);
      out += hex;
    }
  }
  return out;
}

// The file system's own tool. "--" ends the options of the getopt-based tools, so a label
// such as "-r" is written, not obeyed; e2label takes no options at all.
std::vector<std::string> LabelToolCommand(const Medium& medium, const std::string& label) {
  const std::string& type = medium.fsType;
  if (type == "vfat" || type == "msdos") return {"fatlabel", "--", medium.device, label};
  if (type == "ext2" || type == "ext3" || type == "ext4") return {"e2label", medium.device, label};
  if (type == "exfat") return {"exfatlabel", "--", medium.device, label};
  if (type == "ntfs" || type == "ntfs3") return {"ntfslabel", "--", medium.device, label};
  return {};
}

}  // namespace

std::string ReadVolumeLabel(const Drive& drive) {
  if (drive.mapLabel) return *drive.mapLabel;
  std::optional<Medium> medium = MediumOf(drive);
  if (!medium) return "";
  if (std::optional<std::string> label = LabelFromByLabelLinks(medium->device)) return *label;
  return LabelFromBlkid(medium->device);
}

std::optional<std::string> UdisksObjectFor(const Drive& drive) {
  std::optional<Medium> medium = MediumOf(drive);
  struct stat st {};
  if (!medium || !IsBlockDevice(medium->device, st)) return std::nullopt;
  return "/org/freedesktop/UDisks2/block_devices/" + UdisksEscape(KernelName(medium->device, st));
}

std::vector<std::string> LabelCommandFor(const Drive& drive, const std::string& label) {
  std::optional<Medium> medium = MediumOf(drive);
  if (!medium) return {};
  return LabelToolCommand(*medium, label);
}

}  // namespace dovra
