// Copies every file of one host folder into another with CopyMoveFiles, as the Copy command
// does after the user picked the target, through the window's Ui with nobody to ask:
//   fileops_copy_move_bench SOURCE_FOLDER TARGET_FOLDER
// prints "seconds=<s> files=<n> bytes=<b>". The host's / is drive C:. The time covers the
// copy run only, not reading the source folder into the file list.

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "bench/silent_platform.h"
#include "core/platform/platform.h"
#include "dialogs/frm_select_fd.h"
#include "fileops/copy_move.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/qt_ui.h"

namespace {

// The window's own Ui (its event loop while the bytes move, its yields), with the selector
// answered with OK on the target and nobody to answer a question.
class TargetUi : public dovra::QtUi {
 public:
  void setTarget(std::string targetDos) { target_ = std::move(targetDos); }
  int MsgBox(const std::string& text, int, const std::string&) override {
    std::fprintf(stderr, "asked: %s\n", text.c_str());
    return dovra::mb::kCancel;
  }
  void ShowModal(dovra::ModalForm& form) override {
    auto& selector = dynamic_cast<dovra::frmSelectFD&>(form);
    selector.Dir1->setPath(target_);
    selector.cmdOk_Click();
  }

 private:
  std::string target_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER TARGET_FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  dovra::Drive c;
  c.letter = 'C';
  c.type = dovra::kDriveFixed;
  c.hostRoot = "/";
  char settings[] = "/tmp/dovra-bench-XXXXXX";
  if (!mkdtemp(settings)) return 1;
  dovra::bench::NoPrograms starter;
  TargetUi ui;
  dovra::Platform platform(dovra::DriveTable({c}), settings, ui, starter, "/");
  dovra::ScopedPlatform installed(platform);
  const std::optional<std::string> source = platform.ToDos(argv[1]);
  const std::optional<std::string> target = platform.ToDos(argv[2]);
  if (!source || !target) {
    std::fprintf(stderr, "both folders must be ones Dovra can name\n");
    return 2;
  }
  ui.setTarget(*target);

  dovra::frmDovra form;
  form.ShowFolder(*source);  // the tree's Change handler reads the list
  form.cmdAll_Click();
  const dovra::Selection selection = form.CollectSelected();

  // getppid, called nowhere else, marks the run in a trace of its system calls (strace -f).
  (void)getppid();
  const auto start = std::chrono::steady_clock::now();
  dovra::CopyMoveFiles(form, selection, false);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  (void)getppid();

  std::printf("seconds=%.3f files=%zu bytes=%llu\n", seconds, selection.size(),
              static_cast<unsigned long long>(selection.bytes()));
  rmdir(settings);
  return 0;
}
