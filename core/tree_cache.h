#pragma once
// The directory tree cache files Tree-<letter>.dat: every directory of each fixed disk.

#include <string>

#include "core/walker.h"

namespace dovra {

// Writes Tree-<letter>.dat in the settings folder for every fixed drive that is ready; a
// drive that is not (its folder or disk missing) is skipped and keeps its old file. Each
// file is replaced whole or not at all. Throws DosError when a file cannot be written.
void WriteTreeCache(const WalkProgress& progress = {});
// `result` = the first line of Tree-C.dat .. Tree-F.dat that holds `text`, case ignored;
// when none does, `result` is kept and C becomes the current drive. Reads no further than
// the line found. Throws DosError when a file that is there cannot be read.
void FindInTreeCache(const std::string& text, std::string& result);

}  // namespace dovra
