// FileCopy as a command-line tool, for file_copy_bench.sh to time against cp -a:
//   copy_tool_bench SRCDIR DSTDIR          copies every file of SRCDIR into DSTDIR by FileCopy,
//                                          one call a file;
//   copy_tool_bench --held SRCDIR DSTDIR   the same through one TargetFolder held for the run,
//                                          each file handed over with its listed entry and
//                                          looked up once (Look, then CopyInto), as a copy
//                                          command does;
// then prints "copied <n> files in <s> s" for the copying alone.
// The drives are the host's as Dovra discovers them (the root is C:), so folders on a
// mounted disk are checked for their mount before every file, as in the program.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/silent_platform.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/target_folder.h"

namespace {

using namespace dovra;

void CopyEachByFileCopy(const std::string& src, const std::string& dst, const std::vector<DirEntry>& entries) {
  for (const DirEntry& e : entries) FileCopy(src + "\\" + e.name, dst + "\\" + e.name);
}

void CopyIntoHeldFolder(const std::string& src, const std::string& dst, const std::vector<DirEntry>& entries) {
  const SourceFolder from(src);
  TargetFolder into(dst);
  for (const DirEntry& e : entries) {
    if (into.CopyInto(from.File(e), into.Look(e.name), true) != CopyOutcome::kCopied) return;
  }
}

int CopyAll(bool held, const std::string& hostSrc, const std::string& hostDst) {
  const std::string src = bench::DosPathOf(hostSrc);
  const std::string dst = bench::DosPathOf(hostDst);
  const std::vector<DirEntry> entries = ListMatching(src + "\\*.*");
  const auto start = std::chrono::steady_clock::now();
  (held ? CopyIntoHeldFolder : CopyEachByFileCopy)(src, dst, entries);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("copied %zu files in %.6f s\n", entries.size(), took.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool held = argc == 4 && std::strcmp(argv[1], "--held") == 0;
  if (argc != 3 && !held) {
    std::fprintf(stderr, "usage: %s [--held] SRCDIR DSTDIR\n", argv[0]);
    return 2;
  }
  char** dirs = argv + (held ? 2 : 1);
  return dovra::bench::RunOnHostRoot("copy_tool_bench", [&] { return CopyAll(held, dirs[0], dirs[1]); },
                                     dovra::DiscoverHostDrives());
}
