// The directory selector while drives come and go: its drive bar mirrors the main one
// again, and a tree on a drive that went away moves to the current directory.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/frm_select_fd.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using testing::TestDrives;

std::string VisibleCaptions(const PictureToolbar& bar) {
  std::string letters;
  for (int i = 1; i <= bar.buttonCount(); ++i) {
    if (bar.buttonVisible(i)) letters += bar.caption(i);
  }
  return letters;
}

std::string PressedCaptions(const PictureToolbar& bar) {
  std::string letters;
  for (int i = 1; i <= bar.buttonCount(); ++i) {
    if (bar.buttonVisible(i) && bar.pressed(i)) letters += bar.caption(i);
  }
  return letters;
}

TEST(SelectorMounts, TheLoadedSelectorMirrorsTheRebuiltBarAndLeavesAGoneDrive) {
  TestDrives t;  // C: fixed, A: removable, E: removable
  t.dir("C:\\WORK");
  t.dir("E:\\SAVE");
  t.platform().ChDir("C:\\WORK");
  frmDovra form;
  form.Form_Load();
  frmSelectFD::MountsChanged(form);  // never loaded: nothing to do, nothing loaded
  EXPECT_EQ(form.findChild<frmSelectFD*>("frmSelectFD"), nullptr);

  frmSelectFD& selector = frmSelectFD::Load(form);
  ASSERT_EQ(VisibleCaptions(*selector.Toolbar1), "ACE");
  selector.Dir1->setPath("E:\\SAVE");

  DriveTable table = t.platform().drives();
  table.remove('E');
  form.MountsChanged(table);
  frmSelectFD::MountsChanged(form);
  EXPECT_EQ(VisibleCaptions(*selector.Toolbar1), "AC");
  EXPECT_EQ(selector.Dir1->path(), "C:\\WORK");
  EXPECT_EQ(PressedCaptions(*selector.Toolbar1), "C");

  const std::string stick = t.root() + "/stick";
  std::filesystem::create_directories(stick);
  table.put({'F', kDriveRemovable, stick, "", "", std::nullopt, false});
  form.MountsChanged(table);
  frmSelectFD::MountsChanged(form);
  EXPECT_EQ(VisibleCaptions(*selector.Toolbar1), VisibleCaptions(*form.Toolbar1));
  EXPECT_EQ(VisibleCaptions(*selector.Toolbar1), "ACF");
  EXPECT_EQ(selector.Dir1->path(), "C:\\WORK") << "a drive that stays keeps the tree where it is";
}

}  // namespace
}  // namespace dovra
