#pragma once
// The directory walker: totals the bytes of a tree and lists its directories depth first,
// each directory before its own subdirectories.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dovra {

class TextFileWriter;

// Told of each directory the walker enters (the main window shows it on its status line).
using WalkProgress = std::function<void(const std::string& dosDir)>;

// Walks `dir` (empty: the current directory, written back) and returns the bytes of all
// files below it. Every directory found is stored at list[++count]; the list grows to
// count + 10 whenever count passes its upper index. Unreadable directories are listed but
// add nothing, as do those whose host path is too long to open. Names a DOS path cannot
// carry (holding a backslash or a control character such as CR or LF) are skipped, files
// and directories alike. Symbolic links below `dir` are never entered; a link to a file
// adds its target's size, as the file list shows it, any other link nothing; a mount point
// below `dir` (another drive, or a bind mount of a folder from elsewhere) is neither listed
// nor entered. A start directory that cannot be read gives 0 and lists nothing. Holds one
// directory open at a time, however deep the tree. Throws what writing a line throws.
int64_t WalkTree(std::string& dir, std::vector<std::string>& list, int& count,
                 const WalkProgress& progress = {});
// The directories WalkTree lists, then list[0] = dir; no file is looked at for its size.
void WalkTreeList(std::string& dir, std::vector<std::string>& list, int& count,
                  const WalkProgress& progress = {});
// Writes every directory below `dir` to `out` as one line, in walk order. Holds memory in
// proportion to the tree's depth, not its size.
void WalkTreeToFile(const std::string& dir, TextFileWriter& out, const WalkProgress& progress = {});

std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace dovra
