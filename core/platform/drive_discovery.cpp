/*
 * Builds the drive table from the kernel's list of mounts. The text of mountinfo is parsed into
 * entries, entries that cannot be reached are left out, and the rest are typed by file system and
 * by what /sys tells of their block device, then sorted and given letters. The probe of a device
 * and the folder check are passed in, so DiscoverDrives itself works on any list of mounts. The
 * order of the entries matters throughout: where IDs do not settle which of two mounts covers the
 * other, the later one wins.
 */
#include "core/platform/drive_discovery.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

namespace dovra {
namespace {

namespace fs = std::filesystem;

// The largest floppy disk: 2.88 MB.
constexpr uint64_t kLargestFloppyBytes = 2949120;

// A mount of one of these types gets no letter. The root is the exception: RootDrive makes it a
// fixed drive when its type is found here.
const std::set<std::string, std::less<>> kPseudoFileSystems = {
    "proc",      "sysfs",       "cgroup",     "cgroup2",    "devpts",      "devtmpfs",
    "mqueue",    "debugfs",     "tracefs",    "securityfs", "pstore",      "bpf",
    "configfs",  "fusectl",     "hugetlbfs",  "autofs",     "binfmt_misc", "efivarfs",
    "nsfs",      "rpc_pipefs",  "selinuxfs",  "smackfs",    "nfsd",        "rootfs",
    "sockfs",    "pipefs",      "usbfs",      "xenfs",      "squashfs",    "fuse.snapfuse",
    "fuse.portal", "fuse.lxcfs", "fuse.squashfuse",
};

const std::set<std::string, std::less<>> kNetworkFileSystems = {
    "nfs",          "nfs4",           "cifs",         "smb3",          "smbfs",
    "sshfs",        "fuse.sshfs",     "fuse.rclone",  "rclone",        "davfs",
    "fuse.davfs",   "fuse.gvfsd-fuse", "fuse.gvfs-fuse-daemon", "9p",  "ceph",
    "fuse.ceph",    "glusterfs",      "fuse.glusterfs", "afs",         "ncpfs",
    "coda",         "lustre",         "orangefs",     "fuse.s3fs",     "fuse.curlftpfs",
    "virtiofs",     "vboxsf",         "fuse.vmhgfs-fuse",
};

const std::set<std::string, std::less<>> kRamFileSystems = {"tmpfs", "ramfs"};
const std::set<std::string, std::less<>> kCdFileSystems = {"iso9660", "udf"};

// The character after the folder must be a slash, so "/runner" is not below "/run". "/" needs its
// own case because it already ends in the slash: in "/home" the character after it is 'h'.
bool IsAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsStrictlyBelow(std::string_view path, std::string_view folder) {
  return path != folder && IsAtOrBelow(path, folder);
}

// The kernel's own folders and the runtime folder hold no user drives; udisks mounts
// media below /run/media, though.
bool IsSystemFolder(std::string_view mountPoint) {
  // "/run/media/me/STICK" can be a drive, while "/run/user/1000" and "/run/media" itself cannot.
  if (IsAtOrBelow(mountPoint, "/run")) return !IsStrictlyBelow(mountPoint, "/run/media");
  return IsAtOrBelow(mountPoint, "/proc") || IsAtOrBelow(mountPoint, "/sys") ||
         IsAtOrBelow(mountPoint, "/dev");
}

// mountinfo writes blank, tab, newline and backslash as \ooo.
std::string DecodeOctalEscapes(std::string_view text) {
  // Fields are decoded only after the line is split, so a blank inside a folder name cannot shift
  // the fields. A backslash without three octal digits behind it is kept as it stands.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto isOctal = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '7'; };
    if (text[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Skipping the digits keeps a decoded
      // backslash from starting another escape.
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The fields are views into `line` and are valid only as long as its text is. Runs of blanks give
// no empty fields.
std::vector<std::string_view> SplitAtBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    if (end > pos) fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  return fields;
}

// The whole text must be a number: "12x" is refused.
bool ParseInt(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  std::vector<std::string_view> fields = SplitAtBlanks(line);
  // id parent major:minor root mountpoint options [optional...] - fstype source [superoptions]
  auto separator = std::find(fields.begin() + std::min<size_t>(fields.size(), 6), fields.end(), "-");
  // The number of optional fields varies, so the "-" is searched for from the seventh field on.
  // Behind it a type and a source must follow; a line that passes has at least nine fields, which
  // keeps the fixed indexes below in range.
  if (separator == fields.end() || fields.end() - separator < 3) return std::nullopt;
  MountEntry entry;
  if (!ParseInt(fields[0], entry.id) || !ParseInt(fields[1], entry.parentId)) return std::nullopt;
  entry.device = std::string(fields[2]);
  entry.mountPoint = DecodeOctalEscapes(fields[4]);
  if (entry.mountPoint.empty() || entry.mountPoint.front() != '/') return std::nullopt;
  entry.fsType = DecodeOctalEscapes(separator[1]);
  entry.source = DecodeOctalEscapes(separator[2]);
  return entry;
}

// Whether a mount sits on top of mount i at its own folder.
bool IsOvermounted(const std::vector<MountEntry>& mounts, size_t i) {
  const MountEntry& m = mounts[i];
  // Without a known ID no parent link can be trusted: an unknown parent reads 0 as well and would
  // match.
  if (m.id == 0) return false;
  return std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& other) {
    return other.parentId == m.id && other.mountPoint == m.mountPoint;
  });
}

// Whether the way to mount i is blocked: a mount made later at the same folder beside it,
// or one beside it over a folder on the way down to it.
bool IsShadowed(const std::vector<MountEntry>& mounts, size_t i) {
  const MountEntry& m = mounts[i];
  bool idsKnown = m.id != 0;
  for (size_t j = 0; j < mounts.size(); ++j) {
    const MountEntry& other = mounts[j];
    if (j == i) continue;
    // Two mounts at one folder that are parent and child are a stack, which IsOvermounted settles
    // by hiding the lower one. For any other pair the later entry hides the earlier.
    if (other.mountPoint == m.mountPoint) {
      // A mount whose ID is unknown (0) is no parent of one whose parent ID reads 0.
      bool stacked = idsKnown && other.id != 0 && (other.parentId == m.id || m.parentId == other.id);
      // Order is not asked in the next case: with mount 40 at /mnt/a and 41 at /mnt, both children
      // of 20, mount 41 must lie over the way to 40, or 40 would be its child.
      if (!stacked && j > i) return true;
    } else if (idsKnown && other.parentId == m.parentId && IsStrictlyBelow(m.mountPoint, other.mountPoint)) {
      return true;
    }
  }
  return false;
}

// For each mount: whether it can be reached, neither covered nor sitting on a mount that
// cannot be reached.
std::vector<bool> VisibleMounts(const std::vector<MountEntry>& mounts) {
  // Being unreachable is passed from parent to child until a pass changes nothing, since a child
  // may be listed before its parent. With 40 on 30 on a shadowed 20, listed in that order, the
  // first pass marks 30 and the second 40. Marks are only ever set, so the loop ends.
  std::vector<bool> unreachable(mounts.size());
  for (size_t i = 0; i < mounts.size(); ++i) unreachable[i] = IsShadowed(mounts, i);
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 0; i < mounts.size(); ++i) {
      if (unreachable[i] || mounts[i].id == 0) continue;
      for (size_t p = 0; p < mounts.size(); ++p) {
        if (p != i && unreachable[p] && mounts[p].id != 0 && mounts[p].id == mounts[i].parentId) {
          unreachable[i] = true;
          changed = true;
          break;
        }
      }
    }
  }
  std::vector<bool> visible(mounts.size());
  // Covered mounts are left out only here. Marked before the loop, they would pass their state on
  // to the mount on top, which is their child, and both would vanish.
  for (size_t i = 0; i < mounts.size(); ++i) visible[i] = !unreachable[i] && !IsOvermounted(mounts, i);
  return visible;
}

