#pragma once
// Files and folders by DOS path. Every operation throws DosError on failure: 71 when the
// drive is not ready, 76 when a folder of the path is missing, 53 when the file is. A path
// names the entry of exactly its names (NameFrom::kListing), README never readme, unless a
// call says otherwise: a file that was listed, or is to be written, is that one file.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/name_from.h"

namespace dovra {

// Attribute bits.
inline constexpr int kAttrNormal = 0;
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrVolume = 8;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;

struct DirEntry {
  std::string name;
  int attributes = 0;
  uint64_t size = 0;
  int64_t mtime = 0;  // seconds since the epoch
  bool isLink = false;  // a symbolic link (the rest describes what it points to)
  mode_t mode = 0;      // st_mode: the kind of file and its permissions (0: not known)
  bool operator==(const DirEntry&) const = default;
};

// Two kinds of call take a name: a pattern that a command built ("*.*", the pattern box,
// "X:\DIR\*.*") goes to the *Matching calls; a name that stands for one file goes to
// FindFile and DeleteFile, which never read it as a pattern: a Linux name may hold '*', '?',
// ';', blanks at either end or a trailing dot. A folder part of either is never a pattern.

// The entries of one folder whose names match the last name of `dosPattern` (wildcards,
// ';' between patterns), in the order the file system gives them. The folder is found as a
// typed one (NameFrom::kTyped): listing it writes nothing. Normal, read-only and
// archive files always; hidden (2) and system (4) files only when `mask` holds their bit;
// folders only with 16 (then also "." and ".." below a root). A mask holding 8 on a root
// gives just its volume label, if any, whatever the name pattern. Names a DOS path cannot
// carry (a backslash, a control character such as CR or LF) are skipped, and so is the
// empty file fusefat shows for a FAT root's volume label (FindFile finds none either). A symbolic link
// counts as what it points to (a dangling one as a file of size 0), with isLink set. A
// folder that does not exist gives no entries (as a search that finds nothing); a drive
// that is not ready throws 71, an unreadable folder 70.
std::vector<DirEntry> ListMatching(const std::string& dosPattern, int mask = kAttrNormal);

// The file system a folder lies on.
struct HostFileSystem {
  bool fat = false;   // as IsOnFatMedia tells
  bool kernelFat = false;  // the kernel's FAT driver, which keeps real attribute bits
  bool fuse = false;  // served by a FUSE driver
  uint64_t blockBytes = 0;  // the unit space is taken in (f_frsize; a cluster on FAT)
};

// One reading of a folder: the entries ListMatching gives, and beside them, described
// alike, those it leaves out only because a DOS path cannot carry their names (a
// backslash, a control character such as CR or LF): no listing shows them and no command
// can name them, so a caller can tell the user which files it cannot show or back up.
struct FolderListing {
  std::vector<DirEntry> entries;
  std::vector<DirEntry> uncarried;
  // The file system the folder was read on, asked of the folder held open for the reading;
  // nullopt when the folder is not there or cannot be asked.
  std::optional<HostFileSystem> fileSystem;
};
// Throws as ListMatching does.
FolderListing ListFolder(const std::string& dosPattern, int mask = kAttrNormal);
// The folders of ListFolder(dosPattern, mask | 16) alone (links to folders too): an entry
// whose kind the folder's reading tells, and which is no folder or link, is left out
// without a look at it, so a folder of many files is read at the cost of its subfolders.
// Throws as ListMatching does.
FolderListing ListSubfolders(const std::string& dosPattern, int mask = kAttrDirectory);

// The first name ListMatching gives, empty when there is none.
std::string FirstMatching(const std::string& dosPattern, int mask = kAttrNormal);

// Deletes every file matching the pattern, hidden and system ones too (folders are left
// alone). A symbolic link is removed itself, whatever it points to (a folder too), and
// never its target. Throws 53 when none matches, 76 when the folder is missing, and 75
// when one of them is read-only (a link never is): then nothing is deleted, so a pattern
// never goes half.
void KillMatching(const std::string& dosPattern);

// The entry of the file or folder `dosPath` names, found as `from` says (Platform::
// LookUpHost), as ListMatching would describe it and under the same mask; nullopt when
// there is none, and for kTarget where a disk that folds case holds the name in another
// spelling (another file's). Throws as ListMatching does (71, 70), except that a name not
// there is nullopt also in a folder that cannot be listed.
std::optional<DirEntry> FindFile(const std::string& dosPath, NameFrom from, int mask = kAttrNormal);

// Whether `name` in the folder open as `dirFd` (O_PATH will do), `st` its lstat, reaches
// the empty file fusefat shows for the volume label of a FAT root: a file written there
// wipes the label off the disk. Names are compared in any case, as FAT finds them. The
// disk is asked (the mount table, the label on its image) only where MayBeVolumeLabelEntry.
bool IsVolumeLabelEntry(int dirFd, const std::string& name, const struct stat& st);
// Whether an entry whose stat is `st` can be that one at all: an empty regular file.
bool MayBeVolumeLabelEntry(const struct stat& st);

// Deletes the one file `dosPath` names (hidden and system too; a symbolic link itself,
// never its target). Throws 53 when there is no such file (a folder is none), 76 when its
// folder is missing, 75 when it is read-only.
void DeleteFile(const std::string& dosPath);

// One level, named as a target is (NameFrom::kTarget); 75 when it exists, also where a
// disk that folds case holds the name in another spelling.
void MkDir(const std::string& dosPath);
void RmDir(const std::string& dosPath);   // one empty level; 75 when not empty
// A walked tree deleted in place, folder by folder, each read once. A folder below the
// start is reached from the start's descriptor one name at a time, never through a
// symbolic link and never into another mount (another disk, or a bind mount of a folder
// from elsewhere), so a folder made a link or a mount point meanwhile is left alone. While
// the files of one folder go, the next ones of `order` (eight at most) are read on a thread
// of its own, which only reads; every change is made on the calling thread. Holds
// descriptors for the levels down to the folders reached last and for those read ahead.
class TreeDeletion {
 public:
  // The tree of `dosStart`, a link there followed (the caller named it); `order` the
  // folders whose files are to go, in that order. Throws nothing: a start that cannot be
  // opened fails each call as a folder of it would.
  TreeDeletion(const std::string& dosStart, std::vector<std::string> order);
  ~TreeDeletion();  // waits for a folder being read ahead
  TreeDeletion(const TreeDeletion&) = delete;
  TreeDeletion& operator=(const TreeDeletion&) = delete;

