#pragma once
// The Directory menu and the tree's pop-up menu: add, delete, rename, copy and measure the
// directory the tree shows. Each handler acts on the main window it is given.

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/programs.h"
#include "core/platform/trash.h"
#include "core/walker.h"

namespace dovra {

class MainWindowPort;

// The directory without its last name: the first k - 1 backslash-separated fields of the
// k it has; a drive ("C:") gets its backslash. C:\WORK\OLD gives C:\WORK, C:\OLD gives C:\.
std::string ParentDirectory(const std::string& dir);

// What DeleteTree could not delete.
struct TreeLeft {
  std::string firstPath;  // the first file or directory that stayed, in the order of deletion
  std::string reason;     // the platform's message about it
  int64_t files = 0;      // files still in the tree (also hidden and system ones)
  int directories = 0;    // directories still there, the start directory included
  bool any() const { return !firstPath.empty(); }
};

// Deletes the files and then the directories of a walked tree (list[0] the start, 1..count
// below it, each after the directories above it, as WalkTreeList gives them), from the last
// index to the first, so each directory goes after all below it and the start directory
// last. A directory's files go by the pattern "<dir>\*.*" when a normal file matches it
// (then hidden and system files with them); a link is removed as a link. Each directory is
// read once and reached from list[0] without following a link or entering another mount
// (TreeDeletion). Before a directory is removed the parent of list[0] is made current, if
// the current directory is that one.
// `progress` is told each directory before its files go; it yields once per directory.
// Throws nothing of the platform's: what stayed is handed back, counted afresh.
TreeLeft DeleteTree(const std::vector<std::string>& list, int count, const WalkProgress& progress = {});

// What keeps a directory of a walked tree where it is.
enum class TrashHold {
  kNothing,
  kMount,     // another file system is mounted on a folder in it: it stays, its files may go
  kReadOnly,  // it holds a read-only file: it stays with all its files, as DeleteTree leaves it
};
// What the trash does with each directory of a walked tree (list and count as DeleteTree
// takes them, each directory before those below it), so that what stays of the tree is what
// DeleteTree leaves of it.
enum class TrashStep {
  kWhole,      // nothing holds it or anything below it: it goes in one move, with all in it
  kInside,     // below a directory that goes whole: nothing to do
  kFilesOnly,  // something below it, or a mount in it, holds it: only its own files go
  kKeep,       // it holds a read-only file: it stays with all its files
};
// `holds[i]`: what directory i itself holds (list[i]'s own files and folders).
std::vector<TrashStep> TrashPlan(const std::vector<std::string>& list, int count, const std::vector<TrashHold>& holds);

// Moves a walked tree into `can` by TrashPlan, from the first index to the last: whole
// directories in one move, else file by file (hidden and system ones too; a link as a link),
// then the directories emptied so are removed. What the can does not take is deleted for
// good (a directory by DeleteTree). The parent of
// list[0] is made current first, if list[0] is current. `progress` is told each directory;
// it yields once per directory. Throws nothing of the platform's: what stayed is handed
// back, counted afresh.
TreeLeft TrashTree(const std::vector<std::string>& list, int count, const TrashCan& can,
                   const WalkProgress& progress = {});

// The message naming what stayed of `dir`.
std::string TreeLeftText(const std::string& dir, const TreeLeft& left);

// A drive root (C:\) is refused with a message saying Dovra does not `what` ("delete") a
// whole drive; true when it was.
bool RefusedAsDriveRoot(const std::string& dir, const std::string& what);

// The message after xcopy32 ended in failure: the directory, where it went, and the cause
// (XcopyFailureReason; the exit code when the program gave none).
std::string CopyFailedText(const std::string& dir, const std::string& newDir, const ProgramExit& exit);

// The handlers; the menu items call the pop-up items' ones.
void popAddDir_Click(MainWindowPort& window);
void popKillDir_Click(MainWindowPort& window);
void popRENDir_Click(MainWindowPort& window);
void popCopyDir_Click(MainWindowPort& window);
void mnuCopyDir_Click(MainWindowPort& window);
void mnuReadDirSize_Click(MainWindowPort& window);

}  // namespace dovra