// Sources such as "tmpfs" or "server:/share" are no paths and are not probed; without block
// information the file system type alone decides.
std::optional<BlockInfo> ProbeSource(const MountEntry& mount, const BlockProbe& probe) {
  if (mount.source.empty() || mount.source.front() != '/') return std::nullopt;
  return probe(mount.source);
}

// A /dev/fd device counts whatever its flags say. Other drives must be removable and of a known
// size, because a size of 0 means it could not be read.
bool IsFloppy(const Drive& drive, const std::optional<BlockInfo>& block) {
  if (drive.device.starts_with("/dev/fd")) return true;
  return drive.type == kDriveRemovable && block && block->sizeBytes > 0 &&
         block->sizeBytes <= kLargestFloppyBytes;
}

bool IsMedium(int type) { return type == kDriveRemovable || type == kDriveCdRom; }

// C: exists even when no visible mount at "/" is listed; it is then a fixed drive without device
// or file system. Should several be visible, the last one describes it.
Drive RootDrive(const std::vector<MountEntry>& mounts, const std::vector<bool>& visible,
                const BlockProbe& probe) {
  Drive root;
  root.letter = 'C';
  root.type = kDriveFixed;
  root.hostRoot = "/";
  for (size_t i = 0; i < mounts.size(); ++i) {
    if (!visible[i] || mounts[i].mountPoint != "/") continue;
    std::optional<BlockInfo> block = ProbeSource(mounts[i], probe);
    // "/" cannot be taken out while we run; as a removable drive C: would become the ZIP
    // drive that backups write to.
    int type = DriveTypeOfMount(mounts[i], block).value_or(kDriveFixed);
    root.type = type == kDriveRemovable ? kDriveFixed : type;
    root.device = block ? mounts[i].source : "";
    root.fsType = mounts[i].fsType;
  }
  return root;
}

