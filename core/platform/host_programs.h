#pragma once
// Programs the host runs itself (an ELF file, a script), told apart from files that only
// carry an execute bit.

#include <string>
#include <string_view>

namespace dovra {

// Whether a file system keeps Unix permissions. False for the FAT family, exFAT, NTFS (also
// through ntfs-3g's fuseblk or another FUSE driver) and SMB shares: their mounts give every
// file one mode, most often with the execute bit, so that bit says nothing of the file. An
// empty (unknown) type counts as keeping them.
bool KeepsUnixPermissions(const std::string& fsType);

// Whether the first bytes of a file are those of a program the host runs itself: an ELF
// header ("\x7f" "ELF") or a script's "#!".
bool StartsLikeHostProgram(std::string_view head);

// Whether `dosPath` (named as listed) is a host program: a regular file with the owner's
// execute permission, on a drive whose file system keeps Unix permissions and not on FAT
// media, that starts like one (StartsLikeHostProgram). Only a regular file is opened, and
// never waited on. False when any of it cannot be told. Throws nothing.
bool IsHostProgram(const std::string& dosPath);

}  // namespace dovra
