// Starts Dovra: the host's drives, the settings folder, the real Ui, then the main window.

#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <QTimer>

#include <climits>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_commands.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_table_update.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "core/platform/start_directory.h"
#include "dialogs/dialogs_commands.h"
#include "dialogs/frm_select_fd.h"
#include "fileops/fileops_commands.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/mount_follower.h"
#include "toolkit/mount_watcher.h"
#include "toolkit/qt_ui.h"

namespace {

std::string HostWorkingDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\r") + l;
  return text;
}

// The options and the one argument Dovra takes.
void DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription("Dovra: a file manager with backup to labelled removable disks.");
  parser.addOption(QCommandLineOption({"h", "help"}, "Displays this help."));
  parser.addOption(QCommandLineOption({"v", "version"}, "Displays the version."));
  parser.addPositionalArgument("directory",
                               "Open with this directory current: a host path (/home/ann/letters, "
                               "../work) or a DOS path (C:\\WORK\\LETTERS).",
                               "[directory]");
}

// --help and --version are answered before any window exists, so they work without a
// display. nullopt: neither was asked for.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  parser.parse(arguments);  // other options are read once Qt has taken its own
  if (parser.isSet("help")) {
    std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "dovra")), stdout);
    return 0;
  }
  if (parser.isSet("version")) {
    std::printf("%s %s\n", dovra::kAppTitle, DOVRA_VERSION);
    return 0;
  }
  return std::nullopt;
}

// The directory to open with, or nullopt; false in `ok` (with the reason on stderr) for a
// command line Dovra cannot read.
std::optional<std::string> StartDirectoryArgument(const QStringList& arguments, bool& ok) {
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  ok = parser.parse(arguments) && parser.positionalArguments().size() <= 1;
  if (!ok) {
    const QString problem = parser.errorText().isEmpty() ? "Only one directory can be opened." : parser.errorText();
    std::fprintf(stderr, "dovra: %s\nTry 'dovra --help'.\n", qPrintable(problem));
    return std::nullopt;
  }
  if (parser.positionalArguments().isEmpty()) return std::nullopt;
  return parser.positionalArguments().front().toLocal8Bit().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv)) return *answered;
  QApplication app(argc, argv);
  bool commandLineOk = true;
  const std::optional<std::string> startDir = StartDirectoryArgument(QApplication::arguments(), commandLineOk);
  if (!commandLineOk) return 1;
  // Dates follow the user's locale; numbers stay in the C form the settings file is read in.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(dovra::kAppTitle);
  QApplication::setApplicationVersion(DOVRA_VERSION);

  const std::string startedIn = HostWorkingDirectory();
  dovra::QtUi ui;
  dovra::HostProgramStarter starter;
  const std::string settingsHost = dovra::DefaultProgramFolderHost();
  // The drive map's unreadable lines are shown once, at start.
  std::vector<std::string> mapProblems;
  dovra::HostDrives hostDrives(settingsHost, dovra::DiscoverHostDrives);
  dovra::Platform platform(hostDrives.Read(mapProblems), settingsHost, ui, starter, startedIn);
  dovra::ScopedPlatform installed(platform);
  // The main window opens on the current directory: a directory asked for that cannot be
  // opened is told once the window is up, and Dovra starts where it would have.
  std::optional<std::string> startDirProblem;
  if (startDir) {
    try {
      dovra::ChangeToStartDirectory(platform, *startDir, startedIn);
    } catch (const dovra::DosError& e) {
      startDirProblem = e.what();
    }
  }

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
  // A stick plugged in or a disk taken out while Dovra runs shows on the drive bars.
  dovra::MountWatcher mounts;
  const dovra::MountFollower follower(mounts, [&form, &hostDrives] {
    const char toldGone = form.MountsChanged(hostDrives.ReadAgain());
    dovra::frmSelectFD::MountsChanged(form, toldGone);
  });
  if (!mapProblems.empty()) ui.MsgBox(Joined(mapProblems), dovra::mb::kExclamation, "Drive map");
  if (startDirProblem) ui.MsgBox(*startDirProblem, dovra::mb::kExclamation, dovra::kAppTitle);
  return app.exec();
}
