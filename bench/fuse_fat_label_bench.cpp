// A FAT floppy image that fusefat serves as drive A, declared "mounted": what finding its
// label costs (the image is found through /proc, then read with libblkid) beside blkid
// started on the image, and a listing of its root (which looks for the label's entry
// once) beside ls -l of the same folder.

#include <stdlib.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/silent_platform.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/volume_label.h"

namespace {

using namespace dovra;

constexpr int kFiles = 100;

// The floppy, with kFiles small files and one empty one in its root, made once.
struct Floppy {
  Floppy() {
    char tmpl[] = "/tmp/dovra-bench-XXXXXX";
    root = mkdtemp(tmpl);
    image = root + "/floppy.img";
    folder = root + "/floppy";
    std::filesystem::create_directory(folder);
    const std::string make = "PATH=/usr/sbin:/sbin:$PATH mkfs.fat -C -n LETTERS '" + image + "' 1440 >/dev/null 2>&1";
    mounted = std::system(make.c_str()) == 0 &&
              std::system(("fusefat -o rw+ '" + image + "' '" + folder + "' >/dev/null 2>&1").c_str()) == 0;
    if (!mounted) return;
    for (int i = 0; i < kFiles; ++i) std::ofstream(folder + "/FILE" + std::to_string(i) + ".TXT") << "some text";
    std::ofstream(folder + "/EMPTY.TXT");
    Drive a;
    a.letter = 'A';
    a.type = kDriveRemovable;
    a.hostRoot = folder;
    a.mustBeMounted = true;
    drive = a;
    installed = std::make_unique<bench::InstalledPlatform>(DriveTable({a}), root + "/.settings", root);
  }
  ~Floppy() {
    installed.reset();
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
  std::string image;
  std::string folder;
  bool mounted = false;
  Drive drive;
  std::unique_ptr<bench::InstalledPlatform> installed;
};

Floppy& TheFloppy() {
  static Floppy floppy;
  return floppy;
}

bool Ready(benchmark::State& state) {
  if (TheFloppy().mounted) return true;
  state.SkipWithError("mkfs.fat or fusefat cannot make and mount the floppy");
  return false;
}

void BM_ReadVolumeLabel(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ReadVolumeLabel(TheFloppy().drive));
}
BENCHMARK(BM_ReadVolumeLabel)->Unit(benchmark::kMillisecond);

// The standard tool, told the image.
void BM_BlkidProgram(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string command = "blkid -o value -s LABEL '" + TheFloppy().image + "' >/dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_BlkidProgram)->Unit(benchmark::kMillisecond);

void BM_ListRoot(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(ListMatching("A:\\*.*"));
  state.SetItemsProcessed(state.iterations() * (kFiles + 2));
}
BENCHMARK(BM_ListRoot)->Unit(benchmark::kMillisecond);

// The standard tool, listing the same folder with a stat per name.
void BM_LsProgram(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string command = "ls -l '" + TheFloppy().folder + "' >/dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetItemsProcessed(state.iterations() * (kFiles + 2));
}
BENCHMARK(BM_LsProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
