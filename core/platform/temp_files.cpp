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

// The mkstemp template of a temporary beside the file `name`, cut (at a UTF-8 character
// boundary) where the whole would pass 255 bytes.
std::string TempTemplateFor(std::string name) {
  const size_t room = kMaxNameBytes - 1 - kMark.size() - kRandomLetters;
  if (name.size() > room) {
    name.resize(room);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
  }
  return "." + name + std::string(kMark) + std::string(kRandomLetters, 'X');
}

// Fills in the six letters at the end of a template.
void FillRandomLetters(std::string& tmpl) {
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
  const size_t first = tmpl.size() - kRandomLetters;
  for (size_t i = 0; i < kRandomLetters; ++i) tmpl[first + i] = kLetters[random[i] % kLetters.size()];
}

// A free name is found at the first try but for a one in 56 billion chance.
constexpr int kNameTries = 8;

}  // namespace

std::string TempTemplateBeside(const std::string& targetHost) {
  return HostParent(targetHost) + "/" + TempTemplateFor(HostName(targetHost));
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

int CreateTempIn(int dirFd, const std::string& targetName, std::string& tempName) {
  int fd = -1;
  errno = EEXIST;
  for (int tries = 0; fd < 0 && errno == EEXIST && tries < kNameTries; ++tries) {
    tempName = TempTemplateFor(targetName);
    FillRandomLetters(tempName);
    fd = openat(dirFd, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd >= 0) HoldAgainstCleanUp(fd);
  return fd;
}

std::string FreeTempNameBeside(const std::string& targetHost) {
  std::string path = TempTemplateBeside(targetHost);
  FillRandomLetters(path);
  return path;
}

void HoldAgainstCleanUp(int fd) {
  const int savedErrno = errno;
  flock(fd, LOCK_EX | LOCK_NB);
  errno = savedErrno;
}

void RemoveTempLeftovers(const std::string& hostDir, dev_t device, int dirFd) {
  if (!FirstLookAt(hostDir, device)) return;
  const int savedErrno = errno;
  const int readFd = openat(dirFd, dirFd == AT_FDCWD ? hostDir.c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = readFd < 0 ? nullptr : fdopendir(readFd);
  if (dir == nullptr) {
    if (readFd >= 0) close(readFd);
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
  return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int RenameNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
    if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0) {
      if (unlinkat(fromDir, from.c_str(), 0) == 0) return 0;
      const int err = errno;
      unlinkat(toDir, to.c_str(), 0);
      return err;
    }
    if (errno == EEXIST) return EEXIST;
  }
  if (fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

int SyncFolder(const std::string& hostDir, int dirFd) {
  const UniqueFd fd(openat(dirFd, hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  if (fsync(fd.get()) == 0 || errno == EINVAL || errno == ENOSYS) return 0;
  return errno;
}

}  // namespace dovra
