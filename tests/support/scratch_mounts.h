#pragma once
// Real file systems for fault tests: a small tmpfs that fills up, a read-only mount, a FAT
// image. Each mount is taken down when its object goes; a test that cannot mount skips
// with the reason.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace dovra::testing {

class ScratchMount {
 public:
  ScratchMount() = default;
  ~ScratchMount() { Unmount(); }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // A tmpfs at `dir` (created when missing) with mount(2) `options` such as "size=2m".
  // Returns false and sets reason() when it cannot be mounted.
  bool MountTmpfs(const std::string& dir, const std::string& options, unsigned long flags = 0) {
    std::filesystem::create_directories(dir);
    if (mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) != 0) {
      reason_ = "cannot mount tmpfs at " + dir + ": " + std::strerror(errno);
      return false;
    }
    dir_ = dir;
    return true;
  }

  // The folder `source` mounted again at `dir` (created when missing), as a bind mount:
  // the same file system, so only the mount table tells it from a plain folder.
  bool MountBind(const std::string& source, const std::string& dir) {
    std::filesystem::create_directories(dir);
    if (mount(source.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      reason_ = "cannot bind-mount " + source + " at " + dir + ": " + std::strerror(errno);
      return false;
    }
    dir_ = dir;
    return true;
  }

  // Makes the mount read-only (the files stay).
  bool RemountReadOnly() {
    if (mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      reason_ = "cannot remount read-only: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }

  // A FAT file system of `kib` KiB in the image file `image`, mounted at `dir` by the
  // kernel's vfat driver. Returns false and sets reason() when that cannot be done.
  bool MountKernelFat(const std::string& image, const std::string& dir, int kib = 4096) {
    if (!MakeFatImage(image, kib)) return false;
    std::filesystem::create_directories(dir);
    if (Run("mount -o loop '" + image + "' '" + dir + "'") != 0) {
      reason_ = "cannot loop-mount a FAT image with the kernel's vfat driver";
      return false;
    }
    dir_ = dir;
    return true;
  }

  // The same image mounted through FUSE (fusefat), where the kernel has no vfat driver;
  // `label` is the volume label mkfs.fat writes (none when empty). `forOthers` lets other
  // users than the one mounting into the mount (FUSE's allow_other).
  bool MountFuseFat(const std::string& image, const std::string& dir, int kib = 4096, const std::string& label = {},
                    bool forOthers = false) {
    if (!MakeFatImage(image, kib, label)) return false;
    std::filesystem::create_directories(dir);
    const std::string others = forOthers ? " -o allow_other" : "";
    if (Run("fusefat -o rw+" + others + " '" + image + "' '" + dir + "'") != 0) {
      reason_ = "cannot mount a FAT image with fusefat";
      return false;
    }
    dir_ = dir;
    return true;
  }

  // Kernel vfat where the machine has it, fusefat otherwise.
  bool MountAnyFat(const std::string& image, const std::string& dir, int kib = 4096) {
    if (MountKernelFat(image, dir, kib)) return true;
    const std::string kernelReason = reason_;
    if (MountFuseFat(image, dir, kib)) return true;
    reason_ = kernelReason + "; " + reason_;
    return false;
  }

  void Unmount() {
    if (dir_.empty()) return;
    umount2(dir_.c_str(), MNT_DETACH);
    dir_.clear();
  }

  const std::string& reason() const { return reason_; }

 private:
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

  bool MakeFatImage(const std::string& image, int kib, const std::string& label = {}) {
    std::filesystem::remove(image);
    const std::string labelWord = label.empty() ? "" : " -n '" + label + "'";
    if (Run("mkfs.fat -C" + labelWord + " '" + image + "' " + std::to_string(kib)) != 0) {
      reason_ = "mkfs.fat cannot make a FAT image";
      return false;
    }
    return true;
  }

  std::string dir_;
  std::string reason_;
};

// Whether the kernel's vfat driver serves `dir`.
inline bool IsKernelFat(const std::string& dir) {
  struct statfs fs {};
  return statfs(dir.c_str(), &fs) == 0 && fs.f_type == 0x4d44;
}

}  // namespace dovra::testing
