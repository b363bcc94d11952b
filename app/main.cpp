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
#include "toolkit/udisks_label_service.h"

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

// Options that Qt's application object takes off the command line itself (its platform,
// style and X11 options): Dovra accepts them, with their values, and leaves them to Qt.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "style", "stylesheet",
    "display", "name", "visual", "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};

// Dovra's options and its one argument, and Qt's own options hidden from the help. Single
// dash words are whole options (-platform, -style), as Qt reads them.
void DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription("Dovra: a file manager with backup to labelled removable disks.");
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(QCommandLineOption({"h", "help"}, "Displays this help."));
  parser.addOption(QCommandLineOption({"v", "version"}, "Displays the version."));
  parser.addPositionalArgument("directory",
                               "Open with this directory current: a host path (/home/ann/letters, "
                               "../work) or a DOS path (C:\\WORK\\LETTERS).",
                               "[directory]");
  for (const char* name : kQtOptionsWithValue) {
    QCommandLineOption option(name, {}, "value");
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlags) {
    QCommandLineOption option(name);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

// What the command line asks for, read before Qt needs a display.
struct CommandLine {
  enum class Action { kStart, kHelp, kVersion, kRefuse };
  Action action = Action::kStart;
  std::optional<std::string> startDir;  // kStart: the directory to open with, if one was given
  std::string text;                     // kHelp: the help; kRefuse: what is wrong
};

// The bytes of the command-line word that reads as `word`: a host name may hold bytes that
// are no text in the locale, which a round trip through QString would replace.
std::string OriginalBytes(int argc, char** argv, const QString& word) {
  for (int i = argc - 1; i > 0; --i) {
    if (QString::fromLocal8Bit(argv[i]) == word) return argv[i];
  }
  return word.toLocal8Bit().toStdString();
}

CommandLine ReadCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  CommandLine read;
  if (!parser.parse(arguments)) {
    read.action = CommandLine::Action::kRefuse;
    read.text = parser.errorText().toStdString();
  } else if (parser.isSet("help")) {
    read.action = CommandLine::Action::kHelp;
    read.text = parser.helpText().replace("<executable_name>", "dovra").toStdString();
  } else if (parser.isSet("version")) {
    read.action = CommandLine::Action::kVersion;
  } else if (parser.positionalArguments().size() > 1) {
    read.action = CommandLine::Action::kRefuse;
    read.text = "Only one directory can be opened, not " + std::to_string(parser.positionalArguments().size()) + ".";
  } else if (!parser.positionalArguments().isEmpty()) {
    read.startDir = OriginalBytes(argc, argv, parser.positionalArguments().front());
  }
  return read;
}

// Answers --help, --version and a command line Dovra cannot read: the exit code (2 for a
// bad command line, with the reason on stderr), or nullopt when Dovra is to start.
std::optional<int> AnswerWithoutWindow(const CommandLine& read) {
  switch (read.action) {
    case CommandLine::Action::kHelp:
      std::fputs(read.text.c_str(), stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::printf("%s %s\n", dovra::kAppTitle, DOVRA_VERSION);
      return 0;
    case CommandLine::Action::kRefuse:
      std::fprintf(stderr, "dovra: %s\nTry 'dovra --help'.\n", read.text.c_str());
      return 2;
    case CommandLine::Action::kStart:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything the command line asks is answered before QApplication, which needs a display.
  const CommandLine commandLine = ReadCommandLine(argc, argv);
  if (const std::optional<int> answered = AnswerWithoutWindow(commandLine)) return *answered;
  const std::optional<std::string>& startDir = commandLine.startDir;
  QApplication app(argc, argv);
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
  // Labels of disks are written by udisks where the system bus has it.
  dovra::UdisksLabelService udisks;
  platform.setDiskLabelService(&udisks);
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
