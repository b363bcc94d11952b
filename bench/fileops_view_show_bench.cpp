// The View command on one file, as a user waits for it: the main window open on the file's
// folder with the file selected, then View; the time runs from the command to the end of
// the first frame of the viewer's left pane that shows the file.
//   fileops_view_show_bench FILE
// prints "first_screen_s=<s> peak_kib=<k>" and ends. The host's / is drive C:. Uses the
// display of the environment (offscreen when QT_QPA_PLATFORM says so).

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/silent_platform.h"
#include "fileops/fileops_commands.h"
#include "fileops/frm_view_file.h"
#include "fileops/text_pane.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/main_window_probe.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ends the program after the first frame of the pane painted once the file was read.
class FirstScreen : public QObject {
 public:
  FirstScreen(const dovra::frmViewFile& viewer, Clock::time_point command) : viewer_(viewer), command_(command) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || done_ || viewer_.readings() == 0) return QObject::eventFilter(watched, event);
    done_ = true;
    const bool handled = QObject::eventFilter(watched, event);
    // The frame is painted when the event has been handled; the time is taken after it.
    QTimer::singleShot(0, [this] {
      const double seconds = std::chrono::duration<double>(Clock::now() - command_).count();
      struct rusage usage {};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("first_screen_s=%.4f peak_kib=%ld\n", seconds, usage.ru_maxrss);
      QCoreApplication::quit();
    });
    return handled;
  }

 private:
  const dovra::frmViewFile& viewer_;
  Clock::time_point command_;
  bool done_ = false;
};

// Opens the main window on the file's folder, selects the file and runs View; returns
// the exit code.
int ViewOnce(const char* hostFile) {
  const std::optional<std::string> file = dovra::platform().ToDos(hostFile);
  if (!file) {
    std::fprintf(stderr, "%s: not a file Dovra can name\n", hostFile);
    return 2;
  }
  const size_t slash = file->rfind('\\');
  const std::string folder = slash == 2 ? file->substr(0, 3) : file->substr(0, slash);
  const std::string name = file->substr(slash + 1);

  dovra::frmDovra form;
  dovra::InstallFileopsCommands(form);
  form.ShowFolder(folder);
  const dovra::frmDovraProbe in(form);
  const int index = in.IndexOf(name);
  if (index >= 0) in.List1->setSelected(index, true);
  if (index < 0) {
    std::fprintf(stderr, "%s: not in the file list\n", hostFile);
    return 2;
  }
  form.show();
  QTimer::singleShot(0, [&] {
    const Clock::time_point command = Clock::now();
    form.RunCommand(dovra::Command::View);
    auto* firstScreen = new FirstScreen(*dovra::frmViewFile::Loaded(), command);
    firstScreen->setParent(&form);
    dovra::frmViewFile::Loaded()->Text1->viewport()->installEventFilter(firstScreen);
  });
  const int rc = QApplication::exec();
  delete dovra::frmViewFile::Loaded();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  return dovra::bench::RunOnHostRoot("fileops_view_show_bench", [&] { return ViewOnce(argv[1]); });
}