// Gives the first line only, without its newline, and an empty string when the file cannot be
// opened.
std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// The removable flag of a /sys block folder: its own, its disk's for a partition, the
// underlying device's for a device-mapper or md volume. A disk on a USB bus counts too:
// USB hard disks and many sticks say 0 although the user unplugs them.
bool IsRemovableSysBlock(const fs::path& sysBlock, int depth = 0) {
  // `sysBlock` must have its links resolved, as both callers do: a partition's folder lies inside
  // its disk's (sda/sda1), so the parent is the disk only on the real path.
  std::error_code error;
  fs::path disk = fs::exists(sysBlock / "partition", error) ? sysBlock.parent_path() : sysBlock;
  if (ReadSmallFile(disk / "removable") == "1") return true;
  // On failure canonical returns an empty path here, which holds no "/usb", so the search goes on.
  if (fs::canonical(disk, error).string().find("/usb") != std::string::npos) return true;
  // Volumes can be stacked, so the search goes down through the slaves, at most four levels below
  // the first device.
  if (depth >= 4) return false;
  // A missing "slaves" folder gives an empty loop, not an exception.
  for (const fs::directory_entry& slave : fs::directory_iterator(disk / "slaves", error)) {
    if (IsRemovableSysBlock(fs::canonical(slave.path(), error), depth + 1)) return true;
  }
  return false;
}

