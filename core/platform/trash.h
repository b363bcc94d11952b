#pragma once
// The desktop's trash, laid out as freedesktop.org desktops keep it: a deleted file or
// folder goes into the trash folder of its own disk, with an info file saying where it was
// and when, so that the desktop's file manager lists it and can put it back.
//
// Dovra moves things there itself instead of through QFile::moveToTrash, which (Qt 6.4)
// loops for ever when the info file cannot be made, as on a full floppy.

#include <optional>
#include <string>

namespace dovra {

// The trash folder of one disk ("files" and "info" inside it).
class TrashCan {
 public:
  // The trash of the disk (the mount) that holds the host folder `hostFolder`: the home
  // trash $XDG_DATA_HOME/Trash (else ~/.local/share/Trash) on the disk that holds that
  // folder; on any other disk $top/.Trash/$uid where its top folder has a .Trash folder with
  // the sticky bit that is no link, else $top/.Trash-$uid. Folders are made where missing
  // (mode 0700). nullopt when the disk has no trash and none can be made there (a read-only
  // or full disk, a top folder the user cannot write), or `hostFolder` is no folder.
  static std::optional<TrashCan> Of(const std::string& hostFolder);

  // Moves the file, link (itself) or folder `hostPath` into the trash under its name, or
  // the name with ".2", ".3" ... where that is taken, cut where the info file's name would
  // pass 255 bytes; its info file names the path it had (relative to the disk's top outside
  // the home trash) and the local time. True when it went. False when the trash cannot take
  // it: nothing there, another disk, something inside the trash itself, a disk that refuses
  // the info file or the move (full, read-only); it then stays where it was and no info
  // file is left behind. Never throws.
  bool Put(const std::string& hostPath) const;

  // The trash folder, e.g. /media/stick/.Trash-1000.
  const std::string& folder() const { return folder_; }

 private:
  TrashCan(std::string folder, std::string top) : folder_(std::move(folder)), top_(std::move(top)) {}
  std::string folder_;
  std::string top_;  // the folder the info files' paths are relative to; empty: absolute paths
};

// The trash of the disk that holds the DOS folder `dosFolder`; nullopt as TrashCan::Of, and
// for a folder no drive holds.
std::optional<TrashCan> TrashCanOf(const std::string& dosFolder);

// Moves the one file `dosPath` names (a link itself, never what it points to) into `can`.
// False, leaving everything as it was, when there is no such file, it is read-only (the
// read-only rule is DeleteFile's, which refuses with 75 so that the user is asked) or the
// can cannot take it (TrashCan::Put): then DeleteFile deletes it for good, or says why not.
bool MoveFileToTrash(const TrashCan& can, const std::string& dosPath);

// Moves the folder `dosPath` with everything in it into `can`, in one move. False, leaving
// it as it was, when there is no such folder or the can cannot take it.
bool MoveFolderToTrash(const TrashCan& can, const std::string& dosPath);

// The Path= value of an info file: every byte but letters, digits, "-._~" and "/" as %XX.
std::string TrashInfoPathText(const std::string& path);

}  // namespace dovra
