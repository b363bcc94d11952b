#pragma once
// Dovra's own temporary files beside the files it writes, giving a complete one its
// target's name, and removing those that a copy killed in the middle left behind.
//
// A temporary is named ".NAME.dovra-XXXXXX" (NAME the target's name, XXXXXX six letters or
// digits): hidden, within 255 bytes, and of a shape no other program makes, so that a file
// of exactly this shape is known to be Dovra's leftover once nothing holds it open.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace dovra {

// The mkstemp template of a temporary beside `targetHost`, the name cut (at a UTF-8
// character boundary) where the whole would pass 255 bytes.
std::string TempTemplateBeside(const std::string& targetHost);

// Whether `name` has exactly the shape of a temporary, its six letters filled in.
bool IsDovraTempName(std::string_view name);

// Creates an empty temporary beside `targetHost` (mode 0600, close-on-exec) and holds it
// against RemoveTempLeftovers while it is open. Returns its descriptor and sets `path`;
// -1 with errno set when it cannot be made.
int CreateTempBeside(const std::string& targetHost, std::string& path);

// A temporary name beside `targetHost` that is free now; nothing is created.
std::string FreeTempNameBeside(const std::string& targetHost);

// Holds the open file `fd` against RemoveTempLeftovers until it is closed (an advisory
// lock; where the file system has none, nothing is held and nothing is removed).
void HoldAgainstCleanUp(int fd);

// Removes from the host folder `hostDir`, on the file system `device`, every regular file
// named as IsDovraTempName says that no open file holds (HoldAgainstCleanUp, in this
// process or another). Looks only at the first call for a folder and device in a run of
// the program; later calls return at once. A folder that cannot be read, or a leftover
// that cannot be opened, locked or removed, stays as it is. Never throws; keeps errno.
void RemoveTempLeftovers(const std::string& hostDir, dev_t device);

// Renames `from` to `to` unless `to` exists (EEXIST then). Where the file system cannot be
// asked to refuse, a hard link does the same; where it has none either, a check comes
// first. Returns 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to);

// Some FUSE drivers (fusefat) stamp the time anew when a file is renamed: puts the
// modification time of `source` on `targetHost` once more where the renamed file lost it.
void KeepModificationTime(const std::string& targetHost, const struct stat& source);

// Flushes the entries of the host folder `hostDir` to the medium. Returns 0 or the errno
// (0 also where the file system cannot flush a folder).
int SyncFolder(const std::string& hostDir);

}  // namespace dovra
