#pragma once
// Files handed to the main window by drag and drop or the clipboard, copied or moved by the
// Copy and Move engines.

#include <string>
#include <vector>

#include "core/selection.h"
#include "mainwin/main_window_port.h"

namespace dovra {

// The files of host paths as selections of their folders: each folder listed once (a
// listing of all its files, never a pattern made of the names), each file taken as that
// listing describes it, in the order given.
struct HandedSelections {
  std::vector<Selection> selections;  // one per folder, in the order the folders came
  // What cannot be taken, each as "PATH (why)": on none of Dovra's drives, a name Dovra
  // cannot show, a folder, not there, or why its folder cannot be read.
  std::vector<std::string> refused;
};
HandedSelections SelectionsOfHostPaths(const std::vector<std::string>& hostPaths);

// What the user is told of files left out: "Not copied: Dovra takes only files on its
// drives." ("Not moved" for a move) and the first ten, one a line, then how many more.
std::string HandedFilesRefusedText(const std::vector<std::string>& refused, bool move);

// Copies (or moves) `files` into their target by CopyMoveFilesTo, a folder at a time,
// after telling what is left out; a Cancel or a stop ends it. The folder on view is read
// again when the files went there or left it.
void CopyHandedFiles(MainWindowPort& window, const MainWindowPort::HandedFiles& files);

}  // namespace dovra
