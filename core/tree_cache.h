#pragma once
// The directory tree cache files Tree-<letter>.dat: every directory of each fixed disk.

#include <string>

#include "core/walker.h"

namespace dovra {

// Writes Tree-<letter>.dat in the settings folder for every fixed drive.
void WriteTreeCache(const WalkProgress& progress = {});
// `result` = the first line of Tree-C.dat .. Tree-F.dat that holds `text`, case ignored;
// when none does, `result` is kept and C becomes the current drive.
void FindInTreeCache(const std::string& text, std::string& result);

}  // namespace dovra
