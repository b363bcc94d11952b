#pragma once
// The main window with the file commands installed, on a drive table of temporary folders:
// C: and D: fixed, A: removable. Helpers select files and answer the directory selector.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/frm_select_fd.h"
#include "fileops/fileops_commands.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"

namespace dovra::testing {

class FileCommandTest : public ::testing::Test {
 protected:
  FileCommandTest()
      : t({{'A', kDriveRemovable, std::string("BACKUP")}, {'C', kDriveFixed, std::nullopt},
           {'D', kDriveFixed, std::nullopt}}) {}

  // Starts the window on `dir` (made current first) with the file commands installed and
  // the list sorted by name, so a selection runs in a known order.
  void Open(const std::string& dir = "C:\\WORK") {
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    InstallFileopsCommands(*form);
    form->Form_Load();
    probe().SortMode = 1;
    form->ReadFileList();
  }

  // Selects exactly these files of the list; fails the test for a name it does not hold.
  void Select(const std::vector<std::string>& names) {
    probe().List1->setAllSelected(false);
    for (const std::string& name : names) {
      const int i = probe().IndexOf(name);
      if (i < 0) ADD_FAILURE() << name << " is not in the list";
      probe().List1->setSelected(i, true);
    }
  }

  bool Listed(const std::string& name) const { return probe().IndexOf(name) >= 0; }

  // The selector, when it comes, is answered with OK on `dir`.
  void ExpectSelectorOk(const std::string& dir, const std::string& caption = "Directory Selecter  for   COPY") {
    t.ui().ExpectModal("frmSelectFD", [dir, caption](ModalForm& f) {
      auto& s = dynamic_cast<frmSelectFD&>(f);
      EXPECT_EQ(s.windowTitle().toStdString(), caption);
      s.Dir1->setPath(dir);
      s.cmdOk_Click();
    });
  }
  void ExpectSelectorCancel() {
    t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) { dynamic_cast<frmSelectFD&>(f).cmdCancel_Click(); });
  }

  frmDovraProbe probe() const { return frmDovraProbe(*form); }

  TestDrives t;
  std::unique_ptr<frmDovra> form;
};

}  // namespace dovra::testing
