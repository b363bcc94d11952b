#pragma once
// The names stored in a ZIP archive, read from its central directory. Dovra reads nothing
// else of an archive; zip and unzip do the packing.

#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// The names of the central directory held in `archive` (the whole file's bytes), the last
// entry first. The end record is found also behind an archive comment; the directory is
// walked forwards by its own length fields (name, extra field, comment), so extra fields,
// comments, long names and folders ("SUB/") come out as stored. A damaged or truncated
// archive gives the names read up to the damage, or none; nothing is read outside `archive`.
std::vector<std::string> ZipNamesLastFirst(std::string_view archive);

// The same names read from the file at the DOS path `archivePath`: its tail and its central
// directory are read, nothing else. Throws DosError when the file cannot be opened or read.
std::vector<std::string> ZipNamesLastFirstOfFile(const std::string& archivePath);

// True for a stored name that would land outside the folder it is unpacked into: one that
// starts at a root or holds a ".." part. Backslashes count as separators too, as unzip
// reads them in archives made on DOS.
bool NameLeavesTheFolder(std::string_view name);

}  // namespace dovra
