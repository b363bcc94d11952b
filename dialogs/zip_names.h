#pragma once
// The list of an archive's names the unzip question shows.

#include <string>
#include <vector>

#include "core/platform/zip_directory.h"

namespace dovra {

// The archive's names into names[1..count] (index 0 unused), the last entry first. `names`
// gets 10 slots first and 10 more whenever count passes them, so it may hold empty slots
// above count. When the path's last three characters are not "ZIP" in any case, nothing
// but the slots changes. Throws DosError when the archive cannot be read.
void ListZipNames(const std::string& archivePath, std::vector<std::string>& names, int& count);

}  // namespace dovra
