#pragma once
// A folder that a run of copies writes into, held open for the run: every file is made
// relative to the folder itself, not to its path, so a disk that goes (a stick pulled, a
// share unmounted, even lazily) or a folder removed and made anew by another program
// fails the copies into it, and nothing is ever written into the bare mount point or the
// new folder in its place.
//
// Threads: a TargetFolder (and a SourceFolder) is made on the thread that owns the
// platform, as it asks the drive table. Look and CopyInto ask nothing of the platform
// afterwards (no drive table, no Ui, not the platform's case-twin index: the folder keeps
// its own) and so may run on a worker thread while the owner waits; one call at a time
// per TargetFolder.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/platform/drive_table.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/medium_time.h"
#include "core/platform/platform.h"

namespace dovra {

// A file to copy, named exactly (as listed).
struct SourceFile {
  std::string dos;   // absolute DOS path, as a message names it
  std::string host;  // its host path
  // The st_mode a look just before found (a listing's entry, through a link): a folder,
  // FIFO or device is refused without being opened. 0: not known, the copy asks.
  mode_t mode = 0;
  // The folder of the file, open (a SourceFolder's): the file is opened there by its last
  // name, without a walk of its path. AT_FDCWD: by `host`.
  int folderFd = AT_FDCWD;
};

// A folder files are copied from, its host path found once and the folder held open for
// the files' SourceFile to be opened in it.
class SourceFolder {
 public:
  // `dosDir` as the disk spells it (a listing's folder). Throws DosError 71 when its drive
  // is not ready, 76 when there is no such drive or folder.
  explicit SourceFolder(const std::string& dosDir);
  // The file `entry` of its listing describes, valid while the SourceFolder lives.
  SourceFile File(const DirEntry& entry) const;

 private:
  std::string dos_;
  std::string host_;
  UniqueFd fd_{-1};
};

// What a look at one name of a TargetFolder found, for the copy not to look again.
struct TargetLook {
  std::string name;
  // kMissing: nothing there. kFound: an entry of exactly this name, `st` its lstat.
  // kTaken: an entry that is never this name's file: `holder` kTwin, the one a disk that
  // folds case (FAT) keeps for another spelling, `diskName` (empty when it cannot be told);
  // kVolumeLabel, the volume label's entry fusefat shows in a FAT root. kUnknown: the look
  // failed otherwise (the copy then says why).
  HostLookup::Seen seen = HostLookup::Seen::kUnknown;
  struct stat st {};
  HostLookup::Holder holder = HostLookup::Holder::kTwin;
  std::string diskName;
};

// What a copy is told while it runs.
struct CopyControl {
  // Asked between chunks of 8 MiB: once a stop is asked, the copy ends there.
  std::stop_token stop;
  // Called between chunks on the thread that copies (the Ui's Yield on the UI thread).
  std::function<void()> betweenChunks;
};

enum class CopyOutcome {
  kCopied,
  kStopped,  // a stop was asked: nothing of the copy is left, an old target stays whole
};

// Throws 75 for a move across file systems whose copy `targetDos` is complete but whose
// source `sourceDos` cannot be deleted (`err`): both stay.
[[noreturn]] void FailUndeletedSource(const std::string& sourceDos, const std::string& targetDos, int err);

class TargetFolder {
 public:
  // Opens the folder `dosDir` (its names exactly as given) for a run of copies: its drive
  // must be ready now, and need not be asked again. Throws DosError 71 when the drive is
  // not ready, 76 when there is no such drive or the folder is missing or no folder.
  // Holds the folder open until destroyed, so a normal unmount of its disk is refused
  // (busy) while the run lasts. `forName`: the one name a copy is to make there, which a
  // missing folder's message then names ("Path not found: C:\WORK\X.TXT").
  explicit TargetFolder(const std::string& dosDir, const std::string& forName = {});
  ~TargetFolder();
  TargetFolder(const TargetFolder&) = delete;
  TargetFolder& operator=(const TargetFolder&) = delete;

  // The folder as a DOS path, absolute ("A:\", "C:\WORK"), and the DOS path of `name` in it.
  const std::string& dos() const { return dos_; }
  std::string DosPathOf(const std::string& name) const;
  // Its host path, and the descriptor it is held open by (O_PATH), for a look at a copy
  // made in it.
  const std::string& host() const { return host_; }
  int fd() const { return fd_.get(); }

  // What is at `name` (a last name, taken as it is: NameFrom::kTarget) now: one lstat,
  // and where a twin spelling is there too, the folder's names (kept by its own index).
  // Throws DosError 71/76 only where the folder had to be read and is no longer there.
  TargetLook Look(const std::string& name);

