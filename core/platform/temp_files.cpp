#include "core/platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "core/platform/host_path.h"

namespace dovra {

namespace {

constexpr std::string_view kMark = ".dovra-";
constexpr size_t kRandomLetters = 6;
constexpr size_t kMaxNameBytes = 255;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes `name` from the folder if it is a regular file that nobody holds. Opened only
// once it is known to be a regular file: opening a device may do things (rewind a tape).
void RemoveIfLeftover(int dirFd, const char* name) {
  struct stat seen {};
  if (fstatat(dirFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) return;
  // Read and write: an exclusive lock on a network share needs a file open for writing.
  const UniqueFd fd(openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return;
  struct stat opened {};
  if (fstat(fd.get(), &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) return;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  // The name may have been given to another file since it was opened.
  struct stat now {};
  if (fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino) {
    return;
  }
  unlinkat(dirFd, name, 0);
}

// Whether the folder is to be looked at now: the first time for it and its device.
bool FirstLookAt(const std::string& hostDir, dev_t device) {
  static std::mutex mutex;
  static std::map<std::string, dev_t> looked;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto [it, fresh] = looked.try_emplace(hostDir, device);
  if (fresh) return true;
  if (it->second == device) return false;
  it->second = device;  // another disk in the same place
  return true;
}

}  // namespace

std::string TempTemplateBeside(const std::string& targetHost) {
  std::string name = HostName(targetHost);
  const size_t room = kMaxNameBytes - 1 - kMark.size() - kRandomLetters;
  if (name.size() > room) {
    name.resize(room);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
  }
  return HostParent(targetHost) + "/." + name + std::string(kMark) + std::string(kRandomLetters, 'X');
}

bool IsDovraTempName(std::string_view name) {
  const size_t tail = kMark.size() + kRandomLetters;
  if (name.size() < 2 + tail || name.size() > kMaxNameBytes || name[0] != '.') return false;
  const std::string_view end = name.substr(name.size() - tail);
  if (end.substr(0, kMark.size()) != kMark) return false;
  for (const char c : end.substr(kMark.size())) {
    if (!IsAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

int CreateTempBeside(const std::string& targetHost, std::string& path) {
  path = TempTemplateBeside(targetHost);
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) HoldAgainstCleanUp(fd);
  return fd;
}

std::string FreeTempNameBeside(const std::string& targetHost) {
  std::string path = TempTemplateBeside(targetHost);
  unsigned char random[kRandomLetters] = {};
  const int savedErrno = errno;
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Only a pool not yet up falls short: the clock and the process then tell names apart.
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    static_cast<uint64_t>(getpid());
    for (unsigned char& byte : random) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  errno = savedErrno;
  const size_t first = path.size() - kRandomLetters;
  for (size_t i = 0; i < kRandomLetters; ++i) path[first + i] = kLetters[random[i] % kLetters.size()];
  return path;
}

void HoldAgainstCleanUp(int fd) {
  const int savedErrno = errno;
  flock(fd, LOCK_EX | LOCK_NB);
  errno = savedErrno;
}

void RemoveTempLeftovers(const std::string& hostDir, dev_t device) {
  if (!FirstLookAt(hostDir, device)) return;
  const int savedErrno = errno;
  const int dirFd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = dirFd < 0 ? nullptr : fdopendir(dirFd);
  if (dir == nullptr) {
    if (dirFd >= 0) close(dirFd);
    errno = savedErrno;
    return;
  }
  // Read to the end first: removing while reading may make the reading skip names.
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (IsDovraTempName(e->d_name)) names.emplace_back(e->d_name);
  }
  for (const std::string& name : names) RemoveIfLeftover(dirfd(dir), name.c_str());
  closedir(dir);
  errno = savedErrno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (link(from.c_str(), to.c_str()) == 0) {
      if (unlink(from.c_str()) == 0) return 0;
      const int err = errno;
      unlink(to.c_str());
      return err;
    }
    if (errno == EEXIST) return EEXIST;
  }
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void KeepModificationTime(const std::string& targetHost, const struct stat& source) {
  struct stat now {};
  if (stat(targetHost.c_str(), &now) != 0 || now.st_mtim.tv_sec == source.st_mtim.tv_sec) return;
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  utimensat(AT_FDCWD, targetHost.c_str(), times, 0);
}

int SyncFolder(const std::string& hostDir) {
  const UniqueFd fd(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  if (fsync(fd.get()) == 0 || errno == EINVAL || errno == ENOSYS) return 0;
  return errno;
}

}  // namespace dovra
