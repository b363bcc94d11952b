// The walker as a command-line tool, for walk_bench.sh to time against du and find:
//   walk_tool_bench total HOSTDIR          prints "total <bytes> dirs <count>"
//   walk_tool_bench lines HOSTDIR OUTFILE  writes every directory below HOSTDIR to OUTFILE
// The host's root is drive C:, so HOSTDIR and OUTFILE are walked and written as C:\... paths.

#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/platform.h"
#include "core/platform/text_file.h"
#include "core/walker.h"
#include "bench/silent_platform.h"

namespace {

using namespace dovra;

int PrintTotal(const std::string& hostDir) {
  std::string dir = bench::DosPathOf(hostDir);
  std::vector<std::string> list(1);
  int count = 0;
  const int64_t total = WalkTree(dir, list, count);
  std::printf("total %lld dirs %d\n", static_cast<long long>(total), count);
  return 0;
}

int WriteLines(const std::string& hostDir, const std::string& hostOut) {
  TextFileWriter out(bench::DosPathOf(hostOut));
  WalkTreeToFile(bench::DosPathOf(hostDir), out);
  out.Commit();
  return 0;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "total" && argc == 3) return PrintTotal(argv[2]);
  if (mode == "lines" && argc == 4) return WriteLines(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s total HOSTDIR | lines HOSTDIR OUTFILE\n", argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return dovra::bench::RunOnHostRoot("walk_tool_bench", [&] { return Run(argc, argv); });
}
