#pragma once
// Copying and moving files like the platform does, without ever losing the target.

#include <cstdint>
#include <string>

namespace dovra {

// Copies a file. The target gets the source's modification time and permissions. An
// existing target is replaced atomically: the data goes to a temporary file in the target
// folder (".NAME.dovra-XXXXXX"), which is renamed over the target at the end; on a
// removable drive it is flushed to the medium first. Before a byte is written, the
// leftovers of copies killed in the middle go from the target folder (RemoveCopyLeftovers).
// Between chunks of 8 MiB the Ui yields. On any failure (disk full, read error, a write,
// flush or close that fails, a source cut short or deleted while it was read) the old
// target stays whole, no temporary file is left and DosError is thrown. Refused before
// anything is written: a missing source (53) or target folder (76), a folder on either
// side, a FIFO or device on either side ("... is not a file": never opened for reading nor
// replaced, so a copy cannot hang on it), a read-only target, the source itself as target
// (75), a file too large for a FAT target (over 4 GiB - 1: 61), and a target name that a
// disk folding case holds in another spelling (58: that is another file's copy). Both paths
// name their files exactly (the source as listed, the target as a target: NameFrom). The
// target folder is held open while the file is written (TargetFolder): one that leaves its
// path meanwhile (its disk unmounted, even lazily; the folder made anew) fails the copy
// with 71 or 76, and nothing goes to the bare folder or the new one.
//
// Room: as the old target stays whole until the new copy is complete, replacing a file
// needs free space for the whole new copy while the old one still exists; its space comes
// back only after the rename. A caller that checks whether copies fit must count the full
// size of a replaced file (DiskSpace::TakenBy), not the difference to the old one. A copy
// that does not fit fails with 61, and the message names the bytes it needed.
void FileCopy(const std::string& srcDosPath, const std::string& dstDosPath);

// Removes from the folder `dosDir` what copies killed in the middle left there: Dovra's
// own temporary files that no live copy holds (RemoveTempLeftovers), so that the room they
// took is free again. For a room check before a copy or backup into the folder; only the
// first call for a folder in a run of the program looks. Never throws.
void RemoveCopyLeftovers(const std::string& dosDir);

// Moves a file or folder, both paths named exactly; never replaces: 58 when the target
// exists, also where a disk folding case holds it in another spelling (a change of case
// alone only renames). Across file systems a file is copied as by FileCopy and the source
// deleted only after the copy succeeded; when that delete fails, both stay and 75 says
// so. A folder cannot leave its file system (75).
void MoveFile(const std::string& srcDosPath, const std::string& dstDosPath);

}  // namespace dovra
