// Moving files into the desktop's trash as a command-line tool, for trash_bench.sh to time
// against gio trash:
//   trash_tool_bench files HOSTDIR   moves every file of HOSTDIR into the trash of its disk,
//                                    one by one, as Delete does with the trash option on
// The host's root is drive C:, so paths are handed over as C:\... paths.

#include <cstdio>
#include <optional>
#include <string>

#include "bench/silent_platform.h"
#include "core/platform/file_ops.h"
#include "core/platform/trash.h"

namespace {

using namespace dovra;

int TrashFilesOf(const std::string& hostDir) {
  const std::string dir = bench::DosPathOf(hostDir);
  const std::optional<TrashCan> can = TrashCanOf(dir);
  if (!can) {
    std::fprintf(stderr, "%s has no trash\n", hostDir.c_str());
    return 1;
  }
  int refused = 0;
  for (const DirEntry& e : ListMatching(dir + "\\*.*", kAttrHidden | kAttrSystem)) {
    if (!MoveFileToTrash(*can, dir + "\\" + e.name)) ++refused;
  }
  if (refused > 0) std::fprintf(stderr, "%d files stayed\n", refused);
  return refused > 0 ? 1 : 0;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "files" && argc == 3) return TrashFilesOf(argv[2]);
  std::fprintf(stderr, "usage: %s files HOSTDIR\n", argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return dovra::bench::RunOnHostRoot("trash_tool_bench", [&] { return Run(argc, argv); });
}
