#pragma once
// Copying and moving files like the platform does, without ever losing the target.

#include <string>

namespace dovra {

// Copies a file. The target gets the source's modification time and permissions. An
// existing target is replaced atomically: the data goes to a temporary file in the target
// folder (".NAME.XXXXXX"), which is renamed over the target at the end; on a removable
// drive it is flushed to the medium first. Between chunks the Ui yields. On any failure
// (disk full, read error, vanished source) the old target stays whole, no temporary file is
// left and DosError is thrown. A file too large for a FAT target (over 4 GiB - 1) fails
// before anything is written.
void FileCopy(const std::string& srcDosPath, const std::string& dstDosPath);

// Moves a file; never replaces: 58 when the target exists. Across file systems the file is
// copied as by FileCopy and the source deleted only after the copy succeeded.
void MoveFile(const std::string& srcDosPath, const std::string& dstDosPath);

}  // namespace dovra
