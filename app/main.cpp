// Starts Dovra: the host's drives, the settings folder, the real Ui, then the main window.

#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <climits>
#include <clocale>
#include <string>
#include <vector>

#include "backup/backup_commands.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/drive_map.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "dialogs/dialogs_commands.h"
#include "fileops/fileops_commands.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/qt_ui.h"

namespace {

std::string HostWorkingDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

std::string ReadWholeFile(const std::string& hostPath) {
  std::string text;
  if (FILE* f = std::fopen(hostPath.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The host's drives with the user's drive map applied; the map's unreadable lines are
// handed back to be shown once.
dovra::DriveTable HostDriveTable(const std::string& settingsHost, std::vector<std::string>& problems) {
  dovra::DriveTable table = dovra::DiscoverHostDrives();
  const std::string mapText = ReadWholeFile(settingsHost + "/" + dovra::kDriveMapFileName);
  if (!mapText.empty()) {
    dovra::DriveMap map = dovra::ParseDriveMap(mapText);
    dovra::ApplyDriveMap(table, map);
    problems = map.problems;
  }
  return table;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\r") + l;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Dates follow the user's locale; numbers stay in the C form the settings file is read in.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(dovra::kAppTitle);

  dovra::QtUi ui;
  dovra::HostProgramStarter starter;
  const std::string settingsHost = dovra::DefaultProgramFolderHost();
  std::vector<std::string> mapProblems;
  dovra::Platform platform(HostDriveTable(settingsHost, mapProblems), settingsHost, ui, starter,
                           HostWorkingDirectory());
  dovra::ScopedPlatform installed(platform);

  // Programs started without waiting are collected once a second, so none stays a zombie
  // and list files handed to them are removed once they are done.
  QTimer reaper;
  QObject::connect(&reaper, &QTimer::timeout, [&starter] { starter.Reap(); });
  reaper.start(1000);

  dovra::frmDovra form;
  dovra::InstallDialogsCommands(form);
  dovra::InstallFileopsCommands(form);
  dovra::InstallBackupCommands(form);
  ui.setParentWindow(&form);
  form.Form_Load();
  form.show();
  if (!mapProblems.empty()) ui.MsgBox(Joined(mapProblems), dovra::mb::kExclamation, "Drive map");
  return app.exec();
}
