// Reading backup copies back as a command-line tool, for verify_bench.sh to time against
// cmp -s on the same pairs:
//   verify_tool_bench verify SRCDIR DSTDIR   VerifyCopy of every file of SRCDIR against its
//                                            namesake in DSTDIR (flush, drop the cached
//                                            pages of both, read both back); exit 1 when
//                                            a pair is not the same
//   verify_tool_bench evict SRCDIR DSTDIR    only flushes both files of every pair and drops
//                                            their cached pages, as verify does first, so
//                                            that cmp reads from the disk too
// The host's root is drive C:, so host folders are handed over as C:\... paths.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/silent_platform.h"
#include "core/platform/copy_verify.h"

namespace {

using namespace dovra;

std::vector<std::string> NamesIn(const std::string& hostDir) {
  std::vector<std::string> names;
  DIR* dir = opendir(hostDir.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = readdir(dir)) {
    if (e->d_type == DT_REG) names.push_back(e->d_name);
  }
  closedir(dir);
  return names;
}

int VerifyPairs(const std::string& src, const std::string& dst) {
  const std::string srcDos = bench::DosPathOf(src);
  const std::string dstDos = bench::DosPathOf(dst);
  int bad = 0;
  for (const std::string& name : NamesIn(src)) {
    const CopyCheck check = VerifyCopy(srcDos + "\\" + name, dstDos + "\\" + name);
    if (check.result != CopyCheck::Result::kSame) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), CopyCheckReason(check).c_str());
      ++bad;
    }
  }
  return bad > 0 ? 1 : 0;
}

void Evict(const std::string& host) {
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

int EvictPairs(const std::string& src, const std::string& dst) {
  for (const std::string& name : NamesIn(src)) {
    Evict(dst + "/" + name);
    Evict(src + "/" + name);
  }
  return 0;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "verify" && argc == 4) return VerifyPairs(argv[2], argv[3]);
  if (mode == "evict" && argc == 4) return EvictPairs(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s verify|evict SRCDIR DSTDIR\n", argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return dovra::bench::RunOnHostRoot("verify_tool_bench", [&] { return Run(argc, argv); });
}
