#include "core/platform/start_directory.h"

#include <filesystem>
#include <optional>

#include "core/platform/dos_error.h"

namespace dovra {
namespace {

// The DOS path of a host folder, through the drive that holds its real place.
std::string DosPathOfHostFolder(const Platform& platform, const std::string& given, const std::string& hostCwd) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path real = fs::canonical(fs::path(hostCwd) / given, error);
  if (error || !fs::is_directory(real, error)) ThrowDosError(kErrPathNotFound, given);
  const std::optional<std::string> dos = platform.ToDos(real.string());
  if (!dos) throw DosError(kErrPathNotFound, DosErrorText(kErrPathNotFound) + ": no drive holds " + given);
  return *dos;
}

}  // namespace

void ChangeToStartDirectory(Platform& platform, const std::string& given, const std::string& hostCwd) {
  const std::string dos =
      LooksLikeDosPath(given) ? platform.Absolute(given) : DosPathOfHostFolder(platform, given, hostCwd);
  // ChDir sets the drive's own directory only; once it stands, the drive is ready.
  platform.ChDir(dos);
  platform.ChDrive(dos[0]);
}

}  // namespace dovra
