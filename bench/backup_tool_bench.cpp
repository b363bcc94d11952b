// The backup engine as a command-line tool, for backup_bench.sh to time against rsync:
//   backup_tool_bench set SRCDIR DSTDIR    builds the backup set of every file of SRCDIR
//                                          against DSTDIR and prints "kept <n> net <bytes>"
//                                          (the names as given, the set's own work timed)
//   backup_tool_bench tree SRCDIR DSTROOT  backs the tree of SRCDIR up, as the directory
//                                          backup to the ZIP drive does in its no-list
//                                          mode, to drive D: (host folder DSTROOT), so
//                                          SRCDIR goes to DSTROOT/SRCDIR
// The host's / is drive C:. The tree backup runs the real command on a hidden main window
// with the real Ui's waiting (each file's bytes on its worker thread): the selector is
// answered with D:\, every question with OK.

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backup/backup_set.h"
#include "backup/tree_backup.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "dialogs/frm_select_fd.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/qt_ui.h"
#include "bench/silent_platform.h"

namespace {

using namespace dovra;

// Says OK to every question and chooses D:\ in the selector.
class AgreeingUi : public QtUi {
 public:
  int MsgBox(const std::string&, int, const std::string&) override { return mb::kOk; }
  void ShowModal(ModalForm& form) override {
    if (form.FormName() != "frmSelectFD") return;
    auto& selector = dynamic_cast<frmSelectFD&>(form);
    selector.Dir1->setPath("D:\\");
    selector.cmdOk_Click();
  }
};

std::string DosPathOf(const std::string& hostPath) {
  const std::optional<std::string> dos = platform().ToDos(hostPath);
  if (!dos) throw std::runtime_error("no DOS path for " + hostPath);
  return *dos;
}

int BuildSet(const std::string& srcHost, const std::string& dstHost) {
  BackupOptions options;
  options.noSmallerMsg = true;  // nobody to ask
  const std::string source = DirectoryForm(DosPathOf(srcHost));
  const std::string target = DirectoryForm(DosPathOf(dstHost));
  // The entries are the caller's input (the main window has them from its list's reading).
  const std::vector<DirEntry> files = ListMatching(source + "*.*", kAttrHidden | kAttrSystem);
  const std::optional<BackupSet> set = BuildBackupSet(files, source, target, options);
  std::printf("kept %zu net %lld\n", set ? set->entries.size() : 0, static_cast<long long>(set ? set->netTotal : 0));
  return 0;
}

int BackUpTree(const std::string& srcHost) {
  gNoFileList = -1;
  gMsgNoFiles = 0;
  const std::string source = DosPathOf(srcHost);
  platform().ChDir(source);
  frmDovra form;
  form.ShowFolder(source);
  BackupTreeToZip(form);
  return 0;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "set" && argc == 4) return BuildSet(argv[2], argv[3]);
  if (mode == "tree" && argc == 4) return BackUpTree(argv[2]);
  std::fprintf(stderr, "usage: %s set SRCDIR DSTDIR | tree SRCDIR DSTROOT\n", argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tree = argc == 4 && std::strcmp(argv[1], "tree") == 0;
  // Only the tree backup needs the window; the set is timed without Qt's start.
  std::unique_ptr<QApplication> app;
  if (tree) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
  }
  char settings[] = "/tmp/backup_tool_bench-XXXXXX";
  if (!mkdtemp(settings)) {
    std::perror("mkdtemp");
    return 1;
  }
  // The record of the backup is written as in the program, into this run's own folder.
  setenv("XDG_STATE_HOME", settings, 1);
  Drive root;
  root.letter = 'C';
  root.type = kDriveFixed;
  root.hostRoot = "/";
  std::vector<Drive> drives = {root};
  if (tree) {
    Drive backup;
    backup.letter = 'D';
    backup.type = kDriveFixed;
    backup.hostRoot = argv[3];
    drives.push_back(backup);
  }
  AgreeingUi agreeing;
  bench::SilentUi silent;
  Ui& ui = tree ? static_cast<Ui&>(agreeing) : silent;
  bench::NoPrograms starter;
  Platform host(DriveTable(drives), settings, ui, starter, "/");
  ScopedPlatform installed(host);
  int rc = 1;
  try {
    rc = Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "backup_tool_bench: %s\n", e.what());
  }
  std::error_code ignored;
  std::filesystem::remove_all(settings, ignored);
  return rc;
}
