#pragma once
// Dovra's own temporary files beside the files it writes, giving a complete one its
// target's name, and removing those that a copy killed in the middle left behind.
//
// A temporary is named ".NAME.dovra-XXXXXX" (NAME the target's name, XXXXXX six letters or
// digits): hidden, within 255 bytes, and of a shape no other program makes, so that a file
// of exactly this shape is known to be Dovra's leftover once nothing holds it open.

#include <fcntl.h>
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
// The same beside `targetName` in the open folder `dirFd`; sets `tempName`, its name there.
int CreateTempIn(int dirFd, const std::string& targetName, std::string& tempName);

// A temporary name beside `targetHost` that is free now; nothing is created.
std::string FreeTempNameBeside(const std::string& targetHost);

// Holds the open file `fd` against RemoveTempLeftovers until it is closed (an advisory
// lock; where the file system has none, nothing is held and nothing is removed).
void HoldAgainstCleanUp(int fd);

// Removes from the host folder `hostDir`, on the file system `device`, every regular file
// named as IsDovraTempName says that no open file holds (HoldAgainstCleanUp, in this
// process or another). Looks only at the first call for a folder and device in a run of
// the program; later calls return at once. `dirFd`: the folder open already (any kind of
// descriptor, O_PATH too), read instead of `hostDir`, which then only names it. A folder
// that cannot be read, or a leftover that cannot be opened, locked or removed, stays as it
// is. Never throws; keeps errno; may be called from any thread.
void RemoveTempLeftovers(const std::string& hostDir, dev_t device, int dirFd = AT_FDCWD);

// Renames `from` to `to` unless `to` exists (EEXIST then). Where the file system cannot be
// asked to refuse, a hard link does the same; where it has none either, a check comes
// first. Returns 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to);
// The same for names relative to the folders `fromDir` and `toDir` (AT_FDCWD: paths).
int RenameNoReplaceAt(int fromDir, const std::string& from, int toDir, const std::string& to);

// Flushes the entries of the host folder `hostDir` (relative to the folder `dirFd`: "."
// for that folder itself) to the medium. Returns 0 or the errno (0 also where the file
// system cannot flush a folder).
int SyncFolder(const std::string& hostDir, int dirFd = AT_FDCWD);

}  // namespace dovra
