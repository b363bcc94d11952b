#pragma once
// The main window on a drive table of temporary folders (the floppy in A labelled WORK, the
// disk of C:\WORK), with the backup commands installed, for the tests of the backup engine,
// frmBac and the tree backup.

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/backup_commands.h"
#include "backup/backup_engine.h"
#include "backup/frm_bac.h"
#include "core/platform/platform.h"
#include "dialogs/frm_select_fd.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "tests/support/listed_selection.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"

namespace dovra::testing {

inline constexpr int64_t kStamp = 1000000000;  // an even second

// The values the shared settings have when the program starts.
inline void ResetBackupGlobals() {
  ResetSharedSettings();
  gBacStartDir.clear();
}

// The net bytes of the entries of frmBac's set, in its order.
inline std::vector<int64_t> NetBytesOf(const frmBac& bac) {
  std::vector<int64_t> bytes;
  for (const BackupEntry& e : bac.set().entries) bytes.push_back(e.netBytes);
  return bytes;
}

inline std::vector<std::string> EntriesOf(const ListBox* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->listCount(); ++i) entries.push_back(list->list(i));
  return entries;
}

// The lines of the record of backups at `path`, each without its time: the event and its
// fields, separated by tabs.
inline std::vector<std::string> RecordLinesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadHostFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('\t') + 1));
  return lines;
}

// `names` of `folder` as the callers of the engine hand them: as a listing describes them.
inline Selection FileSet(const std::string& folder, const std::vector<std::string>& names) {
  return ListedSelection(folder, names);
}

class BackupFixture : public ::testing::Test {
 protected:
  explicit BackupFixture(const std::vector<TestDriveSpec>& drives = {{'C', kDriveFixed, std::nullopt},
                                                                     {'A', kDriveRemovable, std::string("WORK")},
                                                                     {'E', kDriveRemovable, std::nullopt}})
      : t(drives) {
    ResetBackupGlobals();
  }

  // Starts the window on `dir` (made current first) with the backup commands.
  void Open(const std::string& dir = "C:\\WORK") {
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    InstallBackupCommands(*form);
    form->Form_Load();
  }

  // The next frmBac shown is driven by `drive`.
  void ExpectBac(std::function<void(frmBac&)> drive) {
    t.ui().ExpectModal("frmBac", [drive = std::move(drive)](ModalForm& f) { drive(dynamic_cast<frmBac&>(f)); });
  }
  // The next selector shown chooses `dir` and OK.
  void ExpectSelectorChoosing(const std::string& dir) {
    t.ui().ExpectModal("frmSelectFD", [dir](ModalForm& f) {
      auto& s = dynamic_cast<frmSelectFD&>(f);
      s.Dir1->setPath(dir);
      s.cmdOk_Click();
    });
  }

  frmDovraProbe probe() const { return frmDovraProbe(*form); }

  TestDrives t;
  std::unique_ptr<frmDovra> form;
};

}  // namespace dovra::testing
