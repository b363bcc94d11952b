// The directory selector on a drive table of temporary folders: first load and later uses,
// the drive buttons, the path panel, the label and new-folder boxes, OK, Cancel and the keys.

#include "dialogs/frm_select_fd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "dialogs/select_fd_logic.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using testing::TestDrives;
using testing::TestDriveSpec;

// Lengths count letters, not bytes. At 26 letters the last 25 begin at the second one, so head and
// tail overlap and the caption (5 + 3 + 25 = 33) is longer than the path. In the umlaut path the
// tail is one Ä, a backslash and 23 digits; a cut by bytes would split a letter.
TEST(SelectedPathCaptionTest, LongPathsKeepTheirHeadAndTail) {
  struct Case {
    const char* name;
    std::string path;
    std::string caption;
  };
  const std::string p25 = "C:\\ABCDEFGHIJ\\KLMNOPQRSTU";      // 25 characters
  const std::string p26 = "C:\\ABCDEFGHIJ\\KLMNOPQRSTUV";     // 26 characters
  const std::string umlauts = "C:\\\xC3\x84\xC3\x84\xC3\x84\\01234567890123456789012";  // 30 letters, 33 bytes
  const Case cases[] = {
      {"root", "C:\\", "C:\\"},
      {"25 characters shows whole", p25, p25},
      {"26 characters: first 5, dots, last 25", p26, "C:\\AB...:\\ABCDEFGHIJ\\KLMNOPQRSTUV"},
      {"letters of two bytes count once", umlauts, "C:\\\xC3\x84\xC3\x84...\xC3\x84\\01234567890123456789012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectedPathCaption(c.path), c.caption);
  }
  EXPECT_EQ(SelectedPathCaption(p26).size(), 33u);
}

class SelectorTest : public ::testing::Test {
 protected:
  // The default drives give each rule something to work on: labelled ones (A, D), a fixed one
  // given no label (C) and a network drive (F) that the selector's bar leaves out. A derived
  // fixture can pass its own list.
  explicit SelectorTest(const std::vector<TestDriveSpec>& drives = {{'A', kDriveRemovable, std::string("BACKUP")},
                                                                    {'C', kDriveFixed, std::nullopt},
                                                                    {'D', kDriveFixed, std::string("DATA")},
                                                                    {'F', kDriveRemote, std::nullopt}})
      : t(drives) {}

  // Makes the folder, makes it current and only then loads the main window. The selector does not
  // exist yet; the first call of Selector() creates it and takes over the directory current at
  // that moment.
  void Open(const std::string& dir = "C:\\WORK") {
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    form->Form_Load();
  }

  // Later calls return the same object, so the helpers below can call it freely without starting a
  // new selector.
  frmSelectFD& Selector() { return frmSelectFD::Load(*form); }

  // Gives the number of the visible button with this letter, counted from 1, or 0 if there is
  // none.
  int ButtonOf(char letter) {
    PictureToolbar& bar = *Selector().Toolbar1;
    for (int i = 1; i <= bar.buttonCount(); ++i) {
      if (bar.buttonVisible(i) && bar.caption(i) == std::string(1, letter)) return i;
    }
    return 0;
  }
  // Hidden buttons are asked too, so a button left pressed after it was hidden would appear in the
  // result.
  std::vector<std::string> PressedCaptions() {
    PictureToolbar& bar = *Selector().Toolbar1;
    std::vector<std::string> pressed;
    for (int i = 1; i <= bar.buttonCount(); ++i) {
      if (bar.pressed(i)) pressed.push_back(bar.caption(i));
    }
    return pressed;
  }
  // Looks only at what the tree lists at this moment, without making it read the disk again. The
  // tests use that to tell a stale list from a refreshed one.
  bool Lists(const std::string& dosPath) {
    DirListBox& tree = *Selector().Dir1;
    for (int i = 0; i < tree.listCount(); ++i) {
      if (tree.entryPath(i) == dosPath) return true;
    }
    return false;
  }
  // sendEvent delivers the key before it returns, so the tests can check the outcome on the next
  // line without running an event loop.
  static void SendKey(QWidget* to, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
  }

  TestDrives t;
  frmDovraProbe probe() const { return frmDovraProbe(*form); }
  std::unique_ptr<frmDovra> form;
};

TEST_F(SelectorTest, FirstLoadTakesTheCurrentDirectoryAndTheDesign) {
  t.dir("C:\\WORK\\SUB");
  Open("A:\\LETTERS");
  frmSelectFD& s = Selector();

  EXPECT_EQ(s.FormName(), "frmSelectFD");
  EXPECT_EQ(s.StartDir, "A:\\LETTERS");
  EXPECT_EQ(s.Dir1->path(), "A:\\LETTERS");
  EXPECT_EQ(s.lblPath->caption(), "A:\\LETTERS");
  EXPECT_EQ(s.lblVolume->caption(), "BACKUP");
  EXPECT_EQ(s.windowTitle(), "Directory Selecter");
  EXPECT_EQ(s.cmdOk->text(), "&OK");
  EXPECT_TRUE(s.cmdOk->isDefault());
  EXPECT_EQ(s.cmdCancel->text(), "Cancel");
  EXPECT_TRUE(s.windowFlags().testFlag(Qt::Tool)) << "a tool window stays out of the taskbar";
  EXPECT_FALSE(s.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(s.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
  // As a child of the main window the selector is owned by it and goes away together with it.
  EXPECT_EQ(s.parent(), form.get());
  EXPECT_EQ(&Selector(), &s) << "loaded once";
  s.setCaption("Directory Selecter  for   COPY");
  EXPECT_EQ(s.windowTitle(), "Directory Selecter  for   COPY");
}

// The selector's bar is its own, built from the drive table: nothing of the main window's
// buttons is copied, and each button holds its drive.
TEST_F(SelectorTest, TheDriveBarIsBuiltFromTheDrivesNotCopiedFromTheMainWindow) {
  Open();
  // The main window's button is spoilt before the selector is first loaded; a bar copied from it
  // would show "X" and the wrong tip.
  probe().Toolbar1->setCaption(1, "X");
  probe().Toolbar1->setTipText(1, "not a drive");
  frmSelectFD& s = Selector();
  EXPECT_EQ(s.Toolbar1->caption(1), "A");
  EXPECT_EQ(s.Toolbar1->tipText(1), "Disk A");
  EXPECT_EQ(s.Toolbar1->DriveOf(1), 'A');
}

TEST_F(SelectorTest, ASecondUseOpensWhereTheFirstWasClosedAndStartDirBecomesCurrentAgain) {
  t.dir("D:\\SAVE\\OLD");
  t.dir("C:\\ELSE");
  Open();
  struct Use {
    const char* name;
    const char* button;
    const char* answerTag;
  };
  const Use uses[] = {{"OK", "OK", "OK"}, {"Cancel", "Cancel", "Cancel"}};
  for (const Use& u : uses) {
    SCOPED_TRACE(u.name);
    // These steps run inside ShowModal below, and the click at their end is what lets it return.
    // Both ways out must leave the selector on D:\SAVE\OLD.
    t.ui().ExpectModal("frmSelectFD", [&](ModalForm& f) {
      auto& s = dynamic_cast<frmSelectFD&>(f);
      s.Toolbar1->button(ButtonOf('D'))->click();
      EXPECT_EQ(s.lblVolume->caption(), "DATA");
      s.Dir1->setPath("D:\\SAVE\\OLD");
      EXPECT_EQ(s.lblPath->caption(), "D:\\SAVE\\OLD");
      (std::string(u.button) == "OK" ? s.cmdOk : s.cmdCancel)->click();
    });
    frmSelectFD& s = Selector();
    platform().ui().ShowModal(s);
    t.ui().VerifyDone();
    EXPECT_EQ(s.Tag, u.answerTag);
    EXPECT_EQ(platform().CurDir('C'), "C:\\WORK") << "StartDir current again on its drive";

    // Whatever is current now, the next use opens on the folder last on view.
    platform().ChDir("C:\\ELSE");
    frmSelectFD& again = Selector();
    EXPECT_EQ(&again, &s);
    // StartDir was taken at the first load and stays C:\WORK even though C:\ELSE is current now.
    // The tree keeps its place as well, so neither follows the current directory on later uses.
    EXPECT_EQ(again.StartDir, "C:\\WORK");
    EXPECT_EQ(again.Dir1->path(), "D:\\SAVE\\OLD");
    EXPECT_EQ(again.lblPath->caption(), "D:\\SAVE\\OLD");
    EXPECT_EQ(again.lblVolume->caption(), "DATA");
    // Both rounds share one selector, so the tree and the current directory go back to where the
    // next round expects them.
    again.Dir1->setPath("C:\\WORK");
    platform().ChDir("C:\\WORK");
  }
}

// The backup puts the selector on A:\ before it shows: the label panel showed the last
// drive's label (ZIP100 for the disk in A:), where the user looks to tell which disk is in.
TEST_F(SelectorTest, ACallerSettingAnotherDriveShowsThatDrivesLabel) {
  Open();
  frmSelectFD& s = Selector();
  const std::string startLabel = s.lblVolume->caption();
  // Drive C was set up without a label, so what its panel shows is read rather than assumed. It
  // has to differ from "BACKUP", or the change of label below would prove nothing.
  ASSERT_NE(startLabel, "BACKUP");
  s.Dir1->setPath("A:\\");
  EXPECT_EQ(s.lblPath->caption(), "A:\\");
  EXPECT_EQ(s.lblVolume->caption(), "BACKUP");
  s.Dir1->setPath("C:\\WORK");
  EXPECT_EQ(s.lblVolume->caption(), startLabel);
}

TEST_F(SelectorTest, TheDriveBarMirrorsTheMainBarWithoutTheNetworkDrive) {
  Open();
  frmSelectFD& s = Selector();
  const PictureToolbar& main = *probe().Toolbar1;
  std::vector<std::string> shown;
  for (int i = 1; i <= s.Toolbar1->buttonCount(); ++i) {
    if (!s.Toolbar1->buttonVisible(i)) continue;
    SCOPED_TRACE(i);
    shown.push_back(s.Toolbar1->caption(i));
    EXPECT_TRUE(main.buttonVisible(i));
    // The same number i is used for both bars: a drive must have the same position in the selector
    // as in the main window, not just the same letter.
    EXPECT_EQ(s.Toolbar1->caption(i), main.caption(i));
    EXPECT_EQ(s.Toolbar1->image(i), main.image(i));
    EXPECT_EQ(s.Toolbar1->tipText(i), main.tipText(i));
    EXPECT_TRUE(s.Toolbar1->group(i));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(s.Toolbar1->tipText(1), "Disk A");
}

class ManyDrivesSelectorTest : public SelectorTest, public ::testing::WithParamInterface<int> {
 protected:
  // GetParam is static in googletest and the parameter is set before the fixture is built, so it
  // can already be used for the base class here.
  ManyDrivesSelectorTest() : SelectorTest(testing::FixedDrives(GetParam())) {}
};

TEST_P(ManyDrivesSelectorTest, EveryDriveOfTheMainBarGetsAButton) {
  const int drives = GetParam();
  Open();
  frmSelectFD& s = Selector();
  s.show();
  ASSERT_GE(s.Toolbar1->buttonCount(), drives);
  for (int i = 1; i <= drives; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(s.Toolbar1->buttonVisible(i));
    // The drives are lettered from C on without gaps: button 1 is C, and the last one is K for 9
    // drives, N for 12 and V for 20.
    EXPECT_EQ(s.Toolbar1->caption(i), std::string(1, static_cast<char>('C' + i - 1)));
  }
  EXPECT_TRUE(s.Toolbar1->compact());
  form->show();
  // The selector's bar is the wider one: where the main bar fits its buttons, so does it.
  if (!probe().Toolbar1->scrolls()) {
    EXPECT_FALSE(s.Toolbar1->scrolls());
  }
  EXPECT_LE(s.Toolbar1->geometry().right(), s.width()) << "the bar stays inside the selector";

  // K is the ninth letter from C, so this drive exists for each of the counts tested; a count
  // below 9 would have no K.
  t.dir("K:\\LAST");
  t.platform().ChDir("K:\\LAST");
  s.Toolbar1->button(drives)->click();
  EXPECT_EQ(s.Dir1->path()[0], static_cast<char>('C' + drives - 1));
  s.hide();
  form->hide();
}

INSTANTIATE_TEST_SUITE_P(Drives, ManyDrivesSelectorTest, ::testing::Values(9, 12, 20));

TEST_F(SelectorTest, CancelOnAnEmptyFloppyKeepsTheDriveOnViewPressed) {
  t.dir("A:\\LETTERS");
  Open();
  struct Case {
    const char* name;
    std::string onView;
  };
  const Case cases[] = {{"tree on C", "C:\\WORK"}, {"tree on A", "A:\\LETTERS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmSelectFD& s = Selector();
    s.Dir1->setPath(c.onView);
    // Called directly because the selector is not shown here: it presses the button that belongs
    // to the path just set.
    s.Form_Paint();
    t.ejectDisk('A');
    t.ui().ExpectMsgBox("Drive A is not ready or corrupt!", mb::kRetryCancel | mb::kExclamation, "", mb::kCancel);
    s.Toolbar1->button(ButtonOf('A'))->click();
    t.ui().VerifyDone();
    EXPECT_EQ(s.Dir1->path(), c.onView);
    // The click pressed A before the drive turned out to be empty. After Cancel the pressed button
    // must again be the drive in the tree, which in the second case is A itself.
    EXPECT_EQ(PressedCaptions(), (std::vector<std::string>{std::string(1, c.onView[0])}));
    // The next round needs a disk in A with this folder on it, since its tree starts there.
    t.swapDisk('A', "BACKUP");
    t.dir("A:\\LETTERS");
  }
}

TEST_F(SelectorTest, NewDirectoryGoesBelowTheFolderOnViewAndIsListed) {
  t.dir("C:\\DATA");
  Open();
  struct Case {
    const char* onView;
    const char* made;
  };
  const Case cases[] = {{"C:\\", "C:\\NEW"}, {"C:\\DATA", "C:\\DATA\\NEW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onView);
    frmSelectFD& s = Selector();
    s.Dir1->setPath(c.onView);
    t.ui().ExpectInputBox("Please enter new directory name ", c.onView, "", "NEW");
    s.cmdCreateDir->click();
    t.ui().VerifyDone();
    EXPECT_TRUE(std::filesystem::is_directory(t.host(c.made)));
    EXPECT_EQ(s.Dir1->path(), c.onView) << "the selection stays";
    EXPECT_TRUE(Lists(c.made));
  }

  SCOPED_TRACE("empty answer, then a name that exists");
  frmSelectFD& s = Selector();
  t.ui().ExpectInputBox("Please enter new directory name ", "C:\\DATA", "", "");
  s.cmdCreateDir->click();
  // The expected text comes from provoking the same error directly, so the test does not depend on
  // the exact wording of the message.
  const std::string exists = testing::DosErrorOf([] { MkDir("C:\\DATA\\NEW"); }).message;
  ASSERT_FALSE(exists.empty());
  t.ui().ExpectInputBox("Please enter new directory name ", "C:\\DATA", "", "NEW");
  t.ui().ExpectMsgBox(exists, mb::kCritical, "", mb::kOk);
  s.cmdCreateDir->click();
  t.ui().VerifyDone();
  EXPECT_EQ(s.Dir1->path(), "C:\\DATA");
}

TEST_F(SelectorTest, ANewLabelShowsAtOnceAndAnEmptyAnswerChangesNothing) {
  t.dir("A:\\LETTERS");
  Open();
  frmSelectFD& s = Selector();
  s.Toolbar1->button(ButtonOf('A'))->click();
  ASSERT_EQ(s.lblVolume->caption(), "BACKUP");

  // The box offers the present label as its default; the empty text at the end is the answer the
  // user gives.
  t.ui().ExpectInputBox("Please enter new disk label!", "Dovra", "BACKUP", "");
  s.lblVolume_Click();
  EXPECT_EQ(s.lblVolume->caption(), "BACKUP");
  EXPECT_TRUE(t.starter().started.empty()) << "no label command for an empty answer";

  t.ui().ExpectInputBox("Please enter new disk label!", "Dovra", "BACKUP", "LETTERS");
  s.lblVolume_Click();
  t.ui().VerifyDone();
  EXPECT_EQ(s.lblVolume->caption(), "LETTERS") << "shown at once, before the label command ends";
  EXPECT_EQ(t.starter().started.size(), 1u);

  // The disk refused it: the user is told why and the panel shows the label it kept.
  t.ui().ExpectMsgBox("The disk in drive A: did not take the label \"LETTERS\":\rfatlabel: Read-only file system",
                      mb::kExclamation, "", mb::kOk);
  // The label program only ends here, with exit code 1. Up to then the panel showed the label
  // asked for; the failure brings the message and then the old label back.
  t.starter().FinishAll(ProgramExit{1, "fatlabel: Read-only file system"});
  t.ui().VerifyDone();
  EXPECT_EQ(s.lblVolume->caption(), "BACKUP");
}

TEST_F(SelectorTest, EscIsCancelEnterIsOkAndTheCloseBoxIsCancel) {
  t.dir("C:\\WORK\\SUB");
  Open();
  frmSelectFD& s = Selector();
  // The keys go to the list inside the tree, not to the selector itself, so this checks that the
  // list does not keep Esc and Enter to itself.
  QWidget* list = s.Dir1->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* tag;
  };
  const Case cases[] = {
      {"Esc in the tree", [&] { SendKey(list, Qt::Key_Escape); }, "Cancel"},
      {"Enter in the tree", [&] { SendKey(list, Qt::Key_Return); }, "OK"},
      {"close box", [&] { s.close(); }, "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The selector is the same in all the cases, so an answer left over from the one before must
    // not count for this one.
    s.Tag.clear();
    s.show();
    c.act();
    EXPECT_EQ(s.Tag, c.tag);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.Dir1->path(), "C:\\WORK") << "Enter answers OK rather than opening a folder";
  }
}

TEST_F(SelectorTest, ShowingTheSelectorListsFoldersMadeMeanwhile) {
  Open();
  frmSelectFD& s = Selector();
  // Made directly on the host, so the tree hears nothing of it. The folder is missing until show()
  // makes the tree read the disk again.
  std::filesystem::create_directories(t.host("C:\\WORK") + "/LATER");
  EXPECT_FALSE(Lists("C:\\WORK\\LATER"));
  s.show();
  EXPECT_TRUE(Lists("C:\\WORK\\LATER"));
  EXPECT_EQ(PressedCaptions(), (std::vector<std::string>{"C"}));
  s.hide();
}

TEST_F(SelectorTest, AStartDirThatVanishedIsReportedOnceAndTheAnswerStands) {
  t.dir("C:\\OTHER");
  Open();
  frmSelectFD& s = Selector();
  s.Dir1->setPath("C:\\OTHER");
  // The current directory is moved off C:\WORK before that folder is deleted. StartDir still names
  // it, so going back there when the selector closes must fail.
  platform().ChDir("C:\\OTHER");
  std::filesystem::remove_all(t.host("C:\\WORK"));
  const std::string gone = testing::DosErrorOf([] { platform().ChDir("C:\\WORK"); }).message;
  ASSERT_FALSE(gone.empty());

  t.ui().ExpectMsgBox(gone, mb::kCritical, "", mb::kOk);
  s.show();
  s.cmdOk->click();
  t.ui().VerifyDone();
  EXPECT_EQ(s.Tag, "OK");
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(s.Dir1->path(), "C:\\OTHER");
}

}  // namespace
}  // namespace dovra
