#include "core/platform/volume_label.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "core/platform/drive_discovery.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

struct Medium {
  std::string device;
  std::string fsType;
};

// The device behind a drive: the one it was found on, or for a drive that is only ready
// while mounted, whatever is mounted at its root now (a FUSE FAT driver's image too).
std::optional<Medium> MediumOf(const Drive& drive) {
  if (!drive.device.empty()) return Medium{drive.device, drive.fsType};
  if (!drive.needsMount()) return std::nullopt;
  std::optional<MountEntry> mount = CurrentMountAt(drive.hostRoot);
  if (!mount) return std::nullopt;
  if (IsFuseFatType(mount->fsType)) {
    std::optional<std::string> image = FuseMediumOf(*mount);
    if (!image) return std::nullopt;
    return Medium{*image, "vfat"};
  }
  if (!drive.mustBeMounted || mount->source.empty() || mount->source.front() != '/') return std::nullopt;
  return Medium{mount->source, mount->fsType};
}

// The FUSE connection of a mount, which the kernel numbers as the minor of its anonymous
// device (major 0).
std::optional<unsigned long> FuseConnectionOf(const MountEntry& mount) {
  unsigned major = 1;
  unsigned minor = 0;
  char rest = 0;
  if (std::sscanf(mount.device.c_str(), "%u:%u%c", &major, &minor, &rest) != 2 || major != 0) return std::nullopt;
  return minor;
}

// A number that a /proc fdinfo file tells, such as "flags:\t0100002" (octal) or
// "fuse_connection:\t41" (decimal).
std::optional<unsigned long> FdinfoNumber(const fs::path& fdinfo, std::string_view key, int base) {
  std::ifstream in(fdinfo);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line.c_str() + key.size() + 1, &end, base);
    if (end != line.c_str() + key.size() + 1) return value;
  }
  return std::nullopt;
}

// A regular file or block device a process holds open for reading.
struct OpenMedium {
  std::string path;  // its own name while that still names it, else the /proc fd link
  std::string name;  // the name the kernel gives it
  fs::path fdLink;   // /proc/<pid>/fd/<n>
  dev_t device = 0;
  ino_t inode = 0;
};

// A /dev/fuse file of a process and the connection fdinfo tells it serves.
struct FuseFile {
  unsigned long connection = 0;
  fs::path fdinfo;
};

// What a process's /proc folder shows of the FUSE connections it serves.
struct FuseDriverFiles {
  bool readable = false;  // its open files could be read (a process of another user's hides them)
  bool holdsFuse = false;
  std::vector<FuseFile> fuseFiles;  // those whose connection fdinfo tells
  std::vector<fs::path> otherFds;   // its /proc/<pid>/fd links to anything else
};

FuseDriverFiles FuseDriverFilesOf(const fs::path& procDir) {
  FuseDriverFiles files;
  std::error_code error;
  for (const fs::directory_entry& fd : fs::directory_iterator(procDir / "fd", error)) {
    files.readable = true;
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError) != "/dev/fuse") {
      files.otherFds.push_back(fd.path());
      continue;
    }
    files.holdsFuse = true;
    const fs::path fdinfo = procDir / "fdinfo" / fd.path().filename();
    if (std::optional<unsigned long> connection = FdinfoNumber(fdinfo, "fuse_connection", 10)) {
      files.fuseFiles.push_back({*connection, fdinfo});
    }
  }
  return files;
}

const FuseFile* ServingConnection(const FuseDriverFiles& files, unsigned long connection) {
  const auto found = std::ranges::find(files.fuseFiles, connection, &FuseFile::connection);
  return found == files.fuseFiles.end() ? nullptr : &*found;
}

