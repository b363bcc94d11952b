// The main window while drives come and go: the drive bar follows the drive table, the
// folder on view stays unless its drive went away.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/drive_discovery.h"
#include "core/platform/drive_table_update.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "tests/support/wait_for_events.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/mount_watcher.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using testing::TestDrives;
using testing::WaitFor;

class MountsTest : public ::testing::Test {
 protected:
  // These globals belong to the whole test program. Setting them here keeps values left by an
  // earlier test from reaching this window.
  MountsTest() {
    gCharsPerColumn = 15;
    gMsgNoFiles = 1;
  }

  void Open(const std::string& dir) {
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    form->Form_Load();
  }

  // The letters of the visible drive buttons, left to right, and the pressed one.
  std::string Buttons() const {
    std::string letters;
    // Buttons count from 1; hidden ones hold no drive and are passed over.
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->buttonVisible(i)) letters += probe().Toolbar1->caption(i);
    }
    return letters;
  }
  // Gives the letter of the first visible pressed button, or an empty text when there is none.
  std::string Pressed() const {
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->buttonVisible(i) && probe().Toolbar1->pressed(i)) return probe().Toolbar1->caption(i);
    }
    return "";
  }
  // Gives the button's number for use with the toolbar, or 0, which is no button, when the drive
  // has none.
  int ButtonOf(char letter) const {
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->buttonVisible(i) && probe().Toolbar1->caption(i) == std::string(1, letter)) return i;
    }
    return 0;
  }

  // Makes the host folder and describes a removable drive rooted there. The drive is not in any
  // table yet: the caller puts it into one and passes that to MountsChanged.
  Drive Stick(char letter, const std::string& hostRoot) {
    std::filesystem::create_directories(hostRoot);
    Drive d;
    d.letter = letter;
    d.type = kDriveRemovable;
    d.hostRoot = hostRoot;
    return d;
  }

  TestDrives t;  // C: fixed, A: removable, E: removable (the ZIP drive)
  frmDovraProbe probe() const { return frmDovraProbe(*form); }
  std::unique_ptr<frmDovra> form;
};

TEST_F(MountsTest, AStickPluggedInGetsAButtonAndTheFolderOnViewStays) {
  Open("C:\\WORK");
  ASSERT_EQ(Buttons(), "ACE");
  // A copy, so the edits below reach the window through MountsChanged and not behind its back.
  DriveTable table = t.platform().drives();
  table.put(Stick('F', t.root() + "/stick"));
  form->MountsChanged(table);
  EXPECT_EQ(Buttons(), "ACEF");
  // A removable drive other than A is named a ZIP disk in the tip.
  EXPECT_EQ(probe().Toolbar1->tipText(ButtonOf('F')), "ZIP Disk F");
  EXPECT_EQ(Pressed(), "C");
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_TRUE(t.ui().boxes().empty());

  // Pulled out again: the button goes, nothing else moves.
  table.remove('F');
  form->MountsChanged(table);
  EXPECT_EQ(Buttons(), "ACE");
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_TRUE(t.ui().boxes().empty());
}

// A backup ends with its source as the current directory while the tree stays where it
// was; the next mount change anywhere moved the tree to that source (or, after the way back
// from the floppy, to A:).
TEST_F(MountsTest, AMountChangeKeepsTheFolderOnViewWhereverTheCurrentDirectoryIs) {
  t.dir("C:\\WORK\\LETTERS");
  Open("C:\\WORK");
  // Both cases move the current directory away from the tree: first within drive C, then to
  // another drive.
  struct Case {
    const char* name;
    char drive;
    const char* dir;
  } const cases[] = {{"a source on the tree's drive", 'C', "C:\\WORK\\LETTERS"}, {"another drive current", 'A', "A:\\"}};
  DriveTable table = t.platform().drives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.platform().ChDir(c.dir);
    t.platform().ChDrive(c.drive);
    table.put(Stick('F', t.root() + "/stick"));
    form->MountsChanged(table);
    // Adding and removing are two separate changes, and the tree must stay put through both.
    table.remove('F');
    form->MountsChanged(table);
    EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
    EXPECT_EQ(Pressed(), "C");
  }
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(MountsTest, TheDriveOnViewPulledOutGoesBackToCWithOneMessage) {
  // Drive C is given a directory of its own before the window opens on E. That is where the window
  // has to land when E goes.
  t.dir("C:\\WORK");
  t.platform().ChDir("C:\\WORK");
  Open("E:\\DATA");
  ASSERT_EQ(Pressed(), "E");
  DriveTable table = t.platform().drives();
  table.remove('E');
  // Announced before the change, because the box is answered while MountsChanged is still running.
  t.ui().ExpectMsgBox("Drive E: is no longer there.\rDovra shows drive C: instead.", mb::kExclamation, "", mb::kOk);
  form->MountsChanged(table);
  t.ui().VerifyDone();
  EXPECT_EQ(Buttons(), "AC");
  EXPECT_EQ(Pressed(), "C");
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK") << "C: keeps its own directory";
  EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.*");
}

