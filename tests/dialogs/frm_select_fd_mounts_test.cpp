// The directory selector while drives come and go: its drive bar mirrors the main one
// again, and a tree on a drive that went away moves to the start drive, also while the
// selector is open over a running command.

#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/drive_discovery.h"
#include "core/platform/drive_table_update.h"
#include "dialogs/frm_select_fd.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/mount_follower.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "tests/support/wait_for_events.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/mount_watcher.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using testing::TestDrives;
using testing::WaitFor;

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

int ButtonOf(const PictureToolbar& bar, char letter) {
  for (int i = 1; i <= bar.buttonCount(); ++i) {
    if (bar.buttonVisible(i) && bar.caption(i) == std::string(1, letter)) return i;
  }
  return 0;
}

// C:\WORK current and E:\SAVE there; the main window loaded on C:\WORK.
class SelectorMounts : public ::testing::Test {
 protected:
  SelectorMounts() {
    t.dir("C:\\WORK");
    t.dir("E:\\SAVE");
    t.platform().ChDir("C:\\WORK");
    form.Form_Load();
  }
  TestDrives t;  // C: fixed, A: removable, E: removable
  frmDovra form;
};

TEST_F(SelectorMounts, TheLoadedSelectorMirrorsTheRebuiltBarAndLeavesAGoneDrive) {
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
  EXPECT_EQ(VisibleCaptions(*selector.Toolbar1), VisibleCaptions(*frmDovraProbe(form).Toolbar1));
  EXPECT_EQ(VisibleCaptions(*selector.Toolbar1), "ACF");
  EXPECT_EQ(selector.Dir1->path(), "C:\\WORK") << "a drive that stays keeps the tree where it is";
}

// The main window and the open selector both on the drive that went: one message, not one
// from each.
TEST_F(SelectorMounts, ADriveGoneFromBothWindowsIsToldOnce) {
  frmSelectFD& selector = frmSelectFD::Load(form);
  selector.Dir1->setPath("E:\\SAVE");
  form.Toolbar1_ButtonClick(ButtonOf(*frmDovraProbe(form).Toolbar1, 'E'));
  ASSERT_EQ(form.ShownFolder(), "E:\\");
  selector.show();

  DriveTable table = t.platform().drives();
  table.remove('E');
  t.ui().ExpectMsgBox("Drive E: is no longer there.\rDovra shows drive C: instead.", mb::kExclamation, "", mb::kOk);
  frmSelectFD::MountsChanged(form, form.MountsChanged(table));
  t.ui().VerifyDone();
  EXPECT_EQ(form.ShownFolder(), "C:\\WORK");
  EXPECT_EQ(selector.Dir1->path(), "C:\\WORK");
  selector.hide();
}

// The drives below `folder` as discovery finds them (a FAT image on a loop device is a
// fixed disk), lettered from D: on after the drives of `base`.
DriveTable WithDiscoveredBelow(const DriveTable& base, const std::string& folder) {
  DriveTable table = base;
  char letter = 'D';
  const DriveTable found = DiscoverHostDrives();
  for (Drive d : found.drives()) {
    if (!d.hostRoot.starts_with(folder + "/")) continue;
    while (letter <= 'Z' && table.find(letter)) ++letter;
    if (letter > 'Z') break;
    d.letter = letter;
    table.put(std::move(d));
  }
  return table;
}

// A command waits in the open selector (its own event loop) while a real disk goes and
// another comes: the selector's bar follows at once, not only after the command.
TEST(SelectorRealMounts, TheOpenSelectorFollowsRealMountsWhileTheCommandWaits) {
  TestDrives t;  // C: fixed, A: removable, E: removable
  t.dir("C:\\WORK");
  t.platform().ChDir("C:\\WORK");
  const std::string media = t.root() + "/media";
  testing::ScratchMount stick;
  if (!stick.MountAnyFat(t.root() + "/stick.img", media + "/STICK", 1024)) GTEST_SKIP() << stick.reason();
  const DriveTable base = t.platform().drives();
  HostDrives host(t.settingsHost(), [&] { return WithDiscoveredBelow(base, media); });
  std::vector<std::string> problems;
  t.platform().drives() = host.Read(problems);
  frmDovra form;
  form.Form_Load();
  ASSERT_EQ(VisibleCaptions(*frmDovraProbe(form).Toolbar1), "ACDE");
  MountWatcher watcher;
  if (!watcher.watching()) GTEST_SKIP() << "/proc/self/mountinfo cannot be watched here";
  const MountFollower follower(watcher,
                               [&] { frmSelectFD::MountsChanged(form, form.MountsChanged(host.ReadAgain())); });

  frmSelectFD& selector = frmSelectFD::Load(form);
  testing::ScratchMount second;
  QTimer::singleShot(0, &selector, [&] {
    selector.Toolbar1_ButtonClick(ButtonOf(*selector.Toolbar1, 'D'));
    EXPECT_EQ(selector.Dir1->path(), "D:\\");
    t.ui().ExpectMsgBox("Drive D: is no longer there.\rDovra shows drive C: instead.", mb::kExclamation, "", mb::kOk);
    stick.Unmount();
    EXPECT_TRUE(WaitFor([&] { return VisibleCaptions(*selector.Toolbar1) == "ACE"; }))
        << "the stick's button stayed: " << VisibleCaptions(*selector.Toolbar1);
    t.ui().VerifyDone();
    EXPECT_EQ(selector.Dir1->path(), "C:\\WORK") << "the start drive's directory";
    EXPECT_EQ(PressedCaptions(*selector.Toolbar1), "C");
    if (second.MountAnyFat(t.root() + "/second.img", media + "/SECOND", 1024)) {
      EXPECT_TRUE(WaitFor([&] { return VisibleCaptions(*selector.Toolbar1) == "ACDE"; }))
          << "the new disk got no button: " << VisibleCaptions(*selector.Toolbar1);
    } else {
      ADD_FAILURE() << second.reason();
    }
    selector.cmdOk_Click();
  });
  RunCommand(t.ui(), [&] { selector.RunModal(); });
  EXPECT_EQ(selector.Tag, "OK");
  EXPECT_EQ(form.ShownFolder(), "C:\\WORK") << "the main window stayed where it was";
}

}  // namespace
}  // namespace dovra
