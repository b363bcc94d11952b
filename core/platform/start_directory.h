#pragma once
// The directory named on the command line (dovra DIR): a DOS path or a host path.

#include <string>

#include "core/platform/platform.h"

namespace dovra {

// Makes the directory `given` names the current drive and directory. A text with a drive
// letter and colon or a backslash (C:\WORK, d:letters) is a DOS path, read against the
// platform's current directories; anything else is a host path, relative to `hostCwd`
// unless absolute, symbolic links followed, and reached through the drive that holds it.
// Throws DosError with the current drive and directory left as they were: 76 for a
// directory that does not exist, a file, an unknown drive or a host folder no drive holds;
// 71 for a drive that is not ready.
void ChangeToStartDirectory(Platform& platform, const std::string& given, const std::string& hostCwd);

}  // namespace dovra
