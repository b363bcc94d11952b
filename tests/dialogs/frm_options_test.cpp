// The Options dialog over a main window on a drive table of temporary folders: the sample's
// columns, the box, the check boxes and the flags, the font, "Read  all", OK, Cancel and the
// close box, and the Preferences command around it.

#include "dialogs/frm_options.h"

#include <algorithm>

#include <QAction>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/platform/drive_table.h"
#include "dialogs/dialogs_commands.h"
#include "dialogs/options_logic.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"
#include "toolkit/check3d.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {
namespace {

using testing::ReadHostFile;
using testing::TestDrives;

// The columns a list `widthTwips` wide gets for n letters "O" of `font`, measured here
// apart from the dialog: whole widths of the text, plus 1.
int ColumnsFor(const FontSpec& font, int n, int widthTwips) {
  // Kerning is off so that n letters take n times the width of one. The width is rounded to whole
  // twips (1440 to the inch, so 15 to a pixel at 96 dpi), and the cast below drops the fraction
  // before 1 is added: a list of 3000 twips with a text of 800 gives 3.75, then 3, then 4 columns.
  QFont f = ScreenFont(font);
  f.setKerning(false);
  const double w = std::nearbyint(QFontMetricsF(f).horizontalAdvance(QString(n, 'O')) * kTwipsPerInch / ScreenDpiX());
  return static_cast<int>(widthTwips / w) + 1;
}

// --- Reading the box ---

TEST(OptionsLogicTest, TheNumberTheBoxStartsWith) {
  // Reads as much of the text as makes a number and gives 0 when there is none, so "1a" is 1 and
  // "ab" is 0. Fractions round to the nearest whole number and halves go to the even one: ".5" is
  // 0, "2.5" is 2, "3.5" is 4, while ".6" is 1.
  struct Case {
    const char* text;
    int n;
  };
  const Case cases[] = {{"15", 15}, {"8", 8}, {"", 0}, {"ab", 0}, {"1a", 1}, {" 7", 7}, {"-3", -3},
                        {"-", 0}, {".", 0}, {".5", 0}, {".6", 1}, {"2.5", 2}, {"3.5", 4}, {"+9", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumber(c.text), c.n);
  }
}

TEST(OptionsLogicTest, WhatOkStoresOfTheBox) {
  // Stricter than LeadingNumber: apart from blanks around it the whole text must be a number, so
  // "1a" gives nothing here although the other function reads 1. Halves aside, ".9" shows the
  // fraction being dropped rather than rounded, and "99999" gives nothing because an int16_t ends
  // at 32767.
  struct Case {
    const char* text;
    std::optional<int16_t> stored;
  };
  const Case cases[] = {{"15", 15}, {"8", 8}, {"0", 0}, {" 9 ", 9}, {"1.", 1}, {".9", 0}, {"-1", -1},
                        {"", std::nullopt}, {" ", std::nullopt}, {"ab", std::nullopt}, {"1a", std::nullopt},
                        {"-", std::nullopt}, {"99999", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CharsPerColumnOf(c.text), c.stored);
  }
}

TEST(OptionsLogicTest, ChecksAndFlagsGoBothWays) {
  // The three bits of the counter run through all eight combinations of the boxes, so a pair of
  // flags that got swapped or inverted in only one direction would show up.
  for (int bits = 0; bits < 8; ++bits) {
    const OptionChecks checks{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    SCOPED_TRACE(bits);
    EXPECT_EQ(ChecksOfFlags(FlagsOfChecks(checks)), checks);
  }
  // Any non-zero flag reads as set, as the settings file may hold 1.
  EXPECT_EQ(ChecksOfFlags(BackupFlags{1, 1, 1}), (OptionChecks{false, true, false}));
}

class OptionsTest : public ::testing::Test {
 protected:
  // The settings are globals that outlive a test, so they are reset before anything reads them.
  // The folders and the current directory must be in place before Form_Load, because the file list
  // the dialog's sample is compared with comes from there: two files, with SUB not counted among
  // them.
  OptionsTest() {
    testing::ResetSharedSettings();
    t.file("C:\\WORK\\ONE.TXT");
    t.file("C:\\WORK\\TWO.DOC");
    t.dir("C:\\WORK\\SUB\\DEEP");
    t.platform().ChDir("C:\\WORK");
    form = std::make_unique<frmDovra>();
    InstallDialogsCommands(*form);
    form->Form_Load();
  }

  // Makes the dialog without showing it; the tests click its buttons directly. The finished signal
  // comes for an accepted and for a rejected dialog alike, so `closed` tells that it ended and
  // result() tells how.
  std::unique_ptr<frmOptions> Open() {
    auto options = std::make_unique<frmOptions>(*form);
    QObject::connect(options.get(), &QDialog::finished, [this] { ++closed; });
    return options;
  }

  // Measures with the sample's present font and the sample's own width, so call it again after a
  // font change instead of keeping an earlier result.
  int SampleColumnsFor(const frmOptions& options, int n) const {
    return ColumnsFor(options.SampleFont(), n, TwipsRect(options.List1).width());
  }

  // Declared before `form` so that it is built first and destroyed last: the window still has its
  // drives and its message boxes while it is being taken down.
  TestDrives t;
  frmDovraProbe probe() const { return frmDovraProbe(*form); }
  std::unique_ptr<frmDovra> form;
  // Counts over the whole test, not per dialog. Tests that open several dialogs set it back to 0
  // before each one.
  int closed = 0;
};

TEST_F(OptionsTest, OpensWithTheListsFontItsFilesAndFifteenInTheBox) {
  const FontSpec listFont{"Courier New", 12, false, true};
  form->SetListFont(listFont);
  auto options = Open();
  EXPECT_EQ(options->windowTitle(), "Options");
  EXPECT_EQ(options->SampleFont(), listFont);
  EXPECT_EQ(options->Text1->text(), "15");
  EXPECT_EQ(options->Text1->maxLength(), 2);
  EXPECT_EQ(options->List1->columns(), SampleColumnsFor(*options, 15));
  ASSERT_EQ(options->List1->listCount(), 2);
  EXPECT_EQ(options->List1->list(0) + options->List1->list(1), probe().File1.list(0) + probe().File1.list(1));
}

TEST_F(OptionsTest, TheBoxLaysTheSampleOutOnlyAboveTen) {
  form->SetListFont(FontSpec{"DejaVu Sans", 6, false, false});  // small enough to tell 15 from 25
  auto options = Open();
  const int for15 = SampleColumnsFor(*options, 15);
  const int for25 = SampleColumnsFor(*options, 25);
  // If both numbers gave the same column count, the checks below would pass even with a box that
  // does nothing.
  ASSERT_NE(for15, for25) << "the sample is too narrow to tell 15 from 25";

  // From here each step starts from the layout the step before left behind. 8 leaves the columns
  // for 15, 25 changes them, then 10 (the limit itself) and an empty box leave those for 25, and
  // 15 changes them again.
  options->Text1->setText("8");
  EXPECT_EQ(options->List1->columns(), for15);
  options->Text1->setText("25");
  EXPECT_EQ(options->List1->columns(), for25);
  options->Text1->setText("10");
  EXPECT_EQ(options->List1->columns(), for25);
  options->Text1->setText("");
  EXPECT_EQ(options->List1->columns(), for25);
  options->Text1->setText("15");
  EXPECT_EQ(options->List1->columns(), for15);
}

TEST_F(OptionsTest, OkStoresTheNumberInTheBoxWhateverItsSize) {
  struct Case {
    const char* text;
    int16_t stored;
  };
  // Numbers the sample ignores, such as 8 and 0, are still stored. No text here is longer than two
  // characters, since the box's maximum length of 2 would cut it. ".9" is stored as 0, with the
  // fraction dropped.
  for (const Case& c : {Case{"8", 8}, Case{"25", 25}, Case{" 9", 9}, Case{"0", 0}, Case{"1.", 1}, Case{".9", 0}}) {
    SCOPED_TRACE(c.text);
    // OK writes to the globals, so without this a round could pass on the number stored by the one
    // before.
    testing::ResetSharedSettings();
    closed = 0;
    auto options = Open();
    options->Text1->setText(c.text);
    options->cmdOk->click();
    EXPECT_EQ(gCharsPerColumn, c.stored);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(options->result(), QDialog::Accepted);
  }
}

TEST_F(OptionsTest, TheCheckBoxesShowAndSetTheBackupFlags) {
  // Two of the boxes are the reverse of their flag: sourceSmall is checked while noSmallerMsg is
  // 0, and noList while noFileList is 0. Only noMessage goes the same way as its flag, msgNoFiles.
  // Flags {0, 0, 0} therefore show as {true, false, true}.
  struct Case {
    const char* name;
    BackupFlags before;
    OptionChecks shown;
    OptionChecks clicked;  // boxes the user clicks
    BackupFlags after;
  };
  // OK stores a set flag as -1 whatever non-zero value it had, which is why the untouched defaults
  // go from 1 to -1. With all three default boxes clicked off, msgNoFiles becomes 0 and the two
  // reversed flags become -1.
  const Case cases[] = {
      {"defaults, untouched", {1, 0, 0}, {true, true, true}, {}, {-1, 0, 0}},
      {"defaults, all unchecked", {1, 0, 0}, {true, true, true}, {true, true, true}, {0, -1, -1}},
      {"all set, untouched", {-1, -1, -1}, {false, true, false}, {}, {-1, -1, -1}},
      {"all clear, all clicked", {0, 0, 0}, {true, false, true}, {true, true, true}, {-1, -1, -1}},
      {"no list only", {0, 0, 0}, {true, false, true}, {false, false, true}, {0, -1, 0}},
      {"smaller question off", {0, 0, 0}, {true, false, true}, {true, false, false}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags must be set before Open, because the boxes are expected to show them as soon as
    // the dialog exists.
    gMsgNoFiles = c.before.msgNoFiles;
    gNoFileList = c.before.noFileList;
    gNoSmallerMsg = c.before.noSmallerMsg;
    auto options = Open();
    EXPECT_EQ(options->chkSourceSmall->isChecked(), c.shown.sourceSmall);
    EXPECT_EQ(options->chkNoMessage->isChecked(), c.shown.noMessage);
    EXPECT_EQ(options->chkNoList->isChecked(), c.shown.noList);
    // A click toggles, so `clicked` names the boxes to flip and not the state they should end in.
    if (c.clicked.sourceSmall) options->chkSourceSmall->click();
    if (c.clicked.noMessage) options->chkNoMessage->click();
    if (c.clicked.noList) options->chkNoList->click();
    options->cmdOk->click();
    EXPECT_EQ((BackupFlags{gMsgNoFiles, gNoFileList, gNoSmallerMsg}), c.after);
  }
}

TEST_F(OptionsTest, CancelAndTheCloseBoxChangeNoSettingAndNoFont) {
  const FontSpec before = form->ListFont();
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    testing::ResetSharedSettings();
    closed = 0;
    auto options = Open();
    // Every kind of setting is changed first: the number, all three boxes and the font. A value
    // that leaked through on either way out would differ from the checks at the end.
    options->Text1->setText("25");
    options->chkSourceSmall->click();
    options->chkNoMessage->click();
    options->chkNoList->click();
    t.ui().ExpectFontDialog(FontSpec{"Courier New", 14, false, true});
    options->cmdFont->click();
    if (closeBox) {
      // A QDialog turns a close into a reject only while it is visible. On a hidden dialog no
      // finished signal would come and `closed` would stay 0.
      options->show();
      options->close();
    } else {
      options->cmdCancel->click();
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(gCharsPerColumn, 15);
    // The 1 matters as much as the zeros: OK would have stored a set flag as -1, so finding the
    // reset value 1 shows that nothing was written back.
    EXPECT_EQ((BackupFlags{gMsgNoFiles, gNoFileList, gNoSmallerMsg}), (BackupFlags{1, 0, 0}));
    EXPECT_EQ(form->ListFont(), before);
  }
}

TEST_F(OptionsTest, OkWithNoNumberInTheBoxIsToldAndChangesNothing) {
  // "1a" belongs here even though LeadingNumber finds a 1 in it, because OK takes only a text that
  // is a number as a whole.
  for (const char* text : {"", "ab", "1a", "-"}) {
    SCOPED_TRACE(text);
    closed = 0;
    auto options = Open();
    options->Text1->setText(text);
    // With these clicks the flags on screen differ from the stored ones. If OK stored the boxes
    // before it checked the number, the flags compared below would no longer be {1, 0, 0}.
    options->chkNoList->click();
    options->chkNoMessage->click();
    t.ui().ExpectMsgBox("Type mismatch: \"" + std::string(text) + "\" is not a number of characters per column",
                        mb::kCritical, "", mb::kOk);
    options->cmdOk->click();
    t.ui().VerifyDone();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(gCharsPerColumn, 15);
    EXPECT_EQ((BackupFlags{gMsgNoFiles, gNoFileList, gNoSmallerMsg}), (BackupFlags{1, 0, 0}));
  }
}

TEST_F(OptionsTest, AChosenFontGoesToTheSampleAndOnOkToTheList) {
  const FontSpec before = form->ListFont();
  const FontSpec wide{"DejaVu Sans Mono", 16, true, false};
  auto options = Open();

  // Each font dialog's answer is set up before the click that opens it. No answer at all and an
  // answer without a face name both leave the sample alone; the size 20 of the second one is not
  // taken over either.
  t.ui().ExpectFontDialog(std::nullopt);  // Cancel
  options->cmdFont->click();
  EXPECT_EQ(options->SampleFont(), before);
  t.ui().ExpectFontDialog(FontSpec{"", 20, false, false});  // no face
  options->cmdFont->click();
  EXPECT_EQ(options->SampleFont(), before);

  t.ui().ExpectFontDialog(wide);
  options->cmdFont->click();
  EXPECT_EQ(options->SampleFont(), wide);
  // The new font has wider or narrower letters, so the columns for the 15 in the box have to be
  // worked out again. The list in the main window keeps its old font until OK.
  EXPECT_EQ(options->List1->columns(), SampleColumnsFor(*options, 15));
  EXPECT_EQ(form->ListFont(), before);
  options->cmdOk->click();
  EXPECT_EQ(form->ListFont(), wide);
}

// Details mode lends the list the System face; the font chosen meanwhile used to be dropped
// for the one saved when details mode began.
TEST_F(OptionsTest, AFontChosenInDetailsModeIsTheListsFontWhenDetailsModeEnds) {
  const FontSpec before{"DejaVu Sans", 11, true, false};
  const FontSpec chosen{"DejaVu Sans Mono", 12, false, true};
  form->SetListFont(before);
  probe().chkdetails->click();
  // ListFont is what the list is drawn with now, while UserListFont is what the user chose. They
  // differ in details mode, and the rest of the test depends on that.
  ASSERT_EQ(form->ListFont().name, "System");
  auto options = Open();
  EXPECT_EQ(options->SampleFont(), before) << "the sample shows the user's font, not the System face";
  t.ui().ExpectFontDialog(chosen);
  options->cmdFont->click();
  options->cmdOk->click();
  // In details mode the list takes the size and the two style flags of the chosen font but keeps
  // the System face: "DejaVu Sans Mono" 12 becomes "System" 12 with the same flags.
  EXPECT_EQ(form->ListFont(), (FontSpec{"System", 12, false, true}));
  EXPECT_EQ(form->UserListFont(), chosen);
  probe().chkdetails->click();
  EXPECT_EQ(form->ListFont(), chosen);
}

TEST_F(OptionsTest, PreferencesInDetailsModeWritesTheChosenFont) {
  const FontSpec chosen{"DejaVu Sans Mono", 12, false, true};
  probe().chkdetails->click();
  // The steps are handed over before the command runs, because RunCommand does not return until
  // the dialog has closed. The font answer is queued inside them, just ahead of the click that
  // needs it.
  t.ui().ExpectModal("frmOptions", [&](ModalForm& m) {
    auto& options = dynamic_cast<frmOptions&>(m);
    t.ui().ExpectFontDialog(chosen);
    options.cmdFont->click();
    options.cmdOk->click();
  });
  form->RunCommand(Command::Preferences);
  t.ui().VerifyDone();
  const std::string ini = ReadHostFile(t.settingsHost() + "/DOVRA95.INI");
  // Face, size and the two style flags stand on four lines in a row. A number has a blank after it
  // and, unless negative, one before it: " 12 " but "-1 ".
  EXPECT_NE(ini.find("\r\nDejaVu Sans Mono\r\n 12 \r\n 0 \r\n-1 \r\n"), std::string::npos) << ini;
  EXPECT_EQ(form->ListFont(), chosen);
}

TEST_F(OptionsTest, ReadAllAnsweredNoWritesNothing) {
  auto options = Open();
  t.ui().ExpectMsgBox("Do you want to read all directories of your harddisk(s) ?\rThis may take some minutes!",
                      mb::kYesNo, "Options", mb::kNo);
  options->cmdReadAllDisks->click();
  EXPECT_FALSE(t.exists("C:\\DOVRA\\Tree-C.dat"));
  // No yield means that the reading loop was never entered, which says more than the absence of
  // the file alone.
  EXPECT_EQ(t.ui().yields(), 0);
}

TEST_F(OptionsTest, ReadAllShowsEachDirectoryKeepsTheWindowsLiveAndPutsTheStatusBack) {
  const std::string statusBefore = probe().lblStatus->caption();
  auto options = Open();
  options->show();
  // What the windows looked like at one yield. It is recorded during the reading and checked after
  // it, since the state is back to normal by the time the click returns.
  struct Seen {
    std::string status;
    bool busy, okEnabled, open;
  };
  std::vector<Seen> seen;
  t.ui().OnYield([&] {
    options->close();  // the close box does nothing while the disks are read
    seen.push_back({probe().lblStatus->caption(), t.ui().busy(), options->cmdOk->isEnabled(), options->isVisible()});
  });
  t.ui().ExpectMsgBox("Do you want to read all directories of your harddisk(s) ?\rThis may take some minutes!",
                      mb::kYesNo, "Options", mb::kYes);
  options->cmdReadAllDisks->click();

  std::vector<std::string> statuses;
  for (const Seen& s : seen) {
    statuses.push_back(s.status);
    EXPECT_TRUE(s.busy);
    EXPECT_FALSE(s.okEnabled);
    EXPECT_TRUE(s.open);
  }
  std::sort(statuses.begin(), statuses.end());  // in the file system's order
  // One status per directory, at every depth. C:\DOVRA is among them because the settings folder
  // lies on the drive being read, and that is also where Tree-C.dat is written.
  EXPECT_EQ(statuses, (std::vector<std::string>{"C:\\DOVRA", "C:\\WORK", "C:\\WORK\\SUB", "C:\\WORK\\SUB\\DEEP"}));
  EXPECT_EQ(ReadHostFile(t.settingsHost() + "/Tree-C.dat").find("C:\\WORK\\SUB\\DEEP\r\n") != std::string::npos, true);
  EXPECT_EQ(probe().lblStatus->caption(), statusBefore);
  EXPECT_FALSE(t.ui().busy());
  EXPECT_TRUE(options->cmdOk->isEnabled());
  EXPECT_TRUE(options->isVisible());
  EXPECT_EQ(closed, 0);
}

TEST_F(OptionsTest, ReadAllThatCannotWriteTellsSoAndPutsTheStatusBack) {
  // A directory bearing the file's name makes opening it for writing fail. The status, the busy
  // state and the buttons must then come back just as they do after a successful run.
  t.dir("C:\\DOVRA\\Tree-C.dat");
  const std::string statusBefore = probe().lblStatus->caption();
  auto options = Open();
  t.ui().ExpectMsgBox("Do you want to read all directories of your harddisk(s) ?\rThis may take some minutes!",
                      mb::kYesNo, "Options", mb::kYes);
  t.ui().ExpectMsgBox("Path/File access error: C:\\DOVRA\\Tree-C.dat", mb::kCritical, "", mb::kOk);
  options->cmdReadAllDisks->click();
  t.ui().VerifyDone();
  EXPECT_EQ(probe().lblStatus->caption(), statusBefore);
  EXPECT_FALSE(t.ui().busy());
  EXPECT_TRUE(options->cmdCancel->isEnabled());
  EXPECT_EQ(closed, 0);
}

// Preferences and the "Tools" button open the dialog; whichever button closes it, the
// settings file is written and the window starts up again from it.
TEST_F(OptionsTest, PreferencesWritesTheSettingsAndStartsUpAgainAfterTheDialog) {
  const std::string ini = t.settingsHost() + "/DOVRA95.INI";
  // Returns line n of the settings file, counted from 1 and without its CR LF. The file must have
  // at least n lines, each ended by CR LF. It is read anew on each call, so the result follows the
  // latest write.
  auto line = [&](int n) {
    std::string text = ReadHostFile(ini);
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
    return text.substr(start, text.find("\r\n", start) - start);
  };
  ASSERT_TRUE(form->menuItem(Command::Preferences)->isEnabled());

  t.ui().ExpectModal("frmOptions", [](ModalForm& m) {
    auto& options = dynamic_cast<frmOptions&>(m);
    options.Text1->setText("25");
    options.chkNoList->click();
    options.chkSourceSmall->click();
    options.cmdOk->click();
  });
  form->RunCommand(Command::Preferences);
  t.ui().VerifyDone();
  EXPECT_EQ(line(5), " 25 ");
  EXPECT_EQ(line(8), "-1 ");
  EXPECT_EQ(line(9), "-1 ");
  EXPECT_EQ(gCharsPerColumn, 25);
  // The expected width uses the face and size of the list's font but fixed style flags, true and
  // false, not the flags the list itself has.
  EXPECT_EQ(probe().List1->columns(), ColumnsFor(FontSpec{form->ListFont().name, form->ListFont().size, true, false}, 25,
                                               TwipsRect(probe().List1).width()));

  // With the file gone, the line read at the end can only come from the second command, which
  // shows that Cancel also ends in a write.
  std::remove(ini.c_str());
  int tools = 0;
  // Buttons are numbered from 1, so 0 can stand for "not found". The button is looked up by its
  // tag, which leaves the test independent of the toolbar's order.
  for (int i = 1; i <= probe().Toolbar2->buttonCount(); ++i) {
    if (!probe().Toolbar2->isSeparator(i) && probe().Toolbar2->tag(i) == "Tools") tools = i;
  }
  ASSERT_NE(tools, 0);
  t.ui().ExpectModal("frmOptions", [](ModalForm& m) { dynamic_cast<frmOptions&>(m).cmdCancel->click(); });
  form->Toolbar2_ButtonClick(tools);
  t.ui().VerifyDone();
  EXPECT_EQ(line(5), " 25 ");
}

}  // namespace
}  // namespace dovra

namespace dovra {
namespace {

// The options kept in dovra.conf, each with its own box.
struct ConfOption {
  const char* name;
  // A pointer to the member and not to a box, because each Open makes a new dialog with new boxes.
  Check3D* frmOptions::*box;
  bool* option;
  const char* key;
  const char* caption;
};
const ConfOption kConfOptions[] = {
    {"trash", &frmOptions::chkTrash, &gDeleteToTrash, "delete-to-trash", "Delete moves files to the trash"},
    {"verify", &frmOptions::chkVerify, &gVerifyBackupCopies, "verify-backup-copies", "Verify each backup copy"},
};

TEST_F(OptionsTest, TheOptionsOfDovraConfAreOffAtFirstAndOnlyOkStoresThem) {
  for (const ConfOption& c : kConfOptions) {
    SCOPED_TRACE(c.name);
    testing::ResetSharedSettings();
    auto options = Open();
    Check3D* box = (*options).*c.box;
    EXPECT_EQ(box->text().toStdString(), c.caption);
    EXPECT_FALSE(box->isChecked());
    box->click();
    options->cmdCancel->click();
    EXPECT_FALSE(*c.option);

    // A fresh dialog, so the click starts from the stored value and not from the box that was
    // clicked before Cancel.
    options = Open();
    ((*options).*c.box)->click();
    options->cmdOk->click();
    // True for exactly the option clicked and false for the other, so two boxes wired to the same
    // setting would be caught. The dialog opened next must show the same picture.
    for (const ConfOption& other : kConfOptions) EXPECT_EQ(*other.option, &other == &c) << other.name;
    options = Open();
    for (const ConfOption& other : kConfOptions) {
      EXPECT_EQ(((*options).*other.box)->isChecked(), &other == &c) << other.name;
    }
  }
}

TEST_F(OptionsTest, TheBoxesOfDovraConfAreRowsBelowTheDesignsControls) {
  auto options = Open();
  const QRect trash = options->chkTrash->geometry();
  const QRect verify = options->chkVerify->geometry();
  EXPECT_GE(trash.top(), options->Frame1->geometry().bottom());
  // The row height is taken from two of the design's own check boxes, so the test holds at any
  // screen resolution.
  const int designRow = options->chkNoMessage->geometry().top() - options->chkSourceSmall->geometry().top();
  EXPECT_EQ(verify.top() - trash.top(), designRow)
      << "the next row, spaced as the design's check boxes";
  EXPECT_EQ(verify.left(), trash.left());
  EXPECT_LE(verify.bottom(), options->height());
}

// The options live in dovra.conf: DOVRA95.INI keeps its 13 lines, byte for byte as without them.
TEST_F(OptionsTest, PreferencesKeepsEachOptionInItsOwnFileAndReadsItBack) {
  const std::string ini = t.settingsHost() + "/DOVRA95.INI";
  const std::string conf = t.settingsHost() + "/dovra.conf";
  for (const ConfOption& c : kConfOptions) {
    SCOPED_TRACE(c.name);
    // Runs the whole command, with OK at the end and, if asked, one click on this option's box.
    // The run without a click gives the DOVRA95.INI to compare with; the second run then differs
    // from it in this option alone.
    const auto preferences = [this, &c](bool click) {
      t.ui().ExpectModal("frmOptions", [&c, click](ModalForm& m) {
        auto& options = dynamic_cast<frmOptions&>(m);
        if (click) (options.*c.box)->click();
        options.cmdOk->click();
      });
      form->RunCommand(Command::Preferences);
      t.ui().VerifyDone();
    };
    preferences(false);
    const std::string iniBefore = ReadHostFile(ini);
    preferences(true);
    EXPECT_EQ(ReadHostFile(ini), iniBefore);
    EXPECT_NE(ReadHostFile(conf).find("\n" + std::string(c.key) + "=true\n"), std::string::npos) << ReadHostFile(conf);

    *c.option = false;
    // The global was just cleared, so a true afterwards must have been read from the file. The
    // same is then done the other way with a file saying false, which also leaves the option off
    // for the next round.
    form->Form_Load();
    EXPECT_TRUE(*c.option) << "the start-up sequence reads dovra.conf";
    testing::WriteHostFile(conf, std::string(c.key) + "=false\n");
    form->Form_Load();
    EXPECT_FALSE(*c.option);
  }
}

}  // namespace
}  // namespace dovra
