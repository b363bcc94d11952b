/*
 * Builds a file selection and totals its sizes once, so bytes() needs no loop.
 */
#include "core/selection.h"

namespace dovra {

Selection::Selection(std::string folder, std::vector<DirEntry> files, std::optional<bool> onFat)
    : folder_(std::move(folder)), files_(std::move(files)), onFat_(onFat) {
  // Sums files_, since the parameter `files` has already been moved from.
  for (const DirEntry& file : files_) bytes_ += file.size;
}

}  // namespace dovra
