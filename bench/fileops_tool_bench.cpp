// The name listing of archives and the deletion of directory trees as a command-line tool,
// for dirs_zip_bench.sh to time against unzip -Z1 and delete_tree_bench.sh against rm -rf:
//   fileops_tool_bench zipnames ARCHIVE   prints the archive's names, one a line, in the
//                                         order of its central directory (as unzip -Z1)
//   fileops_tool_bench deltree HOSTDIR    deletes HOSTDIR with all below it, as Delete
//                                         directory does: the walk, then DeleteTree
// The host's root is drive C:, so paths are handed over as C:\... paths.


#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/silent_platform.h"
#include "core/platform/platform.h"
#include "core/walker.h"
#include "dialogs/zip_names.h"
#include "fileops/directory_commands.h"

namespace {

using namespace dovra;
using bench::DosPathOf;

int PrintNames(const std::string& hostArchive) {
  std::vector<std::string> names;
  int count = 0;
  ListZipNames(DosPathOf(hostArchive), names, count);
  for (int i = count; i >= 1; --i) {
    std::fwrite(names[static_cast<size_t>(i)].data(), 1, names[static_cast<size_t>(i)].size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

int DeleteWholeTree(const std::string& hostDir) {
  std::string dir = DosPathOf(hostDir);
  std::vector<std::string> list(1);
  int count = 0;
  WalkTreeList(dir, list, count);
  const TreeLeft left = DeleteTree(list, count);
  if (!left.any()) return 0;
  std::fprintf(stderr, "%s\n", TreeLeftText(dir, left).c_str());
  return 1;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "zipnames" && argc == 3) return PrintNames(argv[2]);
  if (mode == "deltree" && argc == 3) return DeleteWholeTree(argv[2]);
  std::fprintf(stderr, "usage: %s zipnames ARCHIVE | deltree HOSTDIR\n", argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return dovra::bench::RunOnHostRoot("fileops_tool_bench", [&] { return Run(argc, argv); });
}