  // Where a listing of `dosDir` finds a file (mask 0) or a link (mask 16), the folder's
  // files and links go as KillMatching(dosDir + "\*.*") deletes them: hidden and system
  // ones too, a link as a link, and none at all when one is read-only (75 names it).
  // Nothing goes, and nothing is thrown, where it holds no such entry, is not there or
  // cannot be reached as above. A file gone meanwhile counts as deleted; one put there after
  // the folder was read ahead of its turn stays, and the folder with it. `dosDir` is the
  // start or lies below it (76 otherwise). Throws 71 when the drive is not ready, and the
  // errors of reading the folder and of deleting a file, as KillMatching does.
  void DeleteFilesOf(const std::string& dosDir);
  // Removes the empty folder `dosDir` as RmDir does (75 when it is not empty, 76 when it is
  // not there), through its parent's descriptor; the start by its path. A folder that
  // cannot be reached as above stays: 75.
  void RemoveFolder(const std::string& dosDir);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Renames a file or folder, the new name a target (NameFrom::kTarget); 58 when the new name
// exists (a change of case only renames).
// A file may go to another file system (MoveFile); a folder cannot (75).
void Name(const std::string& oldDosPath, const std::string& newDosPath);

uint64_t FileLen(const std::string& dosPath);  // 0 for a folder
int64_t FileMTime(const std::string& dosPath);  // seconds since the epoch
// The date (8 characters), a blank and the time hh:mm:ss of the last change.
std::string FileDateTime(const std::string& dosPath);
// What the symbolic link `dosPath` (named as listed) points to, as the link holds it; empty
// when it is no link or cannot be read. Throws nothing.
std::string ReadLinkTarget(const std::string& dosPath);

// Attributes: on FAT media the real bits; elsewhere read-only = no write permission for
// the caller's class (owner, group, others; root counts as owner), hidden = name starts
// with a dot, archive set for files, system clear; 16 for a folder. Only a file or folder
// on the kernel's FAT driver is opened (to ask its bits): a FIFO or device never is.
int GetAttr(const std::string& dosPath);
// Sets read-only, hidden, system and archive where the file system keeps them. Elsewhere
// only read-only of a file counts: set, it clears every write permission; clear, it gives
// the owner write permission back (by path: the owner needs no read permission).
void SetAttr(const std::string& dosPath, int attributes);

// Whether the path (or, for one not there yet, its nearest existing folder) lies on a FAT
// file system: vfat/msdos in the kernel, or a FUSE mount of a FAT driver (fusefat). FAT
// keeps even seconds only and files below 4 GiB. False when it cannot be told.
bool IsOnFatMedia(const std::string& dosPath);

// The file system that holds a host path (or, for one not there yet, its nearest existing
// folder); nullopt when it cannot be asked.
std::optional<HostFileSystem> HostFileSystemOf(const std::string& hostPath);
// The same for the open folder or file `fd` (an O_PATH descriptor too).
std::optional<HostFileSystem> HostFileSystemOf(int fd);

// The attributes GetAttr gives the entry `name` of the open folder `dirFd` (an O_PATH
// descriptor too), `st` being its stat through a link; `onKernelFat` where the folder lies
// on the kernel's FAT driver, whose real bits are then asked. Asks no platform state.
int AttributesAt(int dirFd, const std::string& name, const struct stat& st, bool onKernelFat);
// The entry a listing of the open folder `dirFd` gives `name`, whose lstat a look just made
// (`seen`): through a link what it points to (a dangling one as a file of size 0, isLink
// set), with the attributes AttributesAt gives. Asks no platform state.
DirEntry EntryAt(int dirFd, const std::string& name, const struct stat& seen, bool onKernelFat);

struct DiskSpace {
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;  // what the user may write: f_bavail x f_frsize
  uint64_t blockBytes = 0;  // the unit space is taken in (f_frsize; a cluster on FAT)
  // False for a drive that reports no blocks at all (a FUSE FAT driver such as fusefat):
  // its free bytes (0 as well) say nothing of its room.
  bool sizeKnown() const { return totalBytes != 0; }
  // The room a file of `bytes` takes here: whole blocks (just `bytes` where the block is not
  // known). A copy that replaces a file needs this much free beside the old one.
  uint64_t TakenBy(uint64_t bytes) const {
    return blockBytes <= 1 ? bytes : (bytes + blockBytes - 1) / blockBytes * blockBytes;
  }
};
// nullopt when the drive cannot be asked (no such drive, not ready).
std::optional<DiskSpace> QueryDiskSpace(const std::string& dosPath);
// The room statvfs told of.
DiskSpace DiskSpaceOf(const struct statvfs& vfs);

// Opens an existing regular file for reading and returns its descriptor, which the caller
// closes. Anything else is refused with 75 without waiting on it: a folder ("... is a
// folder"), a FIFO, socket or device ("... is not a file"). Missing file 53, folder 76.
int OpenFileForReading(const std::string& absDosPath, const std::string& hostPath);
// The same, and `st` describes the file opened.
int OpenFileForReading(const std::string& absDosPath, const std::string& hostPath, struct stat& st);
// The same, where `seen` (may be null) is what an lstat of `hostPath` found just before: a
// regular file there is opened without another look.
int OpenFileForReading(const std::string& absDosPath, const std::string& hostPath, struct stat& st,
                       const struct stat* seen);

// Reads bytes of one open file.
class ByteReader {
 public:
  explicit ByteReader(const std::string& dosPath);  // throws DosError as OpenFileForReading
  ~ByteReader();
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  uint64_t Length() const;
  // `count` bytes from the 1-based `position` (fewer at the end of the file). A position
  // of 0 throws 75.
  std::string Read(uint64_t position, size_t count);

 private:
  std::string dosPath_;
  int fd_ = -1;
};

// The settings folder as a DOS path, without trailing backslash (a root keeps its own).
// Throws 76 when no drive holds it.
std::string ProgramFolder();

}  // namespace dovra
