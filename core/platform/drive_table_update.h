#pragma once
// Drives that come and go: the drive table read again after a mount change, with the
// letters of the drives that stayed kept, so nothing the user sees moves.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/platform/drive_map.h"
#include "core/platform/drive_table.h"
#include "core/platform/platform.h"

namespace dovra {

// What the drive map holds for itself: the letters it declares or takes out, which no
// drive that comes later takes, and the folders it declares, with their letters.
struct DriveMapClaims {
  std::string letters;
  std::map<std::string, char> folders;  // host folder -> the letter the map gives it
};
DriveMapClaims ClaimsOfDriveMap(const DriveMap& map);

// `fresh`, the drives discovered now, lettered after `previous`, those discovered before
// (both without the drive map). A drive at a folder the map declares takes the map's
// letter, so it shows once, as the map's drive. Any other drive whose host folder was in
// `previous` keeps its letter there. A new drive takes, in `fresh`'s order, A or B when
// discovery made it a floppy and that letter is free, otherwise the first free letter
// after C; the map's letters are never taken, and a new drive that finds no letter up to
// Z is left out.
DriveTable KeepDriveLetters(const DriveTable& previous, const DriveTable& fresh, const DriveMapClaims& claims);

// Whether `now` is the drive `before` was, with the same disk in it: the same host folder
// and device.
bool HoldsSameDisk(const Drive& before, const Drive& now);

// Puts `table` into `platform` as a mount change brings it. The drive letters and the ZIP
// drive are read again on their next call; a drive that is new, or whose host folder or
// device changed, starts at its root when it is ready. When the current drive is gone,
// C: (or, without C:, the first drive) becomes current. Returns the letter of the current
// drive when it went away, 0 otherwise.
char InstallDriveTable(Platform& platform, DriveTable table);

// The host's drives over time: what discovery finds, with the drive map of the settings
// folder applied.
class HostDrives {
 public:
  using Discover = std::function<DriveTable()>;
  explicit HostDrives(std::string settingsHost, Discover discover);

  // The drives at start; a drive at a folder the map declares shows once, at the map's
  // letter. The map's unreadable lines go to `problems`. A drive the map declares at a
  // folder found as a mount in this run is ready only while something is mounted there
  // (foundAsMount), also after that mount has gone.
  DriveTable Read(std::vector<std::string>& problems);
  // The drives after a mount change: discovered again, lettered by KeepDriveLetters after
  // the last reading, the map read again and applied as by Read. Its problems were told at
  // start.
  DriveTable ReadAgain();

 private:
  DriveMap ReadMap() const;
  // discovered_ with `map` applied.
  DriveTable WithMap(const DriveMap& map);

  std::string settingsHost_;
  Discover discover_;
  DriveTable discovered_;                 // the last reading before the map
  std::set<std::string> mountedFolders_;  // every folder found as a mount in this run
};

}  // namespace dovra
