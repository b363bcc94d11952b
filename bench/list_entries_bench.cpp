// Folder listings of 100,000 files: the wildcard test alone, and ListMatching (readdir, a
// stat per matching name) compared with a bare readdir + fstatat loop over the same folder.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/wildcard.h"
#include "bench/silent_platform.h"

namespace {

using namespace dovra;

// Every benchmark here reports items per second in units of this count, so changing it also
// changes the size of the folder on disk.
constexpr int kFiles = 100000;

// The extension cycles with the number, so 5 gives FILE5.DOC and each extension gets 25,000 of the
// 100,000 names.
std::string FileName(int i) {
  static const char* kExtensions[] = {".TXT", ".DOC", ".BAK", ".C"};
  return "FILE" + std::to_string(i) + kExtensions[i % 4];
}

// A drive C: over a temporary folder holding kFiles empty files, made once.
struct World {
  World() {
    char tmpl[] = "/tmp/dovra-bench-XXXXXX";
    root = mkdtemp(tmpl);
    for (int i = 0; i < kFiles; ++i) std::ofstream(root + "/" + FileName(i));
    Drive c;
    c.letter = 'C';
    c.type = kDriveFixed;
    c.hostRoot = root;
    c.mapLabel = "";
    platform = std::make_unique<Platform>(DriveTable({c}), root + "/.settings", ui, starter, root);
    installed = std::make_unique<ScopedPlatform>(*platform);
  }
  ~World() {
    // Uninstalls the platform while the object it refers to still exists, and before its drive's
    // folder is deleted.
    installed.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
  bench::SilentUi ui;
  bench::NoPrograms starter;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<ScopedPlatform> installed;
};

// Built on the first call and removed at normal exit, so a run filtered to the wildcard test alone
// creates no files.
World& TheWorld() {
  static World world;
  return world;
}

void BM_MatchesPattern(benchmark::State& state, const char* pattern) {
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) names.push_back(FileName(i));
  for (auto _ : state) {
    int matches = 0;
    // Each match adds 1; the sum goes to DoNotOptimize so that the compiler cannot drop the calls.
    for (const std::string& n : names) matches += MatchesPattern(n, pattern);
    benchmark::DoNotOptimize(matches);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK_CAPTURE(BM_MatchesPattern, all, "*.*");
BENCHMARK_CAPTURE(BM_MatchesPattern, two_patterns, "*.TXT; *.doc");
BENCHMARK_CAPTURE(BM_MatchesPattern, question_marks, "FILE??.*");

void BM_ListMatching(benchmark::State& state, const char* pattern) {
  // Creates the files and installs drive C: before the loop, which keeps that cost out of the
  // timing.
  TheWorld();
  for (auto _ : state) benchmark::DoNotOptimize(ListMatching(std::string("C:\\") + pattern));
  // Counts names in the folder, not entries returned: *.TXT is credited with 100,000 though only
  // 25,000 files have that extension.
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK_CAPTURE(BM_ListMatching, all, "*.*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListMatching, quarter, "*.TXT")->Unit(benchmark::kMillisecond);

// The floor: what any listing that stats every name costs.
void BM_ReaddirFstatat(benchmark::State& state) {
  const std::string root = TheWorld().root;
  for (auto _ : state) {
    DIR* d = opendir(root.c_str());
    size_t count = 0;
    while (dirent* e = readdir(d)) {
      struct stat st {};
      // The name is resolved against the open directory, so no full path is built. The entries .
      // and .. are counted too.
      count += fstatat(dirfd(d), e->d_name, &st, 0) == 0;
    }
    closedir(d);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ReaddirFstatat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
