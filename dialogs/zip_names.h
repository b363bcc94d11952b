#pragma once
// The names stored in a ZIP archive, read from its central directory. Dovra reads nothing
// else of an archive; zip and unzip do the packing.

#include <cstdint>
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

// The archive's names into names[1..count] (index 0 unused), the last entry first. `names`
// gets 10 slots first and 10 more whenever count passes them, so it may hold empty slots
// above count. When the path's last three characters are not "ZIP" in any case, nothing
// but the slots changes. Throws DosError when the archive cannot be read.
void ListZipNames(const std::string& archivePath, std::vector<std::string>& names, int& count);

}  // namespace dovra
