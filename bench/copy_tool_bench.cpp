// FileCopy as a command-line tool, for file_copy_bench.sh to time against cp -a:
//   copy_tool_bench SRCDIR DSTDIR   copies every file of SRCDIR into DSTDIR (by FileCopy,
//                                   one call a file), then prints "copied <n> files in <s> s"
//                                   for the copying alone.
// The drives are the host's as Dovra discovers them (the root is C:), so folders on a
// mounted disk are checked for their mount before every file, as in the program.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/silent_platform.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"

namespace {

using namespace dovra;

int CopyAll(const std::string& hostSrc, const std::string& hostDst) {
  const std::string src = bench::DosPathOf(hostSrc);
  const std::string dst = bench::DosPathOf(hostDst);
  std::vector<std::string> names;
  for (const DirEntry& e : ListMatching(src + "\\*.*")) names.push_back(e.name);
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) FileCopy(src + "\\" + name, dst + "\\" + name);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("copied %zu files in %.6f s\n", names.size(), took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SRCDIR DSTDIR\n", argv[0]);
    return 2;
  }
  return dovra::bench::RunOnHostRoot("copy_tool_bench", [&] { return CopyAll(argv[1], argv[2]); },
                                     dovra::DiscoverHostDrives());
}