bool IsMediumFile(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

// The file open as the /proc fd link `fdLink` (whose stat is `open`).
OpenMedium OpenMediumAt(const fs::path& fdLink, const struct stat& open) {
  std::error_code error;
  const fs::path name = fs::read_symlink(fdLink, error);
  struct stat st {};
  const bool ownName = !error && name.is_absolute() && stat(name.c_str(), &st) == 0 && st.st_dev == open.st_dev &&
                       st.st_ino == open.st_ino;
  return {ownName ? name.string() : fdLink.string(), name.string(), fdLink, open.st_dev, open.st_ino};
}

// The driver last found for each FUSE connection: asking it again costs two reads of /proc
// where finding it reads the open files of every process. A process that holds a /dev/fuse
// file of a live connection is that connection's driver, so the remembered one counts as
// long as its file still tells the connection and its image is still open where it was.
struct KnownDriver {
  fs::path fuseFdinfo;
  OpenMedium medium;
};

std::mutex gKnownDriversMutex;
std::unordered_map<unsigned long, KnownDriver> gKnownDrivers;

std::optional<std::string> MediumOfKnownDriver(unsigned long connection) {
  std::lock_guard lock(gKnownDriversMutex);
  const auto known = gKnownDrivers.find(connection);
  if (known == gKnownDrivers.end()) return std::nullopt;
  const OpenMedium& medium = known->second.medium;
  struct stat st {};
  if (FdinfoNumber(known->second.fuseFdinfo, "fuse_connection", 10) == connection &&
      stat(medium.fdLink.c_str(), &st) == 0 && st.st_dev == medium.device && st.st_ino == medium.inode) {
    return OpenMediumAt(medium.fdLink, st).path;  // its own name may have changed meanwhile
  }
  gKnownDrivers.erase(known);
  return std::nullopt;
}

void RememberDriver(unsigned long connection, const FuseFile& fuseFile, const OpenMedium& medium) {
  std::lock_guard lock(gKnownDriversMutex);
  gKnownDrivers[connection] = {fuseFile.fdinfo, medium};
}

std::vector<std::string> CommandLineOf(const fs::path& procDir) {
  std::ifstream in(procDir / "cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

// The arguments of a command line that may name files: not the program, no option and no
// value of "-o".
std::vector<std::string> PathArguments(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o") {
      ++i;
    } else if (!args[i].empty() && args[i].front() != '-') {
      paths.push_back(args[i]);
    }
  }
  return paths;
}

// How firmly a driver's argument names an absolute path.
enum class Naming {
  kNone,
  // A relative path the absolute one ends with: a driver in the background has left the
  // folder it was started in, so that is all that can be told.
  kBySuffix,
  kExactly,  // the same file or folder
};

Naming HowArgumentNames(const std::string& arg, const std::string& path) {
  const fs::path given = fs::path(arg).lexically_normal();
  std::string text = given.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (given.is_absolute()) {
    // /dev/fd/3 and /proc/self name the asker's own files, not the driver's.
    const bool askersOwn = text.starts_with("/dev/") || text.starts_with("/proc/");
    std::error_code error;
    const bool same = text == path || (!askersOwn && fs::weakly_canonical(given, error).string() == path);
    return same ? Naming::kExactly : Naming::kNone;
  }
  const bool suffix = !text.empty() && text != "." && !text.starts_with("..") && path.ends_with("/" + text);
  return suffix ? Naming::kBySuffix : Naming::kNone;
}

Naming HowArgumentsName(const std::vector<std::string>& args, const std::string& path) {
  Naming firmest = Naming::kNone;
  for (const std::string& arg : args) firmest = std::max(firmest, HowArgumentNames(arg, path));
  return firmest;
}

std::optional<std::string> SoleOf(const std::vector<std::string>& paths) {
  if (paths.size() != 1) return std::nullopt;
  return paths.front();
}

// The disk a driver serves from among the files it holds open for reading: the only one,
// or else the only one its command line names (a driver may have been handed open files,
// a log, by whoever started it).
std::optional<OpenMedium> MediumHeldOpen(const FuseDriverFiles& files, const std::vector<std::string>& paths) {
  std::vector<OpenMedium> media;
  for (const fs::path& fd : files.otherFds) {
    struct stat st {};
    const std::optional<unsigned long> flags =
        FdinfoNumber(fd.parent_path().parent_path() / "fdinfo" / fd.filename(), "flags", 8);
    if (IsMediumFile(fd.string(), st) && flags && (*flags & O_ACCMODE) != O_WRONLY) {
      media.push_back(OpenMediumAt(fd, st));
    }
  }
  if (media.size() == 1) return media.front();
  std::vector<OpenMedium> named;
  for (const OpenMedium& medium : media) {
    if (HowArgumentsName(paths, medium.name) != Naming::kNone) named.push_back(medium);
  }
  if (named.size() != 1) return std::nullopt;
  return named.front();
}

std::optional<std::string> PathOf(const std::optional<OpenMedium>& medium) {
  if (!medium) return std::nullopt;
  return medium->path;
}

// The one absolute path argument beside the mount point that names a regular file or
// block device: the image a driver whose open files are hidden was started with.
std::optional<std::string> MediumNamed(const std::vector<std::string>& paths, const std::string& mountPoint) {
  std::vector<std::string> media;
  for (const std::string& path : paths) {
    struct stat st {};
    if (fs::path(path).is_absolute() && HowArgumentNames(path, mountPoint) == Naming::kNone && IsMediumFile(path, st)) {
      media.push_back(path);
    }
  }
  return SoleOf(media);
}

bool IsProcessFolder(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string ReadMountInfo() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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

bool IsFuseFatType(const std::string& fsType) {
  return fsType.starts_with("fuse") && fsType.find("fat") != std::string::npos &&
         fsType.find("exfat") == std::string::npos;
}

std::optional<std::string> FuseMediumOf(const MountEntry& mount) {
  const std::optional<unsigned long> connection = FuseConnectionOf(mount);
  if (connection) {
    if (std::optional<std::string> medium = MediumOfKnownDriver(*connection)) return medium;
  }
  // Of the drivers that tell no connection, those whose command line names the mount
  // point most firmly.
  Naming firmest = Naming::kNone;
  int namingFirmest = 0;
  std::optional<std::string> namedMedium;
  std::error_code error;
  for (const fs::directory_entry& proc : fs::directory_iterator("/proc", error)) {
    if (!IsProcessFolder(proc)) continue;
    const FuseDriverFiles files = FuseDriverFilesOf(proc.path());
    if (files.readable && !files.holdsFuse) continue;
    const std::vector<std::string> paths = PathArguments(CommandLineOf(proc.path()));
    if (const FuseFile* serving = connection ? ServingConnection(files, *connection) : nullptr) {
      const std::optional<OpenMedium> medium = MediumHeldOpen(files, paths);
      if (medium) RememberDriver(*connection, *serving, *medium);
      return PathOf(medium);
    }
    if (!files.fuseFiles.empty()) continue;  // it tells its connections, and this is none of them
    const Naming naming = HowArgumentsName(paths, mount.mountPoint);
    if (naming == Naming::kNone || naming < firmest) continue;
    if (naming > firmest) namingFirmest = 0;
    firmest = naming;
    ++namingFirmest;
    namedMedium = files.readable ? PathOf(MediumHeldOpen(files, paths)) : MediumNamed(paths, mount.mountPoint);
  }
  if (namingFirmest != 1) return std::nullopt;
  return namedMedium;
}

std::optional<std::string> FuseFatRootLabel(int dirFd) {
  struct statfs fileSystem {};
  struct stat folder {};
  if (fstatfs(dirFd, &fileSystem) != 0 || fileSystem.f_type != FUSE_SUPER_MAGIC || fstat(dirFd, &folder) != 0) {
    return std::nullopt;
  }
  const std::string device = std::to_string(major(folder.st_dev)) + ":" + std::to_string(minor(folder.st_dev));
  for (const MountEntry& mount : ParseMountInfo(ReadMountInfo())) {
    if (mount.device != device || !IsFuseFatType(mount.fsType)) continue;
    struct stat root {};
    if (stat(mount.mountPoint.c_str(), &root) != 0 || root.st_dev != folder.st_dev || root.st_ino != folder.st_ino) {
      continue;
    }
    const std::optional<std::string> image = FuseMediumOf(mount);
    if (!image) return std::nullopt;
    return LabelFromBlkid(*image);
  }
  return std::nullopt;
}

bool LabelLivesOnDisk(const Drive& drive) {
  return !drive.device.empty() || drive.mustBeMounted || MediumOf(drive).has_value();
}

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
