#pragma once
// The emulated platform: DOS paths over a drive table, one current directory per drive,
// the settings folder, the user interface and the program starter. One instance serves the
// whole program; tests install their own over temporary folders.

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/case_twins.h"
#include "core/platform/drive_table.h"
#include "core/platform/programs.h"
#include "core/platform/ui.h"

namespace dovra {

// What the drive services remember for the whole run (drive letters are read once).
struct DriveCache {
  int16_t gDriveListRead = 0;
  std::string gDriveList;
  std::string gZipDrive;
};

// A host path with what finding it told of the file there, so that the caller need not
// look again.
struct HostLookup {
  enum class Seen { kUnknown, kMissing, kFound };
  std::string host;
  Seen seen = Seen::kUnknown;
  struct stat st {};  // kFound: the lstat of `host`
};

class DiskLabelService;

class Platform {
 public:
  // `programFolderHost` is the settings folder (created when missing); `hostCwd` the host
  // folder that is current at start: its drive becomes the current drive. The process's
  // own working directory goes to "/" and stays there, so no drive is kept busy; started
  // programs get theirs at spawn.
  Platform(DriveTable drives, std::string programFolderHost, Ui& ui, ProgramStarter& starter,
           const std::string& hostCwd);

  DriveTable& drives() { return drives_; }
  const DriveTable& drives() const { return drives_; }
  Ui& ui() { return *ui_; }
  ProgramStarter& starter() { return *starter_; }
  DriveCache& driveCache() { return driveCache_; }
  // The desktop's disk service that writes disks' labels, or null: the file system's
  // label tools write them then. Set by the program's start; the service outlives it.
  DiskLabelService* diskLabelService() const { return diskLabelService_; }
  void setDiskLabelService(DiskLabelService* service) { diskLabelService_ = service; }
  const std::string& programFolderHost() const { return programFolderHost_; }

  // The host path of a DOS path. Relative paths, "C:NAME" and "\NAME" are resolved against
  // the current directories; "." and ".." are folded. Every name is taken as written when
  // the disk has it so; otherwise it finds the disk's name that differs from it in case
  // alone (any letter, not ASCII alone), when there is exactly one such name. A name with
  // no such match stays as written (and so does the rest): the path of something missing.
  // Throws DosError 76 for an unknown drive letter and for a path holding a zero byte,
  // which no host name can.
  std::string ToHost(const std::string& dosPath) const;
  // The same, and what was seen there on the way: kFound with its lstat where the name
  // exists as written; kMissing where it does not, in a folder that exists, and no single
  // case twin stands for it (the path returned is then the name as written); kUnknown
  // otherwise. Throws as ToHost.
  HostLookup LookUpHost(const std::string& dosPath) const;
  // The DOS path of a host path, through the drive whose root holds it; nullopt when no
  // drive does or a name holds a backslash or a control character, which a DOS path cannot
  // carry.
  std::optional<std::string> ToDos(const std::string& hostPath) const;
  // A DOS path made absolute (drive, colon, backslashes) without touching the disk.
  std::string Absolute(const std::string& dosPath) const;

  // Throws DosError 71 unless the drive of `dosPath` is ready, 76 if there is no such drive.
  void RequireReady(const std::string& dosPath) const;

  char CurrentDrive() const { return currentDrive_; }
  // The current directory of `drive` (0: the current drive) as a full DOS path.
  std::string CurDir(char drive = 0) const;
  // Makes `drive` current. Throws 71 when it is not ready, 76 when there is no such drive.
  void ChDrive(char drive);
  // Sets the current directory of the path's drive (not the current drive, as DOS does).
  // Throws 76 when the directory does not exist, 71 when the drive is not ready.
  void ChDir(const std::string& dosPath);

 private:
  DriveTable drives_;
  std::string programFolderHost_;
  Ui* ui_;
  ProgramStarter* starter_;
  DiskLabelService* diskLabelService_ = nullptr;
  DriveCache driveCache_;
  char currentDrive_ = 'C';
  std::map<char, std::string> curDirs_;  // drive letter -> path below the root, "" = root
  std::unique_ptr<CaseTwins> caseTwins_;  // asked by the const ToHost, which it leaves const
};

// The installed platform. Only one is installed at a time.
Platform& platform();

// Installs a platform for the life of this object and puts back the previous one after.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& p);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

// The settings folder of a real run: $XDG_CONFIG_HOME/dovra or ~/.config/dovra.
std::string DefaultProgramFolderHost();

}  // namespace dovra
