// Dovra's start-up as app/main.cpp runs it (the host's drives, the settings folder, the
// real Ui, the command installers, Form_Load, show), ending once the file list has painted
// its first frame. Prints "first_frame_ns=<CLOCK_REALTIME at that moment> entries=<n>".

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QListView>
#include <QTimer>
#include <climits>
#include <clocale>
#include <cstdio>
#include <string>

#include "backup/backup_commands.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "dialogs/dialogs_commands.h"
#include "fileops/fileops_commands.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/main_window_probe.h"
#include "toolkit/list_box.h"
#include "toolkit/qt_ui.h"

namespace {

// Nanoseconds since the epoch. The seconds are widened to 64 bits before multiplying: 2 s and 5 ns
// give 2000000005.
long long RealtimeNs() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class FirstFrame : public QObject {
 public:
  explicit FirstFrame(const dovra::ListBox& list) : list_(list) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      // Set before the timer is queued, so later paints cannot report again.
      seen_ = true;
      // A filter runs before its target handles the event, so the report waits for the event loop,
      // by when this paint has been handled.
      QTimer::singleShot(0, [this] {
        std::printf("first_frame_ns=%lld entries=%d\n", RealtimeNs(), list_.listCount());
        QCoreApplication::quit();
      });
    }
    // The base returns false, which lets the paint go on to the viewport.
    return QObject::eventFilter(watched, event);
  }

 private:
  const dovra::ListBox& list_;
  bool seen_ = false;
};

std::string HostWorkingDirectory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  // Must follow the LC_ALL call, which would overwrite it; keeps the point as decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  dovra::QtUi ui;
  dovra::HostProgramStarter starter;
  dovra::Platform platform(dovra::DiscoverHostDrives(), dovra::DefaultProgramFolderHost(), ui, starter,
                           HostWorkingDirectory());
  dovra::ScopedPlatform installed(platform);
  dovra::frmDovra form;
  dovra::InstallDialogsCommands(form);
  dovra::InstallFileopsCommands(form);
  dovra::InstallBackupCommands(form);
  ui.setParentWindow(&form);
  form.Form_Load();
  const dovra::frmDovraProbe in(form);
  FirstFrame firstFrame(*in.List1);
  // Item views paint on their viewport, not on the view itself. Installed before show() so the
  // first paint cannot slip by.
  in.List1->view()->viewport()->installEventFilter(&firstFrame);
  form.show();
  // Runs until the filter's timer calls quit().
  return app.exec();
}
