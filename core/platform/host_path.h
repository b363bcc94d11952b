#pragma once
// Small helpers on host paths and descriptors shared by the file operations and the walker.

#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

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

// The mkstemp template of a temporary file beside `targetHost`: ".NAME.XXXXXX", the name
// cut (at a UTF-8 character boundary) where the whole would pass 255 bytes.
inline std::string TempTemplateBeside(const std::string& targetHost) {
  constexpr size_t kMaxNameBytes = 255;
  constexpr const char* kSuffix = ".XXXXXX";
  std::string name = HostName(targetHost);
  const size_t room = kMaxNameBytes - 1 - std::strlen(kSuffix);
  if (name.size() > room) {
    name.resize(room);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && (static_cast<unsigned char>(name.back()) & 0x80)) name.pop_back();
  }
  return HostParent(targetHost) + "/." + name + kSuffix;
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
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace dovra