// The mounts below `folder` in the real mount table, as removable drives after the world
// of `base` (the test's drive table).
DriveTable BaseWithMountsBelow(const DriveTable& base, const std::string& folder) {
  // Read afresh on each call, so the table follows the mounts as they are at that moment.
  std::ifstream in("/proc/self/mountinfo");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DriveTable table = base;
  char letter = 'D';
  for (const MountEntry& m : ParseMountInfo(text)) {
    // Looks for the folder with its slash at the very start of the mount point, so a neighbour
    // whose name merely begins the same is left out. Past Z there are no letters left and further
    // mounts are skipped.
    if (m.mountPoint.rfind(folder + "/", 0) != 0 || letter > 'Z') continue;
    Drive d;
    // Takes the next letter and then moves on while it is in use. With A, C and E in the base
    // table the first mount becomes D and the second F.
    d.letter = letter++;
    while (table.find(d.letter)) d.letter = letter++;
    d.type = kDriveRemovable;
    d.hostRoot = m.mountPoint;
    d.mustBeMounted = true;
    table.put(d);
  }
  return table;
}

TEST_F(MountsTest, RealMountsMadeAndRemovedWhileTheWindowIsOpen) {
  const std::string media = t.root() + "/media";
  Open("C:\\WORK");
  const DriveTable base = t.platform().drives();
  // The function is called again for later readings, so `base` and `media` must outlive `host`.
  HostDrives host(t.settingsHost(), [&] { return BaseWithMountsBelow(base, media); });
  std::vector<std::string> problems;
  // The first reading, from which ReadAgain goes on when a mount changes.
  host.Read(problems);
  MountWatcher watcher;
  if (!watcher.watching()) GTEST_SKIP() << "/proc/self/mountinfo cannot be watched here";
  // The form is the context object, so the connection ends with it. The watcher is declared after
  // `host` and is destroyed first, so no signal can reach a table reader that is gone.
  QObject::connect(&watcher, &MountWatcher::changed, form.get(), [&] { form->MountsChanged(host.ReadAgain()); });

  testing::ScratchMount stick;
  // Mounting needs rights that the machine may not give; the test is then skipped, not failed.
  if (!stick.MountTmpfs(media + "/STICK", "size=64k")) GTEST_SKIP() << stick.reason();
  ASSERT_TRUE(WaitFor([&] { return Buttons() == "ACDE"; })) << "the stick never showed: " << Buttons();

  form->Toolbar1_ButtonClick(ButtonOf('D'));
  ASSERT_EQ(probe().Dir1->path(), "D:\\");
  testing::ScratchMount second;
  // "A-SECOND" sorts before "STICK", so handing out letters by name would take D away from the
  // first stick. It has to become F instead, E being in use.
  if (!second.MountTmpfs(media + "/A-SECOND", "size=64k")) GTEST_SKIP() << second.reason();
  ASSERT_TRUE(WaitFor([&] { return Buttons() == "ACDEF"; })) << "the second stick never showed: " << Buttons();
  EXPECT_EQ(probe().Dir1->path(), "D:\\") << "the first stick kept its letter and stays on view";

  t.ui().ExpectMsgBox("Drive D: is no longer there.\rDovra shows drive C: instead.", mb::kExclamation, "", mb::kOk);
  stick.Unmount();
  // The second stick keeps F although D is free again.
  ASSERT_TRUE(WaitFor([&] { return Buttons() == "ACEF"; })) << "the stick never went: " << Buttons();
  t.ui().VerifyDone();
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_EQ(Pressed(), "C");
}

}  // namespace
}  // namespace dovra
