#pragma once
// The emulated platform: DOS paths over a drive table, one current directory per drive,
// the settings folder, the user interface and the program starter. One instance serves the
// whole program; tests install their own over temporary folders.

#include <sys/stat.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/case_twins.h"
#include "core/platform/drive_table.h"
#include "core/platform/name_from.h"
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
  enum class Seen { kUnknown, kMissing, kFound, kTaken };
  // kTaken: whose the entry reached is. kTwin: another file's, which a disk folding case
  // keeps under another spelling; kVolumeLabel: the volume label's, which fusefat shows as
  // an empty file in a FAT root.
  enum class Holder { kTwin, kVolumeLabel };
  std::string host;
  Seen seen = Seen::kUnknown;
  struct stat st {};        // kFound, kTaken: the lstat of `host`
  Holder holder = Holder::kTwin;
  std::string diskName {};  // kTaken by a twin: the name the disk keeps that entry under, if known
};

// Why a kTaken path is not written to, `holder` and `diskName` being the look-up's: ": the
// disk does not tell names apart by case and holds README there already", ": the disk keeps
// its volume label under that name".
std::string TakenText(HostLookup::Holder holder, const std::string& diskName);

// Whether `text` is written as a DOS path: a drive letter and a colon in front, or a
// backslash anywhere; a host path or a plain word otherwise.
inline bool LooksLikeDosPath(std::string_view text) {
  const bool driveColon = text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
  return driveColon || text.find('\\') != std::string_view::npos;
}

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
  // the current directories; "." and ".." are folded. Names are found as `from` says; a
  // name not there stays as written (and so does the rest): the path of something
  // missing. Throws DosError 76 for an unknown drive letter and for a path holding a zero
  // byte, which no host name can.
  std::string ToHost(const std::string& dosPath, NameFrom from) const;
  // The same, and what was seen there on the way: kFound with its lstat where the path
  // reaches an entry; kMissing where nothing is there (for kTyped: in a folder that exists,
  // with no single case twin standing for it); kTaken (kTarget only) where the entry
  // reached is the disk's under another spelling or the volume label's; kUnknown
  // otherwise. Throws as ToHost.
  HostLookup LookUpHost(const std::string& dosPath, NameFrom from) const;
  // `dosPath` made absolute and spelled as the disk spells it: each name found as kTyped
  // finds it, a name not there as written. Throws as ToHost.
  std::string DiskSpelling(const std::string& dosPath) const;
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
  // A DOS path's drive, names and host path with every name as written. Throws as ToHost.
  struct Translation {
    const Drive* drive;
    std::vector<std::string> names;
    std::string host;
  };
  Translation Translated(const std::string& dosPath) const;
  HostLookup LookUpTyped(const Drive& drive, const std::vector<std::string>& names, const std::string& direct) const;
  // Marks a kFound target kTaken where the entry reached is not that name's file.
  void NoteTaken(HostLookup& look) const;
  // The DOS path on `drive` of `host`, a path below its root.
  static std::string DosPathOf(const Drive& drive, const std::string& host);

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