  // Copies `source` to `target.name` (what Look(name) just found), as FileCopy does: the
  // target gets the source's modification time and permissions; a new file is made
  // without a name and linked when complete, so it never replaces a file put there
  // meanwhile (58); an existing target is replaced only when `replace`, atomically, by a
  // temporary ".NAME.dovra-XXXXXX" renamed over it, and on a removable drive flushed to the
  // medium first. The first copy into the folder removes the leftovers of copies killed in
  // the middle before it writes a byte. Refused before anything is written: a source that
  // is missing (53) or no regular file (75), a target that is a folder or no regular file
  // (75), the source itself (75), read-only (75), there while `replace` is false (58), or
  // kTaken (58); a file over 4 GiB - 1 for a FAT target (61); a name that is no last name
  // ("", ".", "..", one holding '/': 75). Returns kStopped once
  // `control.stop` is asked (checked first and between chunks), kCopied else. On any
  // failure (disk full: 61 naming the bytes needed; a read, write, flush or close that
  // fails; a source cut short or deleted while it was read) the old target stays whole,
  // no temporary is left and DosError is thrown. A folder no longer at its path when a
  // copy ends or fails (its disk unmounted, even lazily; removed; another one made in its
  // place) fails that copy and every later one at once: 71 when the disk went ("Disk not
  // ready: drive A:"), 76 when the folder did ("Path not found: " and the target).
  [[nodiscard]] CopyOutcome CopyInto(const SourceFile& source, const TargetLook& target, bool replace,
                                     const CopyControl& control = {});

  // Moves `source` to `target.name` (what Look(name) just found) and never replaces: 58
  // when the look found anything there (also a twin a disk that folds case keeps), or when
  // something came meanwhile. On one file system the file is renamed relative to both held
  // folders (its source folder's, where `source` has one); across file systems it is
  // copied as CopyInto copies a new file and the source deleted only after the copy
  // succeeded: when that delete fails, both stay and 75 says so. kStopped as CopyInto: the
  // source then stays. A folder that left its path fails the move as CopyInto says.
  [[nodiscard]] CopyOutcome MoveInto(const SourceFile& source, const TargetLook& target,
                                     const CopyControl& control = {});

  // The file `look` found (kFound), as a listing of the folder describes it (EntryAt);
  // nullopt for any other look and for a folder (a link to one too).
  std::optional<DirEntry> ExistingFile(const TargetLook& look) const;
  // Whether the folder lies on FAT media (as IsOnFatMedia tells).
  bool onFat() const { return disk_.fat; }
  // The room on the folder's disk now (of the folder held, not of its path); nullopt when
  // the disk cannot be asked.
  std::optional<DiskSpace> Space() const;

 private:
  struct Disk {
    bool fat = false;
    bool kernelFat = false;
    bool fuse = false;
    bool removable = false;
    uint64_t blockBytes = 1;
    MediumClock clock;
  };

  // CopyInto's copy, `targetDos` the target's DOS path; throws Stopped on a stop.
  void CopyFile(const SourceFile& source, const TargetLook& target, const std::string& targetDos, bool replace,
                const CopyControl& control);
  // Throws DosError (71 or 76, as CopyInto says, naming `targetDos`) unless the folder is
  // still at its path.
  void RequireStillThere(const std::string& targetDos);
  [[noreturn]] void ThrowGone(const std::string& targetDos) const;
  // Throws 75 unless `name` is one last name of this folder, never a path into another.
  static void RequireLastName(const std::string& name, const std::string& targetDos);
  CaseTwins& twins();
  // Whether a file made without a name with `mode` has it: no umask takes bits of it away
  // and no default ACL of the folder overrides it. The folder is asked from its second
  // such file on: for one file, setting the mode costs less than asking.
  bool KeepsModeAsMade(mode_t mode);

  std::string dos_;
  std::string host_;
  Drive drive_;
  UniqueFd fd_{-1};
  dev_t device_ = 0;
  ino_t inode_ = 0;
  Disk disk_;
  bool unnamedFiles_ = true;  // the file system makes files without a name (O_TMPFILE)
  bool leftoversRemoved_ = false;
  int unnamedCopies_ = 0;
  bool noDefaultAcl_ = false;  // asked at the second unnamed copy
  int goneNumber_ = 0;  // 71 or 76 once the folder is no longer at its path
  std::unique_ptr<CaseTwins> twins_;
};

}  // namespace dovra
