/*
 * Finds a user's base folder from the environment, then the account database; a result is an
 * absolute path or empty, so callers test it before appending.
 */
#include "core/platform/host_path.h"

#include <pwd.h>

#include <cstdlib>

namespace dovra {

namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty value fails the slash test too, so it counts as unset.
  return value != nullptr && value[0] == '/' ? value : "";
}

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  const struct passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' ? user->pw_dir : "";
}

}  // namespace

std::string XdgFolder(const char* variable, const std::string& underHome) {
  std::string folder = AbsoluteEnv(variable);
  if (!folder.empty()) return folder;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/" + underHome;
}

}  // namespace dovra
