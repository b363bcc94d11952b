// frmBac with a set of 1,000, 10,000 and 100,000 files: the set built, shown in the list and
// copied by Ok to a tmpfs, the dialog shown for real (offscreen) and the copy waited for in
// the event loop as in the program, and the run kept in the record of backups. Prints the time per file at each size: it must stay
// flat, however long the list is when a file is dropped from its front.
//   backup_frm_bac_bench [TMPFS_DIR]    the target's tmpfs (default /dev/shm); the sources
//                                       go to a temporary folder of TMPDIR (default /tmp)

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/vfs.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "backup/backup_commands.h"
#include "backup/backup_engine.h"
#include "backup/backup_record.h"
#include "backup/frm_bac.h"
#include "bench/silent_platform.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/selection.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/qt_ui.h"

namespace {

using namespace dovra;
namespace fs = std::filesystem;

constexpr long kTmpfsMagic = 0x01021994;
constexpr int kSizes[] = {1000, 10000, 100000};
constexpr int kWarmUp = 100;

// The real Ui, but every box answered OK and frmBac shown and its Ok pressed at once.
class OkUi : public QtUi {
 public:
  int MsgBox(const std::string&, int, const std::string&) override { return mb::kOk; }
  void ShowModal(ModalForm& form) override {
    auto* bac = dynamic_cast<frmBac*>(&form);
    if (!bac) return;
    bac->show();
    QApplication::processEvents();
    bac->cmdOk_Click();
  }
};

// The files, on the disk before the clock starts: their write-back must not fall into the
// time of the copy.
void MakeFiles(const fs::path& dir, int count) {
  fs::create_directories(dir);
  const std::string bytes(100, 'b');
  for (int i = 0; i < count; ++i) {
    std::ofstream(dir / ("file" + std::to_string(i) + ".dat"), std::ios::binary) << bytes;
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || syncfs(fd) != 0) throw std::runtime_error("cannot flush " + dir.string());
  close(fd);
}

// Seconds to back up `count` files of C:`source` to D:`target` through frmBac.
double TimeBackup(frmDovra& window, const std::string& source, const std::string& target, int count) {
  const Selection files(source, ListMatching(source + "\\*.*"));
  if (static_cast<int>(files.size()) != count) throw std::runtime_error("the source lists a wrong count");
  const auto start = std::chrono::steady_clock::now();
  {
    BackupRecord record;  // as the command keeps it
    BackupFiles(window, files, target, CommandCall(BackupKind::kFiles, &record));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (frmBac::Load(window).outcome().copied != count) throw std::runtime_error("not every file was copied");
  return seconds;
}

int Run(const fs::path& sources, const fs::path& targets) {
  platform().ChDir("C:\\");
  frmDovra window;
  double first = 0;
  std::printf("frmBac: a set shown and copied by Ok to a tmpfs (%s)\n", targets.c_str());
  // The dialog's first showing (fonts, layout) is not the first size's to pay.
  for (const int count : {kWarmUp, kSizes[0], kSizes[1], kSizes[2]}) {
    const fs::path src = sources / std::to_string(count);
    MakeFiles(src, count);
    const fs::path dst = targets / std::to_string(count);
    fs::create_directories(dst);
    const std::string source = *platform().ToDos(src.string());
    const double seconds = TimeBackup(window, source, "D:\\" + std::to_string(count), count);
    const double perFile = seconds / count * 1e6;
    fs::remove_all(src);
    fs::remove_all(dst);
    if (count == kWarmUp) continue;
    if (first == 0) first = perFile;
    std::printf("  %7d files  %8.3f s  %7.2f us per file  (%.2f x the first)\n", count, seconds, perFile,
                perFile / first);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path tmpfs = argc > 1 ? argv[1] : "/dev/shm";
  struct statfs fsInfo {};
  if (statfs(tmpfs.c_str(), &fsInfo) != 0 || static_cast<long>(fsInfo.f_type) != kTmpfsMagic) {
    std::fprintf(stderr, "backup_frm_bac_bench: %s is no tmpfs\n", tmpfs.c_str());
    return 1;
  }
  const char* tmp = getenv("TMPDIR");
  std::string work = std::string(tmp ? tmp : "/tmp") + "/backup_frm_bac_bench-XXXXXX";
  std::string targets = tmpfs.string() + "/backup_frm_bac_bench-XXXXXX";
  if (!mkdtemp(work.data()) || !mkdtemp(targets.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  Drive root;
  root.letter = 'C';
  root.type = kDriveFixed;
  root.hostRoot = "/";
  Drive target;
  target.letter = 'D';
  target.type = kDriveRamDisk;
  target.hostRoot = targets;
  OkUi ui;
  bench::NoPrograms starter;
  const fs::path settings = fs::path(work) / "settings";
  setenv("XDG_STATE_HOME", (fs::path(work) / "state").c_str(), 1);
  fs::create_directories(settings);
  Platform host(DriveTable({root, target}), settings.string(), ui, starter, "/");
  ScopedPlatform installed(host);
  int rc = 1;
  try {
    rc = Run(fs::path(work) / "sources", targets);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "backup_frm_bac_bench: %s\n", e.what());
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  fs::remove_all(targets, ignored);
  return rc;
}
