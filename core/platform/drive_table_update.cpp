/*
 * Merges a new discovery with the letters drives already have and with the user's drive map, then
 * puts the result into the platform. KeepDriveLetters recognises a drive by its host folder and
 * hands letters to newcomers last. HostDrives keeps the discovered table as it was before the map
 * was applied, so that ReadAgain can compare the next discovery with it. InstallDriveTable swaps
 * in a finished table and leaves a current drive that is gone.
 */
#include "core/platform/drive_table_update.h"

#include <fstream>
#include <iterator>
#include <set>
#include <utility>

namespace dovra {
namespace {

bool IsFree(char letter, const std::set<char>& taken, const std::string& reserved) {
  return !taken.contains(letter) && reserved.find(letter) == std::string::npos;
}

// A or B for a drive discovery made a floppy, when free; else the first free letter after
// C; 0 when none is left.
char LetterForNewDrive(const Drive& drive, const std::set<char>& taken, const std::string& reserved) {
  if (drive.letter == 'A' || drive.letter == 'B') {
    for (char letter : {'A', 'B'}) {
      if (IsFree(letter, taken, reserved)) return letter;
    }
  }
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (IsFree(letter, taken, reserved)) return letter;
  }
  return 0;
}

const Drive* DriveAtFolder(const DriveTable& table, const std::string& hostRoot) {
  for (const Drive& d : table.drives()) {
    if (d.hostRoot == hostRoot) return &d;
  }
  return nullptr;
}

// A file that cannot be opened gives an empty text, which parses as a map with no lines and no
// problems.
std::string ReadWholeFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

DriveMapClaims ClaimsOfDriveMap(const DriveMap& map) {
  DriveMapClaims claims;
  std::map<char, std::string> declared;  // the last line for a letter wins
  for (const DriveMapLine& line : map.lines) {
    // Letters of "none" lines are claimed too: a new drive given such a letter would be taken out
    // again by ApplyDriveMap.
    if (claims.letters.find(line.drive.letter) == std::string::npos) claims.letters += line.drive.letter;
    if (line.removes) {
      declared.erase(line.drive.letter);
    } else {
      declared[line.drive.letter] = line.drive.hostRoot;
    }
  }
  // When two letters declare the same folder, the later letter in the alphabet claims it, since
  // declared is walked in letter order.
  for (const auto& [letter, folder] : declared) claims.folders[folder] = letter;
  return claims;
}

DriveTable KeepDriveLetters(const DriveTable& previous, const DriveTable& fresh, const DriveMapClaims& claims) {
  std::vector<Drive> kept;
  std::vector<Drive> arrived;
  std::set<char> taken;
  for (const Drive& d : fresh.drives()) {
    const auto claimed = claims.folders.find(d.hostRoot);
    const Drive* before = DriveAtFolder(previous, d.hostRoot);
    if (claimed == claims.folders.end() && !before) {
      // Newcomers wait until the known drives have their letters; otherwise one could take a
      // letter that a drive further on still holds.
      arrived.push_back(d);
      continue;
    }
    Drive same = d;
    // The map's claim goes before the letter the drive had last time.
    same.letter = claimed != claims.folders.end() ? claimed->second : before->letter;
    taken.insert(same.letter);
    kept.push_back(std::move(same));
  }
  for (Drive& d : arrived) {
    const char letter = LetterForNewDrive(d, taken, claims.letters);
    // With no letter left the drive is dropped from the table.
    if (!letter) continue;
    d.letter = letter;
    taken.insert(letter);
    kept.push_back(std::move(d));
  }
  return DriveTable(std::move(kept));
}

bool HoldsSameDisk(const Drive& before, const Drive& now) {
  return before.hostRoot == now.hostRoot && before.device == now.device;
}

char InstallDriveTable(Platform& platform, DriveTable table) {
  // Copied before the swap, because the loop below compares each drive with the old one of its
  // letter.
  const DriveTable before = platform.drives();
  platform.drives() = std::move(table);
  platform.driveCache() = DriveCache{};
  for (const Drive& d : platform.drives().drives()) {
    const Drive* old = before.find(d.letter);
    const bool fresh = !old || !HoldsSameDisk(*old, d);
    // Only a drive that is new, or has another folder or device, is sent to its root; the others
    // are left where they are.
    if (fresh && platform.drives().isReady(d.letter)) platform.ChDir(RootOf(d.letter));
  }
  const char current = platform.CurrentDrive();
  if (platform.drives().find(current)) return 0;
  const std::vector<Drive>& drives = platform.drives().drives();
  if (platform.drives().find('C')) {
    platform.ChDrive('C');
  } else if (!drives.empty()) {
    platform.ChDrive(drives.front().letter);
  }
  // Returns the letter that was lost, or 0 above when the current drive still exists. With an
  // empty table there is nothing to change to, but the letter is returned all the same.
  return current;
}

HostDrives::HostDrives(std::string settingsHost, Discover discover)
    : settingsHost_(std::move(settingsHost)), discover_(std::move(discover)) {}

DriveMap HostDrives::ReadMap() const { return ParseDriveMap(ReadWholeFile(settingsHost_ + "/" + kDriveMapFileName)); }

DriveTable HostDrives::WithMap(const DriveMap& map) {
  for (const Drive& d : discovered_.drives()) {
    // Folders are only added, so a map drive at a folder once found as a mount still needs a mount
    // after the disk has gone.
    if (d.foundAsMount) mountedFolders_.insert(d.hostRoot);
  }
  DriveTable table = discovered_;
  ApplyDriveMap(table, map);
  // A copy, because put changes the table's own vector during the loop.
  const std::vector<Drive> drives = table.drives();
  for (Drive d : drives) {
    if (d.foundAsMount || !mountedFolders_.contains(d.hostRoot)) continue;
    d.foundAsMount = true;
    table.put(std::move(d));
  }
  return table;
}

DriveTable HostDrives::Read(std::vector<std::string>& problems) {
  const DriveMap map = ReadMap();
  const DriveTable found = discover_();
  // Passing the discovery as its own predecessor makes every folder a known one, so drives keep
  // the discovered letters except where the map claims their folder.
  discovered_ = KeepDriveLetters(found, found, ClaimsOfDriveMap(map));
  problems = map.problems;
  return WithMap(map);
}

DriveTable HostDrives::ReadAgain() {
  const DriveMap map = ReadMap();
  discovered_ = KeepDriveLetters(discovered_, discover_(), ClaimsOfDriveMap(map));
  return WithMap(map);
}

}  // namespace dovra
