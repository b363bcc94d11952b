// Times opening one host folder in the main window's file list:
//   mainwin_file_list_bench FOLDER columns|details
// prints "seconds=<s> entries=<n> peak_kib=<k>". The host's / is drive C:. The time covers
// what a user waits for when the tree opens the folder: the tree, File1 reading the folder
// and ReadFileList building List1.

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/platform/platform.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/list_box.h"
#include "bench/silent_platform.h"
#include "tests/support/main_window_probe.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "columns") != 0 && std::strcmp(argv[2], "details") != 0)) {
    std::fprintf(stderr, "usage: %s FOLDER columns|details\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  dovra::bench::SilentUi ui;
  dovra::bench::NoPrograms starter;
  dovra::Drive c;
  c.letter = 'C';
  c.type = dovra::kDriveFixed;
  c.hostRoot = "/";
  char settings[] = "/tmp/dovra-bench-XXXXXX";
  if (!mkdtemp(settings)) return 1;
  dovra::Platform platform(dovra::DriveTable({c}), settings, ui, starter, "/");
  dovra::ScopedPlatform installed(platform);

  const std::optional<std::string> folder = platform.ToDos(argv[1]);
  if (!folder) {
    std::fprintf(stderr, "%s: not a folder Dovra can name\n", argv[1]);
    return 2;
  }
  dovra::frmDovra form;
  const dovra::frmDovraProbe in(form);
  if (std::strcmp(argv[2], "details") == 0) {
    in.chkdetails->setChecked(true);
    form.chkdetails_Click();
  }
  const auto start = std::chrono::steady_clock::now();
  form.ShowFolder(*folder);  // the tree's Change handler reads File1 and the list
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds=%.3f entries=%d peak_kib=%ld\n", seconds, in.List1->listCount(), usage.ru_maxrss);
  rmdir(settings);
  return 0;
}
