#pragma once
// Small helpers on host paths and descriptors shared by the file operations and the walker.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// The folder of a host path ("/" for a name in the root, "." for a bare name).
inline std::string HostParent(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The last name of a host path.
inline std::string HostName(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Whether a DOS path can carry the host name `name`: not with a backslash, which would split
// it, nor with a control character (CR, LF, ...), which would break every line-based file
// the name is written to.
inline bool DosCanCarryName(std::string_view name) {
  for (const char c : name) {
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// Whether a folder entry's name is "." or "..".
inline bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether two stats describe one file (the same inode of the same device).
inline bool IsSameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes all of `text` to `fd`; 0, or the errno of the failure (EIO where a write takes no
// byte).
inline int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Writes all of `text` to `fd` and closes it, also after a failure; 0, or the errno of the
// first failure.
inline int WriteAllAndClose(int fd, std::string_view text) {
  int err = WriteAll(fd, text);
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// A folder of the user's following the XDG base directories: $`variable` where it is an
// absolute path, else `underHome` below the home folder ($HOME, else the account's);
// empty where there is no home folder either.
std::string XdgFolder(const char* variable, const std::string& underHome);

// Whether a folder `st` describes (a statx that asked for at least STATX_TYPE), found in a
// folder on `device`, is where another mount begins: a device of its own, or the kernel's
// mount-root mark (Linux 5.8 on), which also tells a bind mount of the same file system.
inline bool IsOtherMount(const struct statx& st, dev_t device) {
  if (makedev(st.stx_dev_major, st.stx_dev_minor) != device) return true;
  return (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Hands `take` each entry of the open folder `dirFd` ("." and ".." too), read from where
// its offset stands with getdents64 into `buffer`. A read error ends the entries there.
template <typename Take>
void ForEachEntry(int dirFd, std::vector<char>& buffer, Take&& take) {
  for (;;) {
    const ssize_t got = getdents64(dirFd, buffer.data(), buffer.size());
    if (got <= 0) return;
    for (ssize_t pos = 0; pos < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + pos);
      pos += entry->d_reclen;
      take(*entry);
    }
  }
}

// Closes a descriptor at the end of its scope, also when an operation throws half-way.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over (for a close whose result counts); -1 is left behind.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace dovra
