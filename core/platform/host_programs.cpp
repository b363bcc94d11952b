/*
 * Tells host programs from other files, cheapest test first: the drive's file system type, then
 * the owner's execute bit, and only then the file's first bytes.
 */
#include "core/platform/host_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"

namespace dovra {

bool KeepsUnixPermissions(const std::string& fsType) {
  static const std::set<std::string, std::less<>> kWithout{"vfat",  "msdos", "umsdos", "fat",  "exfat",
                                                            "ntfs",  "ntfs3", "fuseblk", "cifs", "smb3",
                                                            "smbfs"};
  if (kWithout.contains(fsType)) return false;
  // Matches by substring, so "fuse.fusefat" and "fuse.ntfs-3g" are both caught, while a bare
  // "fuse" counts as keeping permissions.
  const bool fuseWithout = fsType.starts_with("fuse.") && (fsType.find("fat") != std::string::npos ||
                                                           fsType.find("ntfs") != std::string::npos);
  return !fuseWithout;
}

bool StartsLikeHostProgram(std::string_view head) {
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape.
  return head.starts_with(std::string_view("\x7f" "ELF", 4)) || head.starts_with("#!");
}

bool IsHostProgram(const std::string& dosPath) {
  const Drive* drive = dosPath.empty() ? nullptr : platform().drives().find(dosPath[0]);
  if (drive == nullptr || !KeepsUnixPermissions(drive->fsType) || IsOnFatMedia(dosPath)) return false;
  try {
    const std::string absolute = platform().Absolute(dosPath);
    const std::string host = platform().ToHost(absolute, NameFrom::kListing);
    struct stat st {};
    const UniqueFd file(OpenFileForReading(absolute, host, st));
    if ((st.st_mode & S_IXUSR) == 0) return false;
    char head[4];
    const ssize_t got = read(file.get(), head, sizeof head);
    // A two-byte file holding just "#!" passes; a failed read gives -1, which must be refused
    // before the cast makes it a huge length.
    return got > 0 && StartsLikeHostProgram(std::string_view(head, static_cast<size_t>(got)));
  } catch (const DosError&) {
    return false;
  }
}

}  // namespace dovra
