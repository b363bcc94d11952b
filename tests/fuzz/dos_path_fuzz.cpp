// DOS paths over a drive table: Absolute gives a clean absolute DOS path and is stable,
// ToHost never leaves the drive's folder whatever the dots, and going back with ToDos
// gives the same path but for case.
//
// Input: one DOS path as a command or a file would give it.

#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/dos_error.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

bool HasNoEmptyOrDotNames(const std::string& absolute) {
  if (absolute.size() == 3) return true;  // a root
  std::string names = absolute.substr(3) + "\\";
  size_t start = 0;
  for (size_t end = names.find('\\'); end != std::string::npos; start = end + 1, end = names.find('\\', start)) {
    const std::string name = names.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
  }
  return true;
}

bool SameButCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  dovra::testing::TestDrives& world = dovra::fuzz::World();
  const dovra::Platform& platform = world.platform();
  // Built with its size, so zero bytes stay in the path; the handler below looks for them.
  const std::string path(reinterpret_cast<const char*>(data), size);

  const std::string absolute = platform.Absolute(path);
  dovra::fuzz::Require(absolute.size() >= 3 && absolute[0] >= 'A' && absolute[0] <= 'Z' && absolute[1] == ':' &&
                           absolute[2] == '\\',
                       "an absolute path starts with a letter, a colon and a backslash", path + "\n-> " + absolute);
  dovra::fuzz::Require(absolute.find('/') == std::string::npos && HasNoEmptyOrDotNames(absolute),
                       "an absolute path has only real names between backslashes", path + "\n-> " + absolute);
  dovra::fuzz::Require(platform.Absolute(absolute) == absolute, "Absolute is stable", path + "\n-> " + absolute);

  const dovra::Drive* drive = platform.drives().find(absolute[0]);
  std::string host;
  try {
    host = platform.ToHost(path, dovra::NameFrom::kTyped);
  } catch (const dovra::DosError& e) {
    // Host calls end a path at its first zero byte, so refusing such a path is right even when the
    // drive exists.
    const bool zeroByte = path.find('\0') != std::string::npos;
    dovra::fuzz::Require((drive == nullptr || zeroByte) && e.number() == dovra::kErrPathNotFound,
                         "only an unknown drive or a zero byte fails, with 76", path);
    return 0;
  }
  dovra::fuzz::Require(drive != nullptr, "an unknown drive fails", path);
  const std::string& root = drive->hostRoot;
  // The slash after the root matters: with root /t/c, the sibling /t/cd/x begins with the root but
  // not with /t/c/.
  dovra::fuzz::Require(host == root || host.rfind(root + "/", 0) == 0, "ToHost stays inside the drive's folder",
                       path + "\n-> " + host);
  // The prefix test alone would accept /t/c/../x. Slashes are part of each search, so a name like
  // a..b still passes.
  dovra::fuzz::Require(host.find("/../") == std::string::npos && !host.ends_with("/..") &&
                           host.find("/./") == std::string::npos && !host.ends_with("/."),
                       "ToHost leaves no dot names for the host to follow", path + "\n-> " + host);
  dovra::fuzz::Require(platform.ToHost(absolute, dovra::NameFrom::kTyped) == host, "ToHost of the absolute path is the same",
                       path + "\n-> " + host);
  if (const std::optional<std::string> back = platform.ToDos(host)) {
    dovra::fuzz::Require(SameButCase(*back, absolute), "ToDos goes back to the same path but for case",
                         path + "\n-> " + host + "\n-> " + *back);
  }
  return 0;
}
