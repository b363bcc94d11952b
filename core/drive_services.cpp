#include "core/drive_services.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"

namespace dovra {

namespace {

bool IsUsableDriveType(int type) { return type >= kDriveRemovable && type <= kDriveRamDisk; }

// The drive letter of a path as written ("a:\x" gives 'a'); the current drive for a path
// without one. Texts shown to the user keep the letter's case.
char DriveAsWritten(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path[0];
  return platform().CurrentDrive();
}

char DriveOf(const std::string& path) {
  return UpperAscii(DriveAsWritten(path));
}

// The root of the path's drive, the letter as written.
std::string RootOfPath(const std::string& path) { return RootOf(DriveAsWritten(path)); }

enum class Reach { kReachable, kMissing, kNotReady };

// Whether `dir` (its names found as `from` says) is a folder on a drive that answers.
// Every failure but a missing medium or a failing disk counts as a folder that cannot be
// reached.
Reach ReachDirectory(const std::string& dir, NameFrom from) {
  Platform& p = platform();
  if (!p.drives().isReady(DriveOf(dir))) return Reach::kNotReady;
  HostLookup look;
  try {
    look = p.LookUpHost(dir, from);
  } catch (const DosError& e) {
    return e.number() == kErrDiskNotReady ? Reach::kNotReady : Reach::kMissing;
  }
  if (look.seen == HostLookup::Seen::kTaken) return Reach::kMissing;
  // The look-up's own lstat tells of anything but a link, which is followed here.
  if (look.seen == HostLookup::Seen::kFound && !S_ISLNK(look.st.st_mode)) {
    return S_ISDIR(look.st.st_mode) ? Reach::kReachable : Reach::kMissing;
  }
  struct stat st;
  if (stat(look.host.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Reach::kReachable : Reach::kMissing;
  if (errno == EIO || errno == ENOMEDIUM) return Reach::kNotReady;
  return Reach::kMissing;
}

// Makes `dosDir` the current directory of its drive again, or the drive's root when the
// folder has gone meanwhile; leaves the drive's directory alone when neither can be
// reached. Never throws: it only tidies up after the real work.
void ReturnToDirectory(const std::string& dosDir) {
  try {
    platform().ChDir(dosDir);
    return;
  } catch (const DosError&) {
  }
  try {
    platform().ChDir(RootOfPath(dosDir));
  } catch (const DosError&) {
  }
}

}  // namespace

std::string DriveLetters() {
  DriveCache& cache = platform().driveCache();
  if (cache.gDriveListRead == 0) {
    cache.gDriveListRead = 1;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (IsUsableDriveType(platform().drives().typeOf(letter))) cache.gDriveList += letter;
    }
  }
  return cache.gDriveList;
}

std::string ZipDriveLetter() {
  DriveCache& cache = platform().driveCache();
  if (cache.gZipDrive.empty()) {
    for (char letter : DriveLetters()) {
      if (letter > 'B' && platform().drives().typeOf(letter) == kDriveRemovable) {
        cache.gZipDrive = std::string(1, letter);
        break;
      }
    }
  }
  return cache.gZipDrive;
}

void GetFreeSpace(const std::string& path, int64_t& totalBytes, int64_t& freeBytes) {
  const std::optional<DiskSpace> space = QueryDiskSpace(RootOfPath(path));
  totalBytes = space ? static_cast<int64_t>(space->totalBytes) : 0;
  freeBytes = space ? static_cast<int64_t>(space->freeBytes) : 0;
}

std::string GetVolumeLabel(const std::string& path) { return FirstMatching(RootOfPath(path), kAttrVolume); }

void SetVolumeLabel(const std::string& path, const std::string& label, ExitHandler onExit) {
  Platform& p = platform();
  const std::string previousDir = p.CurDir();
  const std::string root = RootOfPath(path);
  // DOS keeps one current directory per drive: the labelled drive's is put back as well.
  const std::string previousDirOfTarget = p.drives().find(DriveOf(root)) ? p.CurDir(DriveOf(root)) : root;
  if (!ChangeToDir(root)) return;
  const auto restore = [&] {
    ReturnToDirectory(previousDirOfTarget);
    try {
      p.ChDrive(DriveOf(previousDir));
    } catch (const DosError&) {
      return;  // the drive went away meanwhile: the labelled drive stays current
    }
    ReturnToDirectory(previousDir);
  };
  try {
    StartProgram("label " + label, kWindowHidden, std::move(onExit));
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool DriveReady(const std::string& path, bool showMessages) {
  const std::string root = RootOfPath(path);
  for (;;) {
    try {
      return ProbeDrive(root, showMessages, NameFrom::kListing);
    } catch (const DosError&) {
      if (!showMessages) return false;
      const int answer = platform().ui().MsgBox("Disk " + root + " is not ready!\r",
                                                mb::kRetryCancel | mb::kCritical, "Disk Error");
      if (answer != mb::kRetry) return false;
    }
  }
}

bool ProbeDrive(const std::string& dir, bool showMessages, NameFrom from) {
  if (!platform().drives().find(DriveOf(dir))) return false;
  for (;;) {
    switch (ReachDirectory(dir, from)) {
      case Reach::kReachable:
        return true;
      case Reach::kMissing:
        return false;
      case Reach::kNotReady:
        if (!showMessages) return false;
        const std::string text = "Drive " + std::string(1, DriveAsWritten(dir)) + " is not ready or corrupt!";
        if (platform().ui().MsgBox(text, mb::kRetryCancel | mb::kExclamation) != mb::kRetry) return false;
        break;
    }
  }
}

bool ChangeToDir(const std::string& path) {
  if (!DriveReady(path, true)) return false;
  platform().ChDrive(DriveOf(path));
  platform().ChDir(path);
  return true;
}

}  // namespace dovra
