// Opens the main window on a sample tree (a drive table of temporary folders) and saves a
// picture of it: dovra_screenshot OUT.png. Run it under Xvfb (tools/screenshot.sh).

#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "backup/backup_commands.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "dialogs/dialogs_commands.h"
#include "fileops/fileops_commands.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/settings_file.h"
#include "tests/support/main_window_probe.h"
#include "toolkit/list_box.h"
#include "toolkit/qt_ui.h"

namespace fs = std::filesystem;

namespace {

void MakeFile(const fs::path& path, size_t bytes, time_t mtime) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
  utimes(path.c_str(), tv);
}

// A small but lived-in drive C: with a work folder full of letters and programs.
void MakeSampleTree(const fs::path& c) {
  const time_t day = 1765880000;  // mid-December 2025
  for (const char* d : {"DOCS", "GAMES", "PROGRAMS", "TEMP", "WORK\\BUDGET", "WORK\\LETTERS", "WORK\\PHOTOS"}) {
    std::string rel = d;
    for (char& ch : rel) ch = ch == '\\' ? '/' : ch;
    fs::create_directories(c / rel);
  }
  struct Sample {
    const char* name;
    size_t bytes;
  } samples[] = {
      {"ANNUAL.DOC", 48640},  {"BUDGET.XLS", 23552},  {"CALC.EXE", 181248}, {"INVOICE.TXT", 2345},
      {"LETTER.DOC", 19968},  {"MEETING.TXT", 1000},  {"NOTES.TXT", 5120},  {"PLAN.DOC", 30720},
      {"README.TXT", 812},    {"REPORT.DOC", 64512},  {"SETUP.BAT", 356},   {"TODO.TXT", 640},
      {"backup.zip", 412672}, {"photo-01.jpg", 1843200}, {"photo-02.jpg", 1712128},
      {"summary.pdf", 98304}, {"taxes-2025.xls", 41984}, {"travel.txt", 2210},
  };
  time_t age = 0;
  for (const Sample& s : samples) {
    age += 86400 + 3600;
    MakeFile(c / "WORK" / s.name, s.bytes, day - age);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dovra_screenshot OUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  // Dovra's platform leaves the working directory: a relative path is taken from here.
  const QString out = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  std::string tmpl = (fs::temp_directory_path() / "dovra-shot-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;
  dovra::DriveTable drives;
  auto add = [&](char letter, int type, const char* label) {
    dovra::Drive d;
    d.letter = letter;
    d.type = type;
    d.hostRoot = (root / std::string(1, letter)).string();
    d.mapLabel = label;
    fs::create_directories(d.hostRoot);
    drives.put(d);
  };
  add('A', dovra::kDriveRemovable, "LETTERS");
  add('C', dovra::kDriveFixed, "SYSTEM");
  add('D', dovra::kDriveCdRom, "");
  add('E', dovra::kDriveRemovable, "ZIP100");
  MakeSampleTree(root / "C");

  dovra::QtUi ui;
  dovra::HostProgramStarter starter;
  // The settings folder must lie on a drive; a dot folder stays out of the tree.
  dovra::Platform platform(drives, (root / "C" / ".dovra").string(), ui, starter, (root / "C" / "WORK").string());
  dovra::ScopedPlatform installed(platform);

  // A window somewhat wider than designed, sorted by name, with two files selected.
  dovra::DovraSettings settings;
  settings.width = 11520;
  settings.height = 6600;
  settings.sortMode = 1;
  dovra::SaveSettingsFile(settings);

  int status = 1;
  {
    dovra::frmDovra form;
    // The commands as the program installs them: without them the command bar is greyed.
    dovra::InstallDialogsCommands(form);
    dovra::InstallFileopsCommands(form);
    dovra::InstallBackupCommands(form);
    ui.setParentWindow(&form);
    form.Form_Load();
    form.show();
    const dovra::frmDovraProbe in(form);
    in.List1->setSelected(1, true);
    in.List1->setSelected(3, true);
    form.ShowStatus();
    QTimer::singleShot(1500, [&] {
      status = form.grab().save(out) ? 0 : 1;
      if (status != 0) std::fprintf(stderr, "dovra_screenshot: cannot write %s\n", qPrintable(out));
      app.quit();
    });
    app.exec();
  }
  fs::remove_all(root);
  return status;
}