// Reads to the end of the stream without asking for a size, as files in /proc report 0. A file
// that cannot be opened gives empty text, and so no mounts.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines that do not parse are skipped; the others keep their order, which IsShadowed relies
    // on.
    if (std::optional<MountEntry> entry = ParseMountInfoLine(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

// The order of the tests decides where several fit. CD-ROM comes before removable because a disc
// drive can carry both flags, and a mounted iso9660 image is a CD-ROM without any device. What no
// test claims is a fixed drive; nullopt means no letter at all.
std::optional<int> DriveTypeOfMount(const MountEntry& mount, const std::optional<BlockInfo>& block) {
  if (mount.mountPoint != "/" && IsSystemFolder(mount.mountPoint)) return std::nullopt;
  if (kPseudoFileSystems.contains(mount.fsType)) return std::nullopt;
  if ((block && block->cdrom) || kCdFileSystems.contains(mount.fsType)) return kDriveCdRom;
  if (kNetworkFileSystems.contains(mount.fsType)) return kDriveRemote;
  if (kRamFileSystems.contains(mount.fsType)) return kDriveRamDisk;
  if (block && block->removable) return kDriveRemovable;
  return kDriveFixed;
}

// Letters go to floppies from A, then to lasting drives from D, then to media. With /data, /home
// and a stick mounted, /data is D, /home E and the stick F, so a stick coming or going leaves the
// letters of lasting drives alone.
DriveTable DiscoverDrives(const std::vector<MountEntry>& mounts, const BlockProbe& probe,
                          const FolderCheck& isFolder) {
  std::vector<bool> visible = VisibleMounts(mounts);
  std::vector<Drive> floppies, lasting, media;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const MountEntry& m = mounts[i];
    if (!visible[i] || m.mountPoint == "/") continue;
    std::optional<BlockInfo> block = ProbeSource(m, probe);
    std::optional<int> type = DriveTypeOfMount(m, block);
    if (!type) continue;
    // A network drive is not stat'ed: an unreachable server would hang the start.
    if (*type != kDriveRemote && !isFolder(m.mountPoint)) continue;
    Drive drive;
    drive.type = *type;
    drive.hostRoot = m.mountPoint;
    drive.device = block ? m.source : "";
    drive.fsType = m.fsType;
    if (IsFloppy(drive, block)) {
      // A /dev/fd device may have been typed as fixed; as removable it gets mustBeMounted in
      // `place`.
      drive.type = kDriveRemovable;
      floppies.push_back(std::move(drive));
    } else {
      (IsMedium(drive.type) ? media : lasting).push_back(std::move(drive));
    }
  }
  // Sorting by mount point makes the letters independent of the order in which things were
  // mounted.
  auto byMountPoint = [](const Drive& a, const Drive& b) { return a.hostRoot < b.hostRoot; };
  std::stable_sort(floppies.begin(), floppies.end(), byMountPoint);
  // Only A and B are floppy letters; a third floppy is a medium like any other.
  if (floppies.size() > 2) {
    // The floppies are already sorted, so the first two mount points keep A and B. The rest must
    // join the media before those are sorted.
    std::move(floppies.begin() + 2, floppies.end(), std::back_inserter(media));
    floppies.resize(2);
  }
  std::stable_sort(lasting.begin(), lasting.end(), byMountPoint);
  std::stable_sort(media.begin(), media.end(), byMountPoint);

  std::vector<Drive> drives{RootDrive(mounts, visible, probe)};
  char nextFloppy = 'A';
  char nextLetter = 'D';
  auto place = [&](Drive drive, char& letter) {
    // D to Z hold 23 drives; what comes after is dropped, and media, placed last, lose out first.
    if (letter > 'Z') return;
    drive.letter = letter++;
    drive.mustBeMounted = IsMedium(drive.type);
    drive.foundAsMount = true;
    drives.push_back(std::move(drive));
  };
  for (Drive& floppy : floppies) place(std::move(floppy), nextFloppy);
  for (Drive& drive : lasting) place(std::move(drive), nextLetter);
  for (Drive& drive : media) place(std::move(drive), nextLetter);
  return DriveTable(std::move(drives));
}

std::optional<BlockInfo> ProbeSysBlock(const std::string& device) {
  struct stat st {};
  // nullopt says there is no block device at all, which leaves the drive's device name empty; a
  // block device without further details still returns a BlockInfo.
  if (device.empty() || stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  std::error_code error;
  // The entry in /sys/dev/block, such as 8:1, is a link; resolving it gives the real device folder
  // IsRemovableSysBlock needs.
  fs::path sysBlock = fs::canonical(
      "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)), error);
  BlockInfo info;
  if (error) return info;  // a block device the kernel tells nothing about
  info.cdrom = sysBlock.filename().string().starts_with("sr");
  info.removable = IsRemovableSysBlock(sysBlock);
  uint64_t sectors = 0;
  std::string size = ReadSmallFile(sysBlock / "size");
  std::from_chars(size.data(), size.data() + size.size(), sectors);
  // The kernel counts in units of 512 bytes whatever the disk's own sector size: 2880 is 1,474,560
  // bytes, within the floppy limit. Unreadable text leaves 0.
  info.sizeBytes = sectors * 512;
  return info;
}

DriveTable DiscoverHostDrives() {
  auto isFolder = [](const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
  };
  return DiscoverDrives(ParseMountInfo(ReadAll("/proc/self/mountinfo")), ProbeSysBlock, isFolder);
}

// Reads the mounts afresh on each call. `hostPath` must equal the mount point exactly; a folder
// below it or a trailing slash finds nothing.
std::optional<MountEntry> CurrentMountAt(const std::string& hostPath) {
  std::vector<MountEntry> mounts = ParseMountInfo(ReadAll("/proc/self/mountinfo"));
  std::vector<bool> visible = VisibleMounts(mounts);
  // Counts down so that the latest entry is met first; testing before the decrement also ends the
  // loop at once on an empty list.
  for (size_t i = mounts.size(); i-- > 0;) {
    if (visible[i] && mounts[i].mountPoint == hostPath) return mounts[i];
  }
  return std::nullopt;
}

}  // namespace dovra
