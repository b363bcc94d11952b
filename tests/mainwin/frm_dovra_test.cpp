// The main window on a drive table of temporary folders: start-up, settings, the file list,
// the drive bar, the selection, the status line and the routing of commands.

#include "mainwin/frm_dovra.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <filesystem>
#include <fstream>
#include <set>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/dos_time.h"
#include "core/platform/file_ops.h"
#include "core/platform/programs.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra_info.h"
#include "mainwin/globals.h"
#include "mainwin/status_line.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"
#include "toolkit/check3d.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {
namespace {

using testing::DosErrorOf;
using testing::TestDrives;
using testing::TestDriveSpec;

// Ends every line with CR LF, the last one too, which is how the settings file is compared byte
// for byte.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Gives each test its own temporary drives and cleared settings. Tests put files in place first
// and then call Open, which builds and loads the window; form and probe() are usable after that.
class FormTest : public ::testing::Test {
 protected:
  // By default the drives are listed with C first, while the drive bar shows A, C, E. Tests that
  // use button numbers go by the bar's order.
  explicit FormTest(const std::vector<TestDriveSpec>& drives = {{'C', kDriveFixed, std::nullopt},
                                                                {'A', kDriveRemovable, std::string("BACKUP")},
                                                                {'E', kDriveRemovable, std::nullopt}})
      : t(drives) {
    testing::ResetSharedSettings();
  }

  // Starts the window on `dir` (made current first).
  void Open(const std::string& dir = "C:\\WORK") {
    // The window shows the current directory at start-up, so it is set before Form_Load. A second
    // call replaces the form: the new one is built before the old one is destroyed.
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    form->Form_Load();
  }

  // The lines as the list shows them. In details mode these hold size, date and attributes too, so
  // use FileNames() when the bare names are wanted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < probe().List1->listCount(); ++i) entries.push_back(probe().List1->list(i));
    return entries;
  }

  int IndexOf(const std::string& name) const { return probe().IndexOf(name); }
  // A fresh probe on each call. It refers to the form, so Open must have run.
  frmDovraProbe probe() const { return frmDovraProbe(*form); }

  // 400 files F1000.TXT to F1399.TXT of `bytes`, the window shown on them (in details mode
  // when asked), F1200.TXT selected and the list scrolled to F1300.TXT. Returns the first
  // entry in view.
  int ShowScrolledFolder(const std::string& bytes, bool details) {
    // Starting the numbers at 1000 keeps them four digits long, so sorting by name and by number
    // give the same order.
    for (int i = 0; i < 400; ++i) t.file("C:\\WORK\\F" + std::to_string(1000 + i) + ".TXT", bytes);
    Open();
    // Switched before the window is shown and before anything is selected, so the list is read
    // again while there is nothing to lose.
    if (details) probe().chkdetails->click();
    form->show();
    // The selected entry lies a hundred rows above the scroll place. Selection and scroll position
    // are therefore two separate things that a re-reading can get wrong.
    probe().List1->setSelected(IndexOf("F1200.TXT"), true);
    probe().List1->setTopIndex(IndexOf("F1300.TXT"));
    // The pending layout has to run before the first entry in view can be asked for.
    QCoreApplication::processEvents();
    return probe().List1->topIndex();
  }

  std::string SettingsHostPath() const { return t.settingsHost() + "/DOVRA95.INI"; }
  std::string SettingsText() const { return testing::ReadHostFile(SettingsHostPath()); }
  // Call this before Open: the window reads its settings in Form_Load.
  void WriteSettingsText(const std::string& text) { testing::WriteHostFile(SettingsHostPath(), text); }

  // Delivers the key directly to the widget and returns once it was handled. Qt's codes for keys
  // without a character start at 0x1000000, so letters and punctuation carry their text and keys
  // such as Return, Escape and F5 carry none.
  void SendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key < 0x1000000 ? QString(QChar(key)) : QString());
    QCoreApplication::sendEvent(to, &press);
  }

  // Must be declared before the form, so that the drives outlive the window using them.
  TestDrives t;
  std::unique_ptr<frmDovra> form;
};

// --- Start-up and settings ---

TEST_F(FormTest, FirstRunStartsAtTheDesignPlaceAndWritesThirteenLinesOnClose) {
  t.file("C:\\WORK\\A.TXT", "abc");
  Open();

  // The rectangle is left, top, width, height, while the file below has top, left, height, width.
  EXPECT_EQ(form->OuterPlaceTwips(), QRect(1560, 1896, 9504, 6096));
  EXPECT_EQ(gCharsPerColumn, 15);
  EXPECT_EQ(probe().SortMode, 0);
  EXPECT_EQ(gMsgNoFiles, 1);
  EXPECT_EQ(form->windowTitle(), "Dovra Win");
  EXPECT_EQ(probe().txtPattern->text(), "*.*");
  EXPECT_TRUE(probe().txtPattern->isHidden());
  EXPECT_EQ(probe().lblSortStatus->text(), "");
  EXPECT_EQ(form->ListFont(), (FontSpec{"MS Sans Serif", 9.6, true, false}));
  EXPECT_EQ(form->DirFont(), (FontSpec{"MS Sans Serif", 7.8, false, false}));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.*");

  // Starting up alone writes nothing; the file appears when the window closes.
  ASSERT_FALSE(t.exists("C:\\DOVRA\\DOVRA95.INI"));
  form->close();
  // After the four place lines come 15 characters per column, sort mode 0, gMsgNoFiles 1, two more
  // flags, and the font. Its size 9.6 is written as 9, its bold as -1 and its italic as 0. A
  // positive number has a blank where the minus sign would stand, and a blank follows each number.
  EXPECT_EQ(SettingsText(), Crlf({" 1896 ", " 1560 ", " 6096 ", " 9504 ", " 15 ", " 0 ", " 1 ", " 0 ", " 0 ",
                                  "MS Sans Serif", " 9 ", "-1 ", " 0 "}));
}

TEST_F(FormTest, SettingsFileIsAppliedAndWrittenBackUnchanged) {
  // Every value differs from what a first run has, so one that was not read, or not written back,
  // cannot go unnoticed.
  const std::string written = Crlf({" 1000 ", " 2000 ", " 7000 ", " 10000 ", " 12 ", " 2 ", "-1 ", "-1 ", "-1 ",
                                    "Courier New", " 11 ", " 0 ", "-1 "});
  WriteSettingsText(written);
  Open();

  EXPECT_EQ(form->OuterPlaceTwips(), QRect(2000, 1000, 10000, 7000));
  EXPECT_EQ(gCharsPerColumn, 12);
  EXPECT_EQ(probe().SortMode, 2);
  EXPECT_EQ(probe().lblSortStatus->text(), "(Extension)");
  EXPECT_EQ(gMsgNoFiles, -1);
  EXPECT_EQ(gNoFileList, -1);
  EXPECT_EQ(gNoSmallerMsg, -1);
  EXPECT_EQ(form->ListFont(), (FontSpec{"Courier New", 11, false, true}));
  // The file holds one font, and the tree takes it along with the list.
  EXPECT_EQ(form->DirFont(), (FontSpec{"Courier New", 11, false, true}));

  form->close();
  EXPECT_EQ(SettingsText(), written);
}

TEST_F(FormTest, FractionalFontSizeComesBackAsItsWholePart) {
  Open();
  // 9.6 is written as 9, so the window built next reads 9. The loss happens in the file, not in
  // the window that is closing.
  form->SetListFont(FontSpec{"MS Sans Serif", 9.6, true, false});
  form->close();
  form = std::make_unique<frmDovra>();
  form->Form_Load();
  EXPECT_EQ(form->ListFont(), (FontSpec{"MS Sans Serif", 9, true, false}));
}

TEST_F(FormTest, DamagedSettingsFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // The fields from here on are what the window must hold after reading the damaged lines.
    int16_t sortMode;
    int16_t msgNoFiles;
    int16_t charsPerColumn;
    FontSpec listFont;
    FontSpec dirFont;
  };
  // These two fonts are what list and tree keep when reading ends before the font lines.
  const FontSpec designList{"MS Sans Serif", 9.6, true, false};
  const FontSpec designDir{"MS Sans Serif", 7.8, false, false};
  const std::vector<std::string> head{" 1000 ", " 2000 ", " 7000 ", " 10000 "};
  auto lines = [&](std::vector<std::string> rest) {
    std::vector<std::string> all = head;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // A short file still gives its sort mode and font, while characters per column and gMsgNoFiles
  // end at 15 and 1. Without the bold line, list and tree each keep their own bold, so they
  // differ. 70000 is beyond the 32767 of 16 bits: nothing from that line on is taken, and the
  // design fonts stay.
  const Case cases[] = {
      {"12 lines: italic missing, lines 5 and 7 were read",
       lines({" 12 ", " 1 ", " 0 ", " 0 ", " 0 ", "Arial", " 10 ", "-1 "}),
       1, 1, 15, {"Arial", 10, true, false}, {"Arial", 10, true, false}},
      {"11 lines: the tree keeps its own bold",
       lines({" 12 ", " 1 ", " 0 ", " 0 ", " 0 ", "Arial", " 10 "}),
       1, 1, 15, {"Arial", 10, true, false}, {"Arial", 10, false, false}},
      {"70000 in line 5 does not fit",
       lines({" 70000 ", " 1 ", " 0 ", " 0 ", " 0 ", "Arial", " 10 ", " 0 ", " 0 "}),
       0, 1, 15, designList, designDir},
      {"letters read as 0, which the columns take as 20",
       lines({"many", " 1 ", " 0 ", " 0 ", " 0 ", "Arial", " 10 ", " 0 ", " 0 "}),
       1, 0, 20, {"Arial", 10, false, false}, {"Arial", 10, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a case would begin with what the one before left in the shared settings.
    testing::ResetSharedSettings();
    WriteSettingsText(Crlf(c.lines));
    Open();
    EXPECT_EQ(form->OuterPlaceTwips(), QRect(2000, 1000, 10000, 7000));
    EXPECT_EQ(probe().SortMode, c.sortMode);
    EXPECT_EQ(form->ListFont(), c.listFont);
    EXPECT_EQ(form->DirFont(), c.dirFont);
    EXPECT_EQ(gMsgNoFiles, c.msgNoFiles);
    EXPECT_EQ(gCharsPerColumn, c.charsPerColumn);
  }
}

TEST_F(FormTest, AStoredPlaceIsFittedToTheScreenBeforeItIsApplied) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The part of the screen that windows may use, turned into twips so that it can be compared with
  // the window's place.
  const QRect area(PixelsToTwipsX(screen.left()), PixelsToTwipsY(screen.top()), PixelsToTwipsX(screen.width()),
                   PixelsToTwipsY(screen.height()));
  // The strings stand in the order of the file: top, left, height, width.
  struct Case {
    const char* name;
    const char* top;
    const char* left;
    const char* height;
    const char* width;
  } cases[] = {
      {"32,767 pixels", " 1896 ", " 1560 ", " 491505 ", " 491505 "},
      {"near 2^31", " 2147483000 ", " 2147483000 ", " 2147483647 ", " 2147483647 "},
      {"far left and above", "-2147483648 ", "-2147483648 ", " 6096 ", " 9504 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ResetSharedSettings();
    WriteSettingsText(Crlf({c.top, c.left, c.height, c.width, " 15 ", " 0 ", " 1 ", " 0 ", " 0 ", "MS Sans Serif",
                            " 9 ", "-1 ", " 0 "}));
    Open();
    const QRect place = form->OuterPlaceTwips();
    // The whole outer frame must lie inside, not just a corner of it.
    EXPECT_TRUE(area.contains(place)) << place.left() << "," << place.top() << " " << place.width() << "x"
                                      << place.height();
    // The same limit once more in pixels, where the window's real size is held.
    EXPECT_LE(form->width(), screen.width());
    EXPECT_LE(form->height(), screen.height());
    // Closing writes the fitted place, so the impossible figures do not come back at the next
    // start.
    form->close();
    const std::string written = SettingsText();
    EXPECT_EQ(written.find("491505"), std::string::npos) << written;
    // The seven digits are shared by all the values near 2^31, both the positive and the negative
    // ones.
    EXPECT_EQ(written.find("2147483"), std::string::npos) << written;
  }
}

TEST_F(FormTest, PreferencesWritesTheSettingsAndStartsOverWithoutALostSetting) {
  t.file("C:\\WORK\\b.TXT");
  t.file("C:\\WORK\\A.doc");
  Open();
  // One click takes the sort mode from 0 to 1, a setting the file keeps.
  probe().cmdSort->click();
  // Typed but never applied, and the file has no line for a pattern, so the fresh start shows
  // "*.*" again.
  probe().txtPattern->setText("*.doc");
  form->ApplyPreferences();

  EXPECT_EQ(probe().SortMode, 1);
  EXPECT_EQ(probe().txtPattern->text(), "*.*");
  // The six lines make 43 characters, and the first 40 end right after the digit of the sort mode.
  EXPECT_EQ(SettingsText().substr(0, 40), Crlf({" 1896 ", " 1560 ", " 6096 ", " 9504 ", " 15 ", " 1 "}).substr(0, 40));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.doc", "b.TXT"}));
}

TEST_F(FormTest, PreferencesOnARemovedFloppyTellsOnceAndStillRebuildsTheWindow) {
  t.file("A:\\OLD.TXT");
  Open("A:\\");
  ASSERT_EQ(Entries(), std::vector<std::string>{"OLD.TXT"});
  t.ejectDisk('A');
  // 20 is a whole number and so comes back from the settings file unchanged.
  form->SetListFont(FontSpec{"MS Sans Serif", 20, true, false});  // as the Options dialog might
  // Marker texts: if a failing step kept a later one from running, they would still be there
  // afterwards.
  probe().lblStatus->setCaption("stale");
  probe().lblPath->setCaption("stale");
  const int columnsBefore = probe().List1->columns();

  // The same failure is provoked here first, to learn the message the box must carry.
  std::string notReady;
  try {
    GetVolumeLabel("A:\\");
  } catch (const DosError& e) {
    notReady = e.what();
  }
  ASSERT_FALSE(notReady.empty());
  t.ui().ExpectMsgBox(notReady, mb::kCritical, "", mb::kOk);
  form->ApplyPreferences();
  t.ui().VerifyDone();
  // More than one step of the rebuilding needs the drive, but the same message is shown a single
  // time.
  EXPECT_EQ(t.ui().boxes().size(), 1u) << "one box for one drive that is not ready";

  EXPECT_EQ(form->ListFont().size, 20) << "the settings were written and read back";
  EXPECT_NE(probe().List1->columns(), columnsBefore) << "the columns follow the font read back";
  EXPECT_EQ(probe().lblPath->caption(), "  A:\\*.*");
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 0 file(s):  0 bytes")) << probe().lblStatus->caption();
  EXPECT_EQ(probe().List1->listCount(), 0);
  // Button 2 is C because the bar starts with A.
  EXPECT_EQ(probe().Toolbar1->caption(2), "C") << "the drive bar was built";
}

TEST_F(FormTest, ATinyWindowDoesNotFail) {
  Open();
  // Far smaller than the fixed parts of the window, so the room left for tree and list works out
  // below zero and has to be held at 0.
  form->resize(5, 5);
  form->ArrangeWindow();
  EXPECT_EQ(TwipsRect(probe().Dir1).height(), 0);
  EXPECT_EQ(TwipsRect(probe().List1).width(), 0);
  // A list without a column could show nothing, so one is the least even at no width.
  EXPECT_GE(probe().List1->columns(), 1);
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(FormTest, ProgressPanelIsHiddenUntilABackupShowsIt) {
  Open();
  // isVisible is false for any child of a window that is not shown, so the checks below would
  // prove nothing without this.
  form->show();
  struct Case {
    const char* name;
    int widthTwips, heightTwips;
  } cases[] = {{"design size", 9504, 6096}, {"short", 9504, 2500}, {"narrow", 4000, 6096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each resize arranges the window again, which must not bring the panel up.
    form->resize(TwipsToPixelsX(c.widthTwips), TwipsToPixelsY(c.heightTwips));
    EXPECT_FALSE(probe().frameProCent->isVisible());
  }
  // What a backup does to the panel: show it and lift it above the controls it covers.
  probe().frameProCent->show();
  probe().frameProCent->raise();
  EXPECT_TRUE(probe().frameProCent->isVisible());
  EXPECT_TRUE(probe().cmdStpBackingAllDir->isVisible()) << "its Stop button comes with it";
}

TEST_F(FormTest, ArrangeWindowFollowsTheWindowSize) {
  Open();
  form->show();
  const QRect before = TwipsRect(probe().List1);
  // No call to ArrangeWindow follows: the resize itself must have moved the controls by the time
  // it returns.
  form->resize(form->width() + 150, form->height() + 90);
  const QRect after = TwipsRect(probe().List1);
  // The extra pixels go to the list. The 30 twips allow for rounding when pixels are turned into
  // twips and back.
  EXPECT_NEAR(after.width() - before.width(), PixelsToTwipsX(150), 30);
  EXPECT_NEAR(after.height() - before.height(), PixelsToTwipsY(90), 30);
  EXPECT_EQ(TwipsRect(probe().List1).height(), TwipsRect(probe().Dir1).height());
}

TEST_F(FormTest, StatusLineFitsInsideTheWindowAtTheDesignSize) {
  t.file("C:\\WORK\\A.TXT", std::string(1000, 'x'));
  Open();
  form->show();
  ASSERT_EQ(form->OuterPlaceTwips().width(), 9504);
  // The longest free-space figures a 64-bit count gives, as on a very large disk.
  probe().lblStatus->setCaption(StatusLineText(99999, 999999999999, 99999, 999999999999, 999999999999999,
                                             999999999999999));
  // The panel's geometry is in the coordinates of the central widget, so it is compared with that
  // rectangle and not with the window's frame.
  const QRect client = form->centralWidget()->rect();
  const QRect status = probe().lblStatus->geometry();
  EXPECT_TRUE(client.contains(status)) << "status line at " << status.left() << ".." << status.right()
                                       << ", window's client area to " << client.right();
  EXPECT_EQ(status.right(), probe().List1->geometry().right()) << "the status line ends where the list ends";
  // Asked for after the caption was set, because the panel makes its font smaller to fit the text.
  const QFont shown = probe().lblStatus->captionFont();
  // Either the text fits, or the font has already shrunk to its lower limit and may go no further.
  EXPECT_TRUE(probe().lblStatus->captionFitWidth() <= status.width() ||
              shown.pointSizeF() == Panel3D::kShrinkFloorPoints)
      << probe().lblStatus->captionFitWidth() << " > " << status.width();
  // Every file of a home folder selected, on a 2 TB disk: the whole line is readable.
  probe().lblStatus->setCaption(StatusLineText(4000, 52428800000, 4000, 52428800000, 78518710272, 2000398934016));
  // For these figures, unlike the extreme ones above, reaching the limit is not accepted: the line
  // has to fit with a font still larger than that.
  EXPECT_LE(probe().lblStatus->captionFitWidth(), status.width()) << "the figures are never cut";
  EXPECT_GT(probe().lblStatus->captionFont().pointSizeF(), Panel3D::kShrinkFloorPoints);
  // The tip carries the caption in full, whatever the panel has room for.
  EXPECT_EQ(probe().lblStatus->toolTip().toStdString(), probe().lblStatus->caption());
}

// --- File list ---

TEST_F(FormTest, SortButtonCyclesTheOrders) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> byName;
    std::vector<std::string> byExtension;
  };
  const Case cases[] = {
      {"upper case first", {"b.TXT", "A.doc", "a.BAT"}, {"A.doc", "a.BAT", "b.TXT"}, {"a.BAT", "b.TXT", "A.doc"}},
      {"no dot and two dots",
       {"my.file.txt", "README", "x.aaa"},
       {"README", "my.file.txt", "x.aaa"},
       {"README", "x.aaa", "my.file.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "upper case first" begins with u and gets folder ONE, the other case TWO, so the files of
    // one do not appear in the other.
    const std::string dir = std::string("C:\\") + (c.name[0] == 'u' ? "ONE" : "TWO");
    for (const std::string& f : c.files) t.file(dir + "\\" + f);
    Open(dir);
    ASSERT_EQ(probe().SortMode, 0);
    probe().cmdSort->click();
    EXPECT_EQ(probe().lblSortStatus->text(), "(Name)");
    EXPECT_EQ(Entries(), c.byName);
    // Outside details mode the shown entries are the bare names, so both lists must agree after
    // sorting.
    EXPECT_EQ(probe().FileNames(), c.byName);
    probe().cmdSort->click();
    EXPECT_EQ(probe().lblSortStatus->text(), "(Extension)");
    // By extension, "BAT" and "TXT" go before "doc" because upper case has the lower character
    // codes; a name without a dot goes before all others.
    EXPECT_EQ(Entries(), c.byExtension);
    probe().cmdSort->click();
    EXPECT_EQ(probe().SortMode, 0);
    EXPECT_EQ(probe().lblSortStatus->text(), "");
  }
}

TEST_F(FormTest, SortModeFiveSortsByNameAndBecomesZero) {
  // Line six is the sort mode. A 5 fits 16 bits, so it is taken as it stands even though no such
  // mode exists.
  WriteSettingsText(Crlf({" 1896 ", " 1560 ", " 6096 ", " 9504 ", " 15 ", " 5 ", " 1 ", " 0 ", " 0 ",
                          "MS Sans Serif", " 9 ", "-1 ", " 0 "}));
  t.file("C:\\WORK\\b.TXT");
  t.file("C:\\WORK\\A.doc");
  Open();
  EXPECT_EQ(probe().lblSortStatus->text(), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A.doc", "b.TXT"}));
  // The cycle goes by remainder: (5 + 1) % 3 = 0.
  probe().cmdSort->click();
  EXPECT_EQ(probe().SortMode, 0);
}

TEST_F(FormTest, SizesAndTotalStandBesideTheEntries) {
  t.file("C:\\WORK\\ONE.TXT", std::string(1000, 'x'));
  t.file("C:\\WORK\\TWO.TXT", std::string(2345, 'y'));
  t.file("C:\\WORK\\EMPTY.TXT", "");
  Open();
  ASSERT_EQ(probe().FileSizes().size(), 3u);
  // FileSizes runs parallel to the rows of the list, so index i must mean the same file in both.
  for (int i = 0; i < 3; ++i) {
    const std::string name = probe().List1->list(i);
    EXPECT_EQ(probe().FileSizes()[i], static_cast<int64_t>(FileLen("C:\\WORK\\" + name))) << name;
  }
  // 1000 + 2345 + 0; the empty file has a row but adds nothing.
  EXPECT_EQ(probe().ListTotal, 3345);
}

TEST_F(FormTest, AFileGoneSinceTheListingIsLeftOutInBothModes) {
  t.file("C:\\WORK\\KEEP.TXT", "12345");
  t.file("C:\\WORK\\GONE.TXT", "abc");
  Open();
  ASSERT_EQ(probe().List1->listCount(), 2);
  // Removed behind the window's back: the names are already listed, but the size can no longer be
  // read.
  std::remove(t.host("C:\\WORK\\GONE.TXT").c_str());
  ASSERT_EQ(probe().File1.listCount(), 2) << "File1 re-read the folder: nothing left to leave out";
  for (bool details : {false, true}) {
    SCOPED_TRACE(details ? "details" : "columns");
    probe().chkdetails->setChecked(details);
    form->ReadFileList();  // File1 still holds the old listing
    ASSERT_EQ(probe().List1->listCount(), 1);
    // Names, sizes and total have to leave out the same file. A gap in just one of them would
    // shift every later row against its size.
    EXPECT_EQ(probe().FileNames(), std::vector<std::string>{"KEEP.TXT"});
    EXPECT_EQ(probe().FileSizes(), std::vector<int64_t>{5});
    EXPECT_EQ(probe().ListTotal, 5);
  }
}

TEST_F(FormTest, DetailsModeShowsOneColumnOfDetailsLinesAndKeepsWholeNames) {
  const std::string longName = "a_rather_long_name_25.txt";
  ASSERT_EQ(longName.size(), 25u);
  t.file("C:\\WORK\\" + longName, std::string(1234, 'x'));
  t.file("C:\\WORK\\ZERO.TXT", "");
  t.file("C:\\WORK\\RO.TXT", "read only");
  // Taking away the write permission is what makes the file read-only, shown as R at the end of
  // its line.
  ASSERT_EQ(chmod(t.host("C:\\WORK\\RO.TXT").c_str(), 0444), 0);
  Open();
  // A size and style other than the design's, so that what the System font takes over can be seen.
  form->SetListFont(FontSpec{"MS Sans Serif", 10, true, true});
  form->SetListColumns();
  EXPECT_GT(probe().List1->columns(), 1);

  probe().chkdetails->click();
  EXPECT_EQ(probe().List1->columns(), 1);
  // Details mode changes the family and keeps size, bold and italic.
  EXPECT_EQ(form->ListFont(), (FontSpec{"System", 10, true, true}));
  const std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  // The window's own measure, because the blanks in a details line depend on the font it is padded
  // for.
  const TextWidth width = form->WindowTextWidth();
  for (const std::string& name : {longName, std::string("ZERO.TXT"), std::string("RO.TXT")}) {
    SCOPED_TRACE(name);
    const int i = IndexOf(name);
    ASSERT_GE(i, 0);
    const std::string& line = entries[static_cast<size_t>(i)];
    EXPECT_TRUE(line.starts_with(name));
    EXPECT_EQ(line, DetailsLine(*FindFile("C:\\WORK\\" + name, NameFrom::kListing), width));
    // The first eight characters of the date and time are the date.
    EXPECT_NE(line.find(FileDateTime("C:\\WORK\\" + name).substr(0, 8)), std::string::npos);
  }
  EXPECT_NE(entries[static_cast<size_t>(IndexOf(longName))].find("1 234"), std::string::npos);
  EXPECT_NE(entries[static_cast<size_t>(IndexOf("ZERO.TXT"))].find(" 0 "), std::string::npos);
  EXPECT_TRUE(entries[static_cast<size_t>(IndexOf("RO.TXT"))].ends_with("A  R"));
  // 1234 bytes, none for ZERO.TXT, and the nine of "read only".
  EXPECT_EQ(probe().ListTotal, 1234 + 9);

  probe().List1->setSelected(IndexOf(longName), true);
  const Selection selection = form->CollectSelected();
  ASSERT_EQ(selection.size(), 1u);
  EXPECT_EQ(selection.folder(), "C:\\WORK");
  // The selection gives the file's real name, although the row shows a whole line of text that
  // starts with it.
  EXPECT_EQ(selection.files()[0].name, longName);
  EXPECT_EQ(selection.files()[0], *FindFile("C:\\WORK\\" + longName, NameFrom::kListing))
      << "the file as the listing described it";
  EXPECT_EQ(selection.bytes(), 1234u);

  probe().chkdetails->click();
  // The user's own font comes back when details are switched off, so it has to be kept while
  // System is in use.
  EXPECT_EQ(form->ListFont(), (FontSpec{"MS Sans Serif", 10, true, true}));
  EXPECT_GT(probe().List1->columns(), 1);
  EXPECT_EQ(probe().List1->list(IndexOf(longName)), longName);
}

TEST_F(FormTest, TextWidthsAreThoseOfTheWindowsFont) {
  Open();
  form->SetListFont(FontSpec{"DejaVu Sans", 10, false, false});
  form->SetListColumns();
  // The measure uses the bold face of the list's family and size, although the list font set above
  // is not bold.
  QFont font = ScreenFont(FontSpec{"DejaVu Sans", 10, true, false});
  // With kerning, pairs such as "AV" in WAVE.TXT move closer together and the widths would no
  // longer agree.
  font.setKerning(false);
  const QFontMetricsF metrics(font);
  const TextWidth width = form->WindowTextWidth();
  // The last text begins with an A umlaut, two bytes in UTF-8. Measuring byte by byte would give
  // it the width of two characters.
  for (const std::string text : {"A", " ", "OOOOOOOOOOOOOOO", "WAVE.TXT      1 234 567  12-05-24", "\xc3\x84rger.txt"}) {
    SCOPED_TRACE(text);
    // horizontalAdvance answers in pixels; dividing by the dots per inch and multiplying by the
    // twips per inch gives twips.
    const double expected = metrics.horizontalAdvance(QString::fromStdString(text)) * kTwipsPerInch / ScreenDpiX();
    EXPECT_GT(expected, 0);
    EXPECT_NEAR(width(text), expected, 0.5);
  }
  // Rules out a measure that merely counts characters.
  EXPECT_GT(width("WW"), width("ii"));
}

TEST_F(FormTest, CharsPerColumnZeroBecomesTwenty) {
  Open();
  // Zero would make a column no characters wide, so it is replaced, and the replacement stays in
  // the global.
  gCharsPerColumn = 0;
  form->SetListColumns();
  EXPECT_EQ(gCharsPerColumn, 20);
}

TEST_F(FormTest, PatternBoxAppliesOnEnterKeepsOnEscapeAndHidesOnFocusLoss) {
  t.file("C:\\WORK\\A.TXT");
  t.file("C:\\WORK\\B.DOC");
  Open();

  form->lblPath_Click();
  // The form was never shown, so isVisible would be false in any case. isVisibleTo asks whether
  // the box would appear if the form did.
  ASSERT_TRUE(probe().txtPattern->isVisibleTo(form.get()));
  EXPECT_EQ(probe().txtPattern->text(), "*.*");
  EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.*");
  // The box starts to the right of the panel's left edge, leaving the start of the path readable.
  EXPECT_GT(TwipsRect(probe().txtPattern).left(), TwipsRect(probe().lblPath).left());
  // The blanks around the pattern must be trimmed before it is used.
  probe().txtPattern->setText("  *.txt  ");
  SendKey(probe().txtPattern, Qt::Key_Return);
  EXPECT_FALSE(probe().txtPattern->isVisibleTo(form.get()));
  EXPECT_EQ(probe().File1.pattern(), "*.txt");
  // A pattern in lower case finds A.TXT, so letter case does not matter here.
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.txt");

  form->lblPath_Click();
  // The box opens with the pattern in force, so the text abandoned by Escape below can be told
  // from it.
  EXPECT_EQ(probe().txtPattern->text(), "*.txt");
  probe().txtPattern->setText("*.doc");
  SendKey(probe().txtPattern, Qt::Key_Escape);
  EXPECT_FALSE(probe().txtPattern->isVisibleTo(form.get()));
  EXPECT_EQ(probe().File1.pattern(), "*.txt");
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});

  form->lblPath_Click();
  // Sent by hand, since focus does not really move in a window that is not shown. Losing it closes
  // the box and leaves the pattern alone.
  QFocusEvent focusOut(QEvent::FocusOut);
  QCoreApplication::sendEvent(probe().txtPattern, &focusOut);
  EXPECT_FALSE(probe().txtPattern->isVisibleTo(form.get()));
  EXPECT_EQ(probe().File1.pattern(), "*.txt");
}

TEST_F(FormTest, PatternBoxStaysOpenForItsOwnContextMenu) {
  Open();
  form->lblPath_Click();
  // Opening the box's context menu takes the focus away with this reason. Hiding the box then
  // would close the menu under the user's hand.
  QFocusEvent toItsMenu(QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(probe().txtPattern, &toItsMenu);
  EXPECT_TRUE(probe().txtPattern->isVisibleTo(form.get()));
  // The same event with another reason does close the box, so the reason alone makes the
  // difference.
  QFocusEvent elsewhere(QEvent::FocusOut, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(probe().txtPattern, &elsewhere);
  EXPECT_FALSE(probe().txtPattern->isVisibleTo(form.get()));
}

TEST_F(FormTest, AFailedReadingLeavesAnEmptyListCountedOnTheStatusLine) {
  t.file("A:\\OLD.TXT");
  Open("A:\\");
  ASSERT_EQ(Entries(), std::vector<std::string>{"OLD.TXT"});
  // The window still lists OLD.TXT at this point; the disk is missed at the next reading.
  t.ejectDisk('A');
  std::string notReady;
  try {
    GetVolumeLabel("A:\\");
  } catch (const DosError& e) {
    notReady = e.what();
  }

  SCOPED_TRACE("Enter in the pattern box");
  form->lblPath_Click();
  probe().txtPattern->setText("*.TXT");
  // Announced before the key is sent, because the box comes up while the key is being handled.
  t.ui().ExpectMsgBox(notReady, mb::kCritical, "", mb::kOk);
  SendKey(probe().txtPattern, Qt::Key_Return);
  t.ui().VerifyDone();
  EXPECT_FALSE(probe().txtPattern->isVisibleTo(form.get())) << "a failed reading does not leave the box open";
  // Panel and File1 go back to the pattern that was last listed, so the two never show different
  // patterns after a failure.
  EXPECT_EQ(probe().lblPath->caption(), "  A:\\*.*") << "nothing was listed with the new pattern";
  EXPECT_EQ(probe().File1.pattern(), "*.*");
  EXPECT_EQ(probe().List1->listCount(), 0);
  EXPECT_TRUE(probe().FileNames().empty());
  EXPECT_TRUE(probe().FileSizes().empty());
  EXPECT_EQ(probe().ListTotal, 0);
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 0 file(s):  0 bytes")) << probe().lblStatus->caption();

  SCOPED_TRACE("ReadFileList itself");
  // The panel is spoilt on purpose, to prove that the status line is written again on the way out
  // of the failing call.
  probe().lblStatus->setCaption("stale");
  // ReadFileList passes the error on. Its callers show the box, which is why none is expected
  // here.
  EXPECT_THROW(form->ReadFileList(), DosError);
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 0 file(s):  0 bytes")) << probe().lblStatus->caption();
}

TEST(FormColours, FileListIsWhiteWithBlackTextOnADarkDesktop) {
  TestDrives t;
  // The palette belongs to the whole application and is put back at the end, so that later tests
  // see the usual colours.
  const QPalette desktop = QApplication::palette();
  QPalette dark = desktop;
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(220, 220, 220));
  // Set before the form is built, so the form starts out under the dark palette.
  QApplication::setPalette(dark);
  {
    frmDovra form;
    const frmDovraProbe in(form);
    // Both groups are checked because a list changes groups when its window loses the focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      SCOPED_TRACE(group);
      const QPalette shown = in.List1->view()->palette();
      EXPECT_EQ(shown.color(group, QPalette::Base), QColor(Qt::white));
      EXPECT_EQ(shown.color(group, QPalette::Text), QColor(Qt::black));
    }
  }
  QApplication::setPalette(desktop);
}

// A dark desktop turned the tree dark beside the white list, and left light captions on the
// grey window: the window keeps its own colours throughout, as it was drawn.
TEST(FormColours, TreeListAndCaptionsKeepTheWindowsColoursOnADarkDesktop) {
  TestDrives t;
  const QPalette desktop = QApplication::palette();
  QPalette dark = desktop;
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    dark.setColor(role, QColor(35, 35, 35));
  }
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    dark.setColor(role, QColor(230, 230, 230));
  }
  // The one colour that is meant to be taken over from the desktop; the table below expects it
  // unchanged in the list.
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  QApplication::setPalette(dark);
  {
    // Built in a block of its own, so that the form is gone before the palette is changed back.
    frmDovra form;
    const frmDovraProbe in(form);
    // The view inside the tree control, which is what paints the entries and so holds the colours
    // that count.
    auto* tree = in.Dir1->findChild<QAbstractItemView*>();
    ASSERT_NE(tree, nullptr);
    struct Case {
      const char* name;
      QWidget* widget;
      QPalette::ColorRole role;
      QColor colour;
    };
    const Case cases[] = {
        {"tree", tree, QPalette::Base, Qt::white},
        {"tree's text", tree, QPalette::Text, Qt::black},
        {"list", in.List1->view(), QPalette::Base, Qt::white},
        {"list's text", in.List1->view(), QPalette::Text, Qt::black},
        {"window", &form, QPalette::Window, QColor(192, 192, 192)},
        {"sort caption", in.lblSortStatus, QPalette::WindowText, Qt::black},
        {"details box", in.chkdetails, QPalette::WindowText, Qt::black},
        {"Sort button", in.cmdSort, QPalette::Button, QColor(192, 192, 192)},
        {"Sort button's caption", in.cmdSort, QPalette::ButtonText, Qt::black},
        {"the desktop's selection", in.List1->view(), QPalette::Highlight, QColor(42, 130, 218)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(c.widget->palette().color(group, c.role), c.colour) << group;
      }
    }
    // Label1 is disabled, so its colour comes from the Disabled group, which the loop above does
    // not look at.
    EXPECT_EQ(in.Label1->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(128, 128, 128))
        << "the disabled \"Volume\" caption";
  }
  QApplication::setPalette(desktop);
}

TEST_F(FormTest, ProgramsOnlyGivesBackTheBoxTextEvenIfNeverApplied) {
  t.file("C:\\WORK\\RUN.EXE");
  t.file("C:\\WORK\\GO.bat");
  t.file("C:\\WORK\\A.TXT");
  Open();
  // Put into the box without Enter, so File1 still has "*.*" when the programs-only box is
  // clicked.
  probe().txtPattern->setText("*.TXT");

  probe().chkMenu->click();
  // Three patterns in one, separated by semicolons. The file GO.bat and RUN.EXE both match
  // whatever their case.
  EXPECT_EQ(probe().File1.pattern(), "*.exe;*.com;*.bat");
  std::vector<std::string> entries = Entries();
  // Sorted here because the test is about which files are listed, not about their order.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"GO.bat", "RUN.EXE"}));

  probe().chkMenu->click();
  EXPECT_EQ(probe().txtPattern->text(), "*.TXT");
  // Switching back takes the text of the box and applies it, even though it was never confirmed
  // before.
  EXPECT_EQ(probe().File1.pattern(), "*.TXT");
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
}

// --- Status line and selection ---

TEST_F(FormTest, StatusLineCountsEntriesSelectionAndFreeSpace) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, size_t>> files;
    std::vector<std::string> select;
    std::string expectedStart;
  };
  const Case cases[] = {
      {"empty directory", {}, {}, " 0 file(s):  0 bytes           0 Selected: 0              Free: "},
      {"two of three selected",
       {{"A.TXT", 1000}, {"B.TXT", 2345}, {"C.TXT", 1}},
       {"A.TXT", "B.TXT"},
       " 3 file(s):  3 346 bytes           2 Selected: 3 345              Free: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so that the files of one do not count in the other.
    const std::string dir = std::string("C:\\") + (c.files.empty() ? "EMPTY" : "FULL");
    for (const auto& [name, size] : c.files) t.file(dir + "\\" + name, std::string(size, 'x'));
    Open(dir);
    for (const std::string& name : c.select) probe().List1->setSelected(IndexOf(name), true);
    // Selecting from code does not bring the status line up to date; this does what a click would.
    form->List1_Click();
    const std::string status = probe().lblStatus->caption();
    // Compared up to "Free: " only, because the figures after it depend on the disk. 1000 + 2345 +
    // 1 makes 3 346 in all, and the two selected files 3 345.
    EXPECT_TRUE(status.starts_with(c.expectedStart)) << status;
    int64_t total = 0;
    int64_t free = 0;
    GetFreeSpace("C:\\", total, free);
    // The total size of the disk holds still and can be compared, whereas the free space may
    // change between the two readings.
    EXPECT_NE(status.find(" / " + GroupDigits(total)), std::string::npos) << status;
  }
}

// Files whose names a DOS path cannot carry were left out of the list without a word. A
// note beside the status line, which keeps its figures, counts those the pattern lets
// through; a click on it names them.
TEST_F(FormTest, FilesTheListCannotShowAreCountedInANoteThatNamesThem) {
  t.file("C:\\WORK\\A.TXT", "12345");
  t.file("C:\\PLAIN\\B.TXT");
  const std::string work = t.host("C:\\WORK");
  for (const char* name : {"line\nfeed.txt", "cr\rname.doc", "back\\slash.txt", ".hid\nden.txt"}) {
    // Written by host path, because these names cannot be given as a DOS path: one has a backslash
    // in it, the others a line break.
    testing::WriteHostFile(work + "/" + name, "xyz");
  }
  Open();
  form->show();
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 1 file(s):  5 bytes ")) << probe().lblStatus->caption();
  // Three of the four: the name beginning with a dot is a hidden file and is not counted. The
  // names come sorted.
  EXPECT_EQ(probe().NotShownNames, (std::vector<std::string>{"back\\slash.txt", "cr\rname.doc", "line\nfeed.txt"}));
  ASSERT_TRUE(probe().lblNotShown->isVisible());
  // The brackets belong to the link around the words, so this matches the whole text of the link
  // and not a part of it.
  EXPECT_TRUE(probe().lblNotShown->text().contains(">3 not shown<")) << "brief at the design width: "
                                                                   << probe().lblNotShown->text().toStdString();
  // With more room the longer wording is used; the resize alone must bring that about.
  form->resize(TwipsToPixelsX(12000), form->height());
  EXPECT_TRUE(probe().lblNotShown->text().contains(">3 files not shown<")) << probe().lblNotShown->text().toStdString();
  const std::string names = UncarriedFilesText("C:\\WORK", probe().NotShownNames, "not listed");
  // The box separates its lines with a carriage return, the tip with a line feed; otherwise the
  // two texts are the same.
  EXPECT_EQ(probe().lblNotShown->toolTip().toStdString(), QString::fromStdString(names).replace('\r', '\n').toStdString());
  t.ui().ExpectMsgBox(names, mb::kOkOnly | mb::kInformation, "Files not shown", mb::kOk);
  // Does what a click on the link does, without having to find its place on the screen.
  emit probe().lblNotShown->linkActivated("names");
  t.ui().VerifyDone();

  SCOPED_TRACE("the pattern counts");
  // Of the three names only the one ending in .doc matches, which also brings out the singular
  // wording.
  probe().File1.setPattern("*.doc");
  form->ReadFileList();
  EXPECT_TRUE(probe().lblNotShown->text().contains(">1 file not shown<")) << probe().lblNotShown->text().toStdString();
  // Put back so that the empty note further down is due to the folder and not to the pattern.
  probe().File1.setPattern("*.*");

  SCOPED_TRACE("a folder without such names");
  probe().Dir1->setPath("C:\\PLAIN");
  EXPECT_TRUE(probe().NotShownNames.empty());
  EXPECT_FALSE(probe().lblNotShown->isVisible());
}

TEST_F(FormTest, AllSelectsThenDeselectsWhateverWasSelectedBetween) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name);
  Open();
  probe().cmdAll->click();
  EXPECT_EQ(probe().List1->selCount(), 3);
  // -1 stands for true in this flag. The next click on the button goes by the flag and not by what
  // is selected.
  EXPECT_EQ(probe().AllSelected, -1);
  EXPECT_NE(probe().lblStatus->caption().find(" 3 Selected: "), std::string::npos);

  probe().List1->setSelected(0, false);
  // Two of three files are still selected, yet this click clears them instead of completing the
  // selection, because the last click selected all.
  probe().cmdAll->click();
  EXPECT_EQ(probe().List1->selCount(), 0);
  EXPECT_NE(probe().lblStatus->caption().find(" 0 Selected: "), std::string::npos);

  probe().cmdAll->click();
  // Reading the folder again clears the selection but leaves the flag set, so the next click
  // deselects once more.
  form->Dir1_Change();
  EXPECT_EQ(probe().List1->selCount(), 0);
  probe().List1->setSelected(1, true);
  probe().cmdAll->click();
  EXPECT_EQ(probe().List1->selCount(), 0);
  // Marks that the button is at work selecting; it has to be off again when the click is done.
  EXPECT_EQ(probe().SelectingAll, 0);
}

TEST_F(FormTest, NoFileSelectedIsToldWithAnOkBox) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  // With nothing selected the user is told, and the empty result lets the caller stop without a
  // second check.
  t.ui().ExpectMsgBox("No file selected!", mb::kOkOnly, "", mb::kOk);
  EXPECT_FALSE(form->CollectSelectedOrTell().has_value());
}

// --- Commands ---

TEST(CommandForKeyTest, LettersAndDeleteChooseTheirCommands) {
  struct Case {
    int key;
    std::optional<Command> command;
  };
  // 46 is the code of the Delete key, and T is a second way to the same command. Lower-case c
  // gives nothing, so the letter has to arrive in upper case. Function keys are recognised with
  // kUnmappedKeyBase added; the bare Qt value of F5 means no command.
  const Case cases[] = {
      {46, Command::Delete},    {'T', Command::Delete}, {'C', Command::Copy}, {'M', Command::Move},
      {'R', Command::Rename},   {Qt::Key_F5, {}},       {'X', {}},            {'c', {}},
      {13, {}},                 {Qt::Key_Plus, {}},     {0, {}},
      {kUnmappedKeyBase + Qt::Key_F2, Command::Rename}, {kUnmappedKeyBase + Qt::Key_F5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(CommandForKey(c.key), c.command);
  }
}

TEST_F(FormTest, KeysAndCommandBarReachTheCommandsAndADisabledCommandDoesNothing) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  // Keeps the order as well, so a command that runs twice or out of turn is noticed.
  std::vector<std::string> ran;
  form->SetCommand(Command::Copy, [&] { ran.push_back("copy"); });
  form->SetCommand(Command::Delete, [&] { ran.push_back("delete"); });

  QWidget* view = probe().List1->view();
  SendKey(view, Qt::Key_C);
  SendKey(view, Qt::Key_Delete);
  SendKey(view, Qt::Key_F5);
  SendKey(view, Qt::Key_M);  // Move is not built yet: disabled
  // F5 and M leave no trace: one is no command, the other has none attached.
  EXPECT_EQ(ran, (std::vector<std::string>{"copy", "delete"}));

  probe().Toolbar2->button(1)->click();  // "Copy"
  probe().Toolbar2->button(4)->click();  // "Delete"
  probe().Toolbar2->button(2)->click();  // "Move", disabled
  // Four entries in all: the bar reaches the same functions as the keys, and the disabled button
  // adds nothing.
  EXPECT_EQ(ran, (std::vector<std::string>{"copy", "delete", "copy", "delete"}));
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(FormTest, PunctuationAndKeypadKeysRunNoCommand) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  std::vector<std::string> ran;
  // All four commands of the list are made live, so a key that wrongly reaches any of them is
  // caught.
  for (const Command command : {Command::Copy, Command::Move, Command::Rename, Command::Delete}) {
    form->SetCommand(command, [&ran, command] { ran.push_back(ItemOf(command).item); });
  }
  probe().List1->setSelected(0, true);
  // The character code of the period is 46, the very number CommandForKey takes for Delete. A key
  // passed on by its character code would delete the selected file.
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {"period", Qt::Key_Period, Qt::NoModifier},
      {"keypad period", Qt::Key_Period, Qt::KeypadModifier},
      {"comma", Qt::Key_Comma, Qt::NoModifier},
      {"minus", Qt::Key_Minus, Qt::NoModifier},
      {"keypad 3", Qt::Key_3, Qt::KeypadModifier},
      {"keypad 4", Qt::Key_4, Qt::KeypadModifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes to the view, so the translation from Qt key to key code is tested together with the
    // choice of the command.
    SendKey(probe().List1->view(), c.key, c.modifiers);
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ran.empty()) << ran.front();
    ran.clear();
  }
  // The counterpart: the real Delete key must still work once the period has been kept away.
  SendKey(probe().List1->view(), Qt::Key_Delete);
  EXPECT_EQ(ran, std::vector<std::string>{"mnuDelete"}) << "Delete still deletes";
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(FormTest, AFailureOfACommandIsShownAndDovraGoesOn) {
  Open();
  // A command that fails on its own, to see the error caught by the window and not passed to the
  // caller.
  form->SetCommand(Command::View, [] { ThrowDosError(kErrFileNotFound, "C:\\WORK\\GONE.TXT"); });
  std::string message;
  try {
    ThrowDosError(kErrFileNotFound, "C:\\WORK\\GONE.TXT");
  } catch (const DosError& e) {
    message = e.what();
  }
  t.ui().ExpectMsgBox(message, mb::kCritical, "", mb::kOk);
  form->RunCommand(Command::View);
  t.ui().VerifyDone();
  // A failure does not switch the command off; the user can try again.
  EXPECT_TRUE(form->CommandEnabled(Command::View));
}

TEST(RunStepsTest, EveryStepRunsAndTheSameFailureIsShownOnce) {
  testing::ScriptedUi ui;
  std::vector<int> ran;
  // Steps 2 and 3 fail with the same text and share one box. Step 4 fails with another text and
  // gets its own, so two boxes are expected for three failures.
  ui.ExpectMsgBox("drive A is not ready", mb::kCritical, "", mb::kOk);
  ui.ExpectMsgBox("disk full", mb::kCritical, "", mb::kOk);
  RunSteps(ui, {
                   [&] { ran.push_back(1); },
                   [&] { ran.push_back(2); throw DosError(kErrDiskNotReady, "drive A is not ready"); },
                   [&] { ran.push_back(3); throw DosError(kErrDiskNotReady, "drive A is not ready"); },
                   [&] { ran.push_back(4); throw std::runtime_error("disk full"); },
                   [&] { ran.push_back(5); },
               });
  ui.VerifyDone();
  // No step is skipped after a failure: the last one runs although three before it threw.
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(RunCommandTest, CatchesEveryExceptionAndRunsAPlainCommand) {
  testing::ScriptedUi ui;
  int ran = 0;
  // Runs without an expected box, so a message for a command that succeeded would fail the test.
  RunCommand(ui, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  ui.ExpectMsgBox("bad", mb::kCritical, "", mb::kOk);
  RunCommand(ui, [] { throw DosError(kErrDiskFull, "bad"); });
  ui.ExpectMsgBox("other", mb::kCritical, "", mb::kOk);
  // An exception that is no DosError must end in a box as well, not leave the function.
  RunCommand(ui, [] { throw std::runtime_error("other"); });
}

TEST_F(FormTest, MenusHoldTheirItemsInOrderAndOnlyTheBuiltOnesAreEnabled) {
  Open();
  struct Case {
    QMenu* menu;
    // The texts are compared with their "&", which marks the access key, so a changed key is
    // noticed too.
    std::vector<std::string> items;  // "-" a separator
  };
  const Case cases[] = {
      {probe().mnuFile,
       {"&Back up", "&Copy", "&Move", "&Rename", "Dele&te", "-", "&Zip", "&Unzip", "-", "&View", "&Edit", "-",
        "E&xit"}},
      {probe().mnuDirectory,
       {"Back up (ZIP drive)", "-", "&Add directory", "Dele&te directory", "&Rename directory", "&Copy directory",
        "-", "Read directory &size"}},
      {probe().mnuOptions, {"Special &back up", "-", "&Preferences", "&about . . ."}},
      {probe().PopUp, {"Add directory", "Delete directory", "Rename directory", "Copy directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu->title().toStdString());
    std::vector<std::string> items;
    for (QAction* a : c.menu->actions()) {
      items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
      // A separator takes its place in the order but has no command whose state could be checked.
      if (a->isSeparator()) continue;
      // Preferences waits for the Options dialog.
      const bool built = a == form->menuItem(Command::Exit) || a == form->menuItem(Command::Info);
      EXPECT_EQ(a->isEnabled(), built) << a->text().toStdString();
    }
    // Compared as a whole, so a missing, added or moved item fails, separators included.
    EXPECT_EQ(items, c.items);
  }
  EXPECT_EQ(probe().mnuFile->title(), "&File");
  EXPECT_EQ(probe().mnuDirectory->title(), "&Directory");
  EXPECT_EQ(probe().mnuOptions->title(), "&Options");
}

TEST_F(FormTest, CommandBarCarriesWordsTipsAndPictures) {
  Open();
  struct Case {
    const char* tip;
    const char* word;
    int picture;
  };
  // One row for each button from 1 to 13, which is why the loop reads cases[i - 1]. The rows
  // without texts are the separators, and they take up a number like any other button.
  const Case cases[] = {
      {"Copy selected files", "Copy", 2},
      {"Move selected files", "Move", 3},
      {"Rename selected files", "Rename", 4},
      {"Delete selected files", "Delete", 5},
      {"View  file", "View", 6},
      {"Edit file (Note Pad)", "Edit", 7},
      {nullptr, nullptr, 0},
      {"Backup selected files", "BacFiles", 8},
      {"Backup to ZIP (directory + subdirectories)", "BacDir", 9},
      {"Special Backup", "BacSpecial", 10},
      {nullptr, nullptr, 0},
      {"Change programm", "Tools", 11},
      {"End ", "End", 1},
  };
  ASSERT_EQ(probe().Toolbar2->buttonCount(), 13);
  for (int i = 1; i <= 13; ++i) {
    const Case& c = cases[i - 1];
    SCOPED_TRACE(i);
    if (c.tip == nullptr) {
      EXPECT_TRUE(probe().Toolbar2->isSeparator(i));
      continue;
    }
    EXPECT_EQ(probe().Toolbar2->tipText(i), c.tip);
    EXPECT_EQ(probe().Toolbar2->tag(i), c.word);
    EXPECT_EQ(probe().Toolbar2->image(i), c.picture);
  }
}

TEST_F(FormTest, CommandBarButtonsAreLiveExactlyWhileTheirCommandIs) {
  Open();
  // Gathers the words of the enabled buttons, and on the way checks that the real button agrees
  // with what the toolbar says about it.
  const auto enabledWords = [this] {
    std::vector<std::string> words;
    for (int i = 1; i <= probe().Toolbar2->buttonCount(); ++i) {
      if (probe().Toolbar2->isSeparator(i)) continue;
      EXPECT_EQ(probe().Toolbar2->button(i)->isEnabled(), probe().Toolbar2->buttonEnabled(i));
      if (probe().Toolbar2->buttonEnabled(i)) words.push_back(probe().Toolbar2->tag(i));
    }
    return words;
  };
  // Exit is attached when the window is built, so End is live from the start.
  EXPECT_EQ(enabledWords(), (std::vector<std::string>{"End"}));

  int copies = 0;
  form->SetCommand(Command::Copy, [&] { ++copies; });
  form->SetCommand(Command::BacSpecial, [] {});
  form->SetCommand(Command::Zip, [] {});  // a menu item without a button
  // Giving a command its function enables its button at once. Zip changes nothing on the bar, as
  // it has no button there.
  EXPECT_EQ(enabledWords(), (std::vector<std::string>{"Copy", "BacSpecial", "End"}));
  probe().Toolbar2->button(1)->click();
  EXPECT_EQ(copies, 1);
}

TEST_F(FormTest, EndButtonClosesTheWindowAndWritesTheSettings) {
  Open();
  form->show();
  // Button 13 is End, the last on the bar.
  probe().Toolbar2->button(13)->click();
  EXPECT_FALSE(form->isVisible());
  // A window shown and closed unmoved keeps its place to the twip.
  EXPECT_TRUE(SettingsText().starts_with(Crlf({" 1896 ", " 1560 ", " 6096 ", " 9504 "}))) << SettingsText();
}

// Closing the window in the middle of a copy must not cut a file off half-written: the
// run is asked to stop, the window goes at once, and it closes for good (writing the
// settings, ending Dovra) once the run has ended.
TEST_F(FormTest, ClosingTheWindowDuringARunStopsTheRunAndClosesOnceItHasEnded) {
  // Counts the close events that reach the window. Returning false lets each event go on to the
  // form, so watching does not alter what happens.
  struct CloseCounter : QObject {
    int closes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) ++closes;
      return false;
    }
  } counter;
  Open();
  form->show();
  form->installEventFilter(&counter);
  // The run counts as going on for as long as this object exists; destroying it is what tells the
  // window that the run has ended.
  std::unique_ptr<RunProgress> run = form->StartRunProgress(true);
  // Taken before the close, so the test watches the same request that the running copy would look
  // at.
  const std::stop_token stop = run->StopRequest();
  ASSERT_FALSE(stop.stop_requested());
  // The close is refused but not lost: it stops the run and hides the window, and the window
  // closes itself later.
  EXPECT_FALSE(form->close()) << "not while the run goes on";
  EXPECT_TRUE(stop.stop_requested());
  EXPECT_FALSE(form->isVisible());
  QCoreApplication::processEvents();
  // Handling events must not close the window by itself while the run still exists.
  EXPECT_EQ(counter.closes, 1);
  run.reset();
  // The second close comes through the event loop and not from the destructor, so events have to
  // be handled before it can be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.closes, 2) << "closed once the run's progress went";
  // The stop belongs to one run. If it were carried over, the next copy would end before its first
  // file.
  EXPECT_FALSE(form->StartRunProgress(false)->StopRequest().stop_requested()) << "a later run starts unstopped";
}

TEST_F(FormTest, AboutBoxIsShownModallyAndClosedByItsButton) {
  Open();
  // Proves that the function below really ran; its checks would otherwise be skipped without
  // notice.
  bool shown = false;
  // The function takes the place of the user while the box is open. It runs inside RunCommand, so
  // its checks are done when that returns.
  t.ui().ExpectModal("frmDovraInfo", [&](ModalForm& f) {
    auto& info = dynamic_cast<frmDovraInfo&>(f);
    shown = true;
    EXPECT_EQ(info.windowTitle(), "Dovra - file manager");
    EXPECT_EQ(info.Label1->text(), "File Manager");
    EXPECT_EQ(info.Label1->font().family(), "Times New Roman");
    EXPECT_EQ(info.cmdOk->text(), "Dovra");
    info.show();
    // Escape closes the box too, besides its one button.
    SendKey(&info, Qt::Key_Escape);
    EXPECT_FALSE(info.isVisible());
  });
  form->RunCommand(Command::Info);
  EXPECT_TRUE(shown);
}

TEST_F(FormTest, StopButtonAsksTheBackupToStop) {
  Open();
  std::stop_source stop;
  {
    // The panel's object lives in this block only. The request outlasts it, because it is held by
    // `stop`, which was declared outside.
    const std::unique_ptr<BackupProgress> panel = form->ShowBackupProgress("C:\\WORK\\", "A:\\", stop);
    probe().cmdStpBackingAllDir->click();
  }
  EXPECT_TRUE(stop.stop_requested());
}

// --- Starting programs and file information ---

TEST_F(FormTest, DoubleClickStartsProgramsOnly) {
  // Drive A is a FAT stick: its mount gives every file the execute bit.
  Drive stick = *t.platform().drives().find('A');
  // The file system type is what tells the window that execute bits on this drive mean nothing.
  stick.fsType = "vfat";
  // Replaces the entry of drive A under the same letter.
  t.platform().drives().put(stick);
  struct Case {
    const char* path;
    std::string bytes;
    mode_t mode;
    bool starts;
  };
  // The length is given because the bytes are not plain text. The literal is split after \x7f,
  // since the E of ELF is a hex digit and would be read as part of the escape.
  const std::string elf("\x7f" "ELF\x02\x01\x01", 7);
  // On drive C a file needs the execute bit and must also look like a program by its ending or
  // first bytes. On the FAT stick every file has the bit, so the first bytes are not enough:
  // "script" stays shut there and GO.BAT starts.
  const Case cases[] = {
      {"C:\\WORK\\README.TXT", "Read me first\n", 0644, false},
      {"C:\\WORK\\PLAIN.TXT", "Read me first\n", 0755, false},
      {"C:\\WORK\\data", std::string("\0\1\2\3", 4), 0755, false},
      {"C:\\WORK\\noexec", "#!/bin/sh\n", 0644, false},
      {"C:\\WORK\\RUN.EXE", "#!/bin/sh\n", 0755, true},
      {"C:\\WORK\\script", "#!/bin/sh\n", 0755, true},
      {"C:\\WORK\\tool", elf, 0755, true},
      {"C:\\TOP.BAT", "#!/bin/sh\n", 0755, true},
      {"A:\\script", "#!/bin/sh\n", 0755, false},
      {"A:\\README.TXT", "Read me first\n", 0755, false},
      {"A:\\GO.BAT", "#!/bin/sh\n", 0755, true},
  };
  for (const Case& c : cases) {
    t.file(c.path, c.bytes);
    ASSERT_EQ(chmod(t.host(c.path).c_str(), c.mode), 0) << c.path;
  }
  Open();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = c.path;
    const size_t slash = path.rfind('\\');
    // A backslash at position 2 belongs to the root, as in C:\TOP.BAT, and stays with the folder:
    // "C:\" and not "C:".
    const std::string dir = slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    // Shows the folder in the window that is already open, so one window serves all the cases.
    probe().Dir1->setPath(dir);
    t.starter().started.clear();
    probe().List1->setListIndex(IndexOf(name));
    ASSERT_EQ(probe().List1->listIndex(), IndexOf(name));
    form->List1_DblClick();
    EXPECT_TRUE(t.ui().boxes().empty()) << "a file that is no program starts nothing and says nothing";
    // An exact count, so a file that is no program must start nothing and a program must start
    // once.
    ASSERT_EQ(t.starter().started.size(), c.starts ? 1u : 0u);
    if (!c.starts) continue;
    const HostCommand& started = t.starter().started[0].command;
    ASSERT_FALSE(started.argv.empty());
    // The first argument is the host path, already translated from the DOS path.
    EXPECT_EQ(started.argv[0], t.host(path));
    EXPECT_EQ(t.starter().started[0].windowStyle, kWindowNormal);
  }
}

TEST_F(FormTest, AProgramThatCannotStartIsToldAndDovraGoesOn) {
  t.file("C:\\WORK\\GONE.EXE");
  Open();
  probe().List1->setListIndex(IndexOf("GONE.EXE"));
  // Gone after the listing, so the entry can still be double-clicked.
  std::remove(t.host("C:\\WORK\\GONE.EXE").c_str());
  std::string reason;
  // Translating the command line fails for the missing file; its message is the second line of the
  // expected box.
  try {
    TranslateCommandLine(t.platform(), "C:\\WORK\\GONE.EXE");
  } catch (const DosError& e) {
    reason = e.what();
  }
  ASSERT_FALSE(reason.empty());
  t.ui().ExpectMsgBox("Cannot start C:\\WORK\\GONE.EXE\r" + reason, mb::kExclamation, "", mb::kOk);
  form->List1_DblClick();
  EXPECT_TRUE(t.starter().started.empty());
}

TEST_F(FormTest, RightClickShowsFileInformationOfOneSelectedFileOutsideDetails) {
  t.file("C:\\WORK\\A.TXT", std::string(1500, 'a'));
  t.file("C:\\WORK\\B.TXT");
  Open();
  const int a = IndexOf("A.TXT");
  // Current entry and selection are set separately, because the right click needs a file that is
  // both current and selected.
  probe().List1->setListIndex(a);
  probe().List1->setSelected(a, true);
  const std::string text = FileInformationText("C:\\WORK", "A.TXT", GetFileInfo("C:\\WORK\\A.TXT"));
  ASSERT_NE(text.find("1 500"), std::string::npos);
  t.ui().ExpectMsgBox(text, mb::kOkOnly | mb::kInformation, "File information", mb::kOk);
  // 2 is the right mouse button, 1 the left.
  form->List1_MouseDown(2, QPoint());
  t.ui().VerifyDone();

  form->List1_MouseDown(1, QPoint());  // left button
  probe().List1->setSelected(IndexOf("B.TXT"), true);
  form->List1_MouseDown(2, QPoint());  // two selected
  probe().List1->setSelected(IndexOf("B.TXT"), false);
  probe().chkdetails->click();
  probe().List1->setListIndex(IndexOf("A.TXT"));
  probe().List1->setSelected(IndexOf("A.TXT"), true);
  form->List1_MouseDown(2, QPoint());  // details mode
  // The first right click has shown the one box. The left click, the two selected files and
  // details mode must each have added none.
  EXPECT_TRUE(t.ui().boxes().size() == 1u);
}

TEST_F(FormTest, FileInformationIsOfTheNameAsListedAndOfALinkItself) {
  // The decoy has the same name without the leading blank. A path trimmed on the way would find it
  // and show 5 bytes instead of 14.
  t.file("C:\\WORK\\leading blank.txt", "decoy");
  t.file("C:\\WORK\\ leading blank.txt", "the listed one");
  t.file("C:\\WORK\\target.txt", "12345");
  ASSERT_EQ(symlink("target.txt", t.host("C:\\WORK\\good link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.txt", t.host("C:\\WORK\\broken link").c_str()), 0);
  Open();
  const auto dateTime = [this](const char* name) {
    struct stat st {};
    // lstat looks at the link and does not follow it, which is what gives the broken link a date
    // at all.
    EXPECT_EQ(lstat(t.host(std::string("C:\\WORK\\") + name).c_str(), &st), 0);
    return std::pair{FormatDate(st.st_mtime), FormatTime(st.st_mtime)};
  };
  struct Case {
    const char* name;
    const char* size;
    const char* stampOf;  // whose date and time the box shows
    const char* link;
  } cases[] = {
      {" leading blank.txt", "14", " leading blank.txt", ""},
      {"good link", "5", "target.txt", "target.txt"},
      {"broken link", "0", "broken link", "nowhere.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int i = IndexOf(c.name);
    ASSERT_GE(i, 0);
    // The box appears for a single selected file, so the selection of the previous case has to be
    // cleared first.
    probe().List1->setAllSelected(false);
    probe().List1->setListIndex(i);
    probe().List1->setSelected(i, true);
    const auto [date, time] = dateTime(c.stampOf);
    const FileInfo info{c.size, date, time, AttrLetters(kAttrArchive)};
    std::string text = FileInformationText("C:\\WORK", c.name, info, c.link);
    t.ui().ExpectMsgBox(text, mb::kOkOnly | mb::kInformation, "File information", mb::kOk);
    form->List1_MouseDown(2, QPoint());
    t.ui().VerifyDone();
  }
}

// What a look at the window shows, for comparing two windows.
struct WindowState {
  std::vector<std::string> entries, fileNames;
  std::string path, status, sortCaption, volume, pattern, file1Pattern;
  bool details, menu, patternBoxShown;
  int columns, selected;
  FontSpec listFont, dirFont;
  QFont listViewFont, treeFont;
  int16_t sortMode, allSelected;
  QRect pathPlace;
};

WindowState StateOf(frmDovra& f) {
  const frmDovraProbe p(f);
  WindowState s;
  for (int i = 0; i < p.List1->listCount(); ++i) s.entries.push_back(p.List1->list(i));
  s.fileNames = frmDovraProbe(f).FileNames();
  s.path = p.lblPath->caption();
  s.status = p.lblStatus->caption();
  // The caption must hold "Free:", since everything from there on is cut away.
  s.status.resize(s.status.find("Free:"));  // the disk's free space changes meanwhile
  s.sortCaption = p.lblSortStatus->text().toStdString();
  s.volume = p.lblVolume->caption();
  s.pattern = p.txtPattern->text().toStdString();
  s.file1Pattern = p.File1.pattern();
  s.details = p.chkdetails->isChecked();
  s.menu = p.chkMenu->value() != 0;
  s.patternBoxShown = p.txtPattern->isVisibleTo(&f);
  s.columns = p.List1->columns();
  s.selected = p.List1->selCount();
  s.listFont = f.ListFont();
  s.dirFont = f.DirFont();
  s.listViewFont = p.List1->view()->font();
  // The font of the view inside the tree control, which is what the user sees; dirFont above is
  // the one the form reports.
  s.treeFont = p.Dir1->findChild<QListView*>()->font();
  s.sortMode = p.SortMode;
  s.allSelected = p.AllSelected;
  s.pathPlace = p.lblPath->geometry();
  return s;
}

TEST_F(FormTest, ASecondStartUpLeavesTheWindowAsAFreshStartWithTheSameSettingsFile) {
  t.file("C:\\WORK\\A.TXT");
  t.file("C:\\WORK\\B.DOC");
  t.file("C:\\WORK\\RUN.EXE");
  Open();
  // Whatever the user did before Preferences starts the window over.
  probe().cmdSort->click();
  probe().chkdetails->click();
  form->lblPath_Click();
  probe().txtPattern->setText("*.DOC");
  SendKey(probe().txtPattern, Qt::Key_Return);
  probe().chkMenu->click();
  probe().cmdAll->click();
  // Of all the changes above, the sort mode is the one the settings file keeps. Details, pattern,
  // programs-only and selection have to fall back to their start values.
  form->ApplyPreferences();
  const WindowState again = StateOf(*form);

  // A second window that reads the same settings file and was never touched: the measure for what
  // starting over must look like.
  frmDovra freshForm;
  freshForm.Form_Load();
  const WindowState fresh = StateOf(freshForm);
  EXPECT_EQ(again.entries, fresh.entries);
  EXPECT_EQ(again.fileNames, fresh.fileNames);
  EXPECT_EQ(again.path, fresh.path);
  EXPECT_EQ(again.status, fresh.status);
  EXPECT_EQ(again.sortCaption, fresh.sortCaption);
  EXPECT_EQ(again.volume, fresh.volume);
  EXPECT_EQ(again.pattern, fresh.pattern);
  EXPECT_EQ(again.file1Pattern, fresh.file1Pattern);
  EXPECT_EQ(again.details, fresh.details);
  EXPECT_EQ(again.menu, fresh.menu);
  EXPECT_EQ(again.patternBoxShown, fresh.patternBoxShown);
  EXPECT_EQ(again.columns, fresh.columns);
  EXPECT_EQ(again.selected, fresh.selected);
  EXPECT_EQ(again.listFont, fresh.listFont);
  EXPECT_EQ(again.dirFont, fresh.dirFont);
  EXPECT_EQ(again.listViewFont, fresh.listViewFont);
  EXPECT_EQ(again.treeFont, fresh.treeFont);
  EXPECT_EQ(again.sortMode, fresh.sortMode);
  EXPECT_EQ(again.allSelected, fresh.allSelected);
  EXPECT_EQ(again.pathPlace, fresh.pathPlace);
  EXPECT_EQ(again.fileNames, (std::vector<std::string>{"A.TXT", "B.DOC", "RUN.EXE"}));
  // Details mode lends the list the System font; the settings keep the user's own.
  EXPECT_EQ(again.listFont, (FontSpec{"MS Sans Serif", 9, true, false}));
  EXPECT_EQ(again.dirFont, again.listFont) << "the file gives the tree the list's font";
}

// The names of the selected files in the order of the list, taken from CollectSelected, so they
// are bare names in details mode too.
std::vector<std::string> SelectedNames(const frmDovra& f) {
  std::vector<std::string> names;
  const Selection selection = f.CollectSelected();
  for (const DirEntry& e : selection.files()) names.push_back(e.name);
  return names;
}

TEST_F(FormTest, F5ReadsTheFolderAgainAndTheNamesThatStayKeepTheirSelection) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name);
  Open();
  probe().List1->setSelected(IndexOf("A.TXT"), true);
  probe().List1->setSelected(IndexOf("C.TXT"), true);
  // The current entry is set apart from the selected ones, to see that both are kept and neither
  // is taken for the other.
  probe().List1->setListIndex(IndexOf("B.TXT"));
  std::remove(t.host("C:\\WORK\\C.TXT").c_str());
  // D.TXT moves into the third row, where the selected C.TXT was. If selection were kept by row,
  // it would come out selected.
  t.file("C:\\WORK\\D.TXT", "12345");
  t.dir("C:\\WORK\\NEWSUB");

  // Looked up by its shortcut and triggered directly, since a window that is not shown gets no
  // shortcut keys.
  QAction* f5 = nullptr;
  for (QAction* a : form->actions()) {
    if (a->shortcut() == QKeySequence(Qt::Key_F5)) f5 = a;
  }
  ASSERT_NE(f5, nullptr) << "F5 is a shortcut of the window";
  f5->trigger();
  EXPECT_EQ(probe().FileNames(), (std::vector<std::string>{"A.TXT", "B.TXT", "D.TXT"}));
  EXPECT_EQ(SelectedNames(*form), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(probe().List1->listIndex(), IndexOf("B.TXT"));
  // A.TXT and B.TXT hold 4 bytes each and D.TXT 5, which makes 13; the 4 selected bytes are those
  // of A.TXT.
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 3 file(s):  13 bytes")) << probe().lblStatus->caption();
  EXPECT_NE(probe().lblStatus->caption().find(" 1 Selected: 4 "), std::string::npos) << probe().lblStatus->caption();
  EXPECT_EQ(probe().Dir1->entryPath(probe().Dir1->listCount() - 1), "C:\\WORK\\NEWSUB") << "the tree is read too";
}

TEST_F(FormTest, AChangeByAnotherProgramIsListedWithinASecondKeepingSelectionAndScrollPlace) {
  const int top = ShowScrolledFolder("", false);
  ASSERT_GT(top, 0) << "the list scrolled";
  // Remembered by name, because the new file will move each row down by one.
  const std::string topName = probe().FileNames()[static_cast<size_t>(top)];
  // A row counts as in view when the middle of its rectangle lies inside the viewport, so one cut
  // off at the edge by a few pixels does not decide the test.
  const auto inView = [this](int row) {
    QListView* view = probe().List1->view();
    return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)).center());
  };

  // "A_NEW.TXT" sorts before all the F names and takes row 0. Keeping the old row numbers would
  // therefore put the selection on the wrong file.
  t.file("C:\\WORK\\A_NEW.TXT");
  // Events must be handled for the folder's watch to report. The loop ends as soon as the file is
  // listed.
  for (int waited = 0; waited < 1000 && IndexOf("A_NEW.TXT") < 0; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(10000);
  }
  ASSERT_EQ(IndexOf("A_NEW.TXT"), 0) << "listed within a second";
  EXPECT_EQ(SelectedNames(*form), std::vector<std::string>{"F1200.TXT"});
  QCoreApplication::processEvents();
  EXPECT_TRUE(inView(IndexOf(topName))) << topName << " was first in view";
  EXPECT_LE(probe().List1->topIndex(), IndexOf(topName));
  EXPECT_GT(probe().List1->topIndex(), 0);

  form->hide();
  t.file("C:\\WORK\\B_HIDDEN_WINDOW.TXT");
  // Something that must not happen cannot be waited for, so this goes on for the full time.
  for (int waited = 0; waited < 400; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(10000);
  }
  EXPECT_EQ(IndexOf("B_HIDDEN_WINDOW.TXT"), -1) << "no watching while the window is not shown";
}

// The folder's watch saw only names that came and went: a file still being written kept its
// early size until F5.
TEST_F(FormTest, AFileStillBeingWrittenShowsItsGrowingSizeKeepingSelectionAndScrollPlace) {
  t.file("C:\\WORK\\GROWING.BIN", "");
  // Details mode shows the size as part of the line, so the growing figure can be checked in the
  // text too.
  const int top = ShowScrolledFolder("abc", true);
  ASSERT_GT(top, 0) << "the list scrolled";
  int rebuilt = 0;
  // The model's reset signal marks a list filled anew. That would lose the scroll place, so a
  // changed size has to be written into its row instead.
  QObject::connect(probe().List1->view()->model(), &QAbstractItemModel::modelReset, [&] { ++rebuilt; });
  const auto shownSize = [this] { return probe().FileSizes()[static_cast<size_t>(IndexOf("GROWING.BIN"))]; };

  std::ofstream out(t.host("C:\\WORK\\GROWING.BIN"), std::ios::binary);
  std::set<int64_t> seen;
  for (int waited = 0; waited < 1500; waited += 20) {
    // Flushed each time, so the size on disk really grows and does not wait in the stream's
    // buffer.
    out.write(std::string(1000, 'x').data(), 1000).flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(20000);
    seen.insert(shownSize());
  }
  out.close();
  const auto written = static_cast<int64_t>(FileLen("C:\\WORK\\GROWING.BIN"));
  // The last change may be reported after the file was closed, so the window gets up to a second
  // more to catch up.
  for (int waited = 0; waited < 1000 && shownSize() != written; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(10000);
  }
  // Three different sizes prove that it was followed while the file grew and not just read once at
  // the end.
  EXPECT_GE(seen.size(), 3u) << "the size did not follow while the file grew";
  ASSERT_EQ(shownSize(), written) << "the final size is not shown";
  const std::string line = probe().List1->list(IndexOf("GROWING.BIN"));
  EXPECT_NE(line.find(GroupDigits(written)), std::string::npos) << line;
  // The 400 files have 3 bytes each; the total has to follow the growing file as well as its own
  // row does.
  EXPECT_EQ(probe().ListTotal, 400 * 3 + written);
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 401 file(s):  " + GroupDigits(400 * 3 + written) + " bytes"))
      << probe().lblStatus->caption();
  EXPECT_EQ(SelectedNames(*form), std::vector<std::string>{"F1200.TXT"});
  EXPECT_EQ(probe().List1->topIndex(), top);
  EXPECT_EQ(rebuilt, 0) << "the list was read again whole for a size";
}

// --- Drive bar, tree and volume ---

class DriveBarTest : public FormTest {
 protected:
  // All kinds of drive together. F is a network drive and gets no button, so the buttons 1 to 4
  // are A, C, D and E.
  DriveBarTest()
      : FormTest({{'A', kDriveRemovable, std::string("BACKUP")},
                  {'C', kDriveFixed, std::nullopt},
                  {'D', kDriveCdRom, std::string("CD")},
                  {'E', kDriveRemovable, std::string("ZIPPY")},
                  {'F', kDriveRemote, std::nullopt}}) {}

  // Finds the button by its letter, so the tests do not depend on its place. 0 means that the
  // drive has no button.
  int ButtonOf(char letter) const {
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->buttonVisible(i) && probe().Toolbar1->caption(i) == std::string(1, letter)) return i;
    }
    return 0;
  }
  // All pressed buttons and not just the first, so that two pressed at once are noticed.
  std::vector<int> PressedButtons() const {
    std::vector<int> pressed;
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->pressed(i)) pressed.push_back(i);
    }
    return pressed;
  }
};

TEST_F(DriveBarTest, OneButtonPerFloppyFixedCdRomAndZipDrive) {
  Open();
  struct Case {
    int button;
    const char* caption;
    int picture;
    const char* tip;
  };
  const Case cases[] = {{1, "A", 1, "Disk A"}, {2, "C", 2, "Disk C"}, {3, "D", 3, "Disk D"}, {4, "E", 4, "ZIP Disk E"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_TRUE(probe().Toolbar1->buttonVisible(c.button));
    EXPECT_EQ(probe().Toolbar1->caption(c.button), c.caption);
    EXPECT_EQ(probe().Toolbar1->image(c.button), c.picture);
    EXPECT_EQ(probe().Toolbar1->tipText(c.button), c.tip);
  }
  // The bar has eight buttons here, and those beyond the four drives are hidden.
  for (int i = 5; i <= 8; ++i) EXPECT_FALSE(probe().Toolbar1->buttonVisible(i)) << i;
  EXPECT_EQ(PressedButtons(), std::vector<int>{2});

  // Building a second time must use the same buttons again; adding to them would show a fifth.
  form->BuildDriveBar();  // again, as after Preferences
  EXPECT_EQ(probe().Toolbar1->caption(4), "E");
  EXPECT_FALSE(probe().Toolbar1->buttonVisible(5));
}

TEST_F(DriveBarTest, CancelOnANotReadyFloppyStaysOnTheDriveInUse) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  t.ejectDisk('A');
  // The user is offered another try and answers Cancel, so the change of drive is called off.
  t.ui().ExpectMsgBox("Drive A is not ready or corrupt!", mb::kRetryCancel | mb::kExclamation, "", mb::kCancel);
  probe().Toolbar1->button(ButtonOf('A'))->click();
  t.ui().VerifyDone();
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
  // The click had already chosen A, so the button has to be set back to C along with everything
  // else.
  EXPECT_EQ(PressedButtons(), std::vector<int>{ButtonOf('C')});
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
}

TEST_F(DriveBarTest, AReadyDriveBecomesCurrentWithItsDirectoryAndLabel) {
  t.file("E:\\SAVE\\Z.TXT");
  // Each drive has a directory of its own. This sets the one of E without making E the current
  // drive, and the click has to find it.
  t.platform().ChDir("E:\\SAVE");
  Open();
  probe().Toolbar1->button(ButtonOf('E'))->click();
  EXPECT_EQ(probe().Dir1->path(), "E:\\SAVE");
  EXPECT_EQ(t.platform().CurDir(), "E:\\SAVE");
  EXPECT_EQ(Entries(), std::vector<std::string>{"Z.TXT"});
  EXPECT_EQ(probe().lblVolume->caption(), " [ ZIPPY ] ");
  EXPECT_EQ(probe().lblPath->caption(), "  E:\\SAVE\\*.*");
  EXPECT_EQ(PressedButtons(), std::vector<int>{ButtonOf('E')});

  probe().Toolbar1->button(ButtonOf('C'))->click();
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_EQ(PressedButtons(), std::vector<int>{ButtonOf('C')});
}

TEST_F(DriveBarTest, LabelPromptOffersTheShownLabelAndAnEmptyAnswerChangesNothing) {
  Open("A:\\");
  EXPECT_EQ(probe().lblVolume->caption(), " [ BACKUP ] ");
  // The box is offered the bare label, without the brackets and blanks that the panel puts around
  // it.
  t.ui().ExpectInputBox("Please enter new disk label!", "Dovra", "BACKUP", "");
  form->lblVolume_Click();
  t.ui().VerifyDone();
  // An empty answer counts as giving up and does not erase the label, so no tool is started.
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_EQ(GetVolumeLabel("A:\\"), "BACKUP");
}

TEST_F(DriveBarTest, ANewLabelIsWrittenToTheDriveOfTheCurrentDirectory) {
  // The window stands in a subfolder, so the label has to go to the drive of the path, not to the
  // path.
  t.dir("A:\\OLD");
  Open("A:\\OLD");
  t.ui().ExpectInputBox("Please enter new disk label!", "Dovra", "BACKUP", "NEWDISK");
  form->lblVolume_Click();
  ASSERT_EQ(t.starter().started.size(), 1u);
  EXPECT_EQ(t.platform().CurDir(), "A:\\OLD");
  const HostCommand& label = t.starter().started[0].command;
  // The starter only records commands. When the work is a function inside the program, the test
  // runs it here, and the label is written.
  if (label.inProcess) label.inProcess();
  // Reports that the tool ended without error; the panel reads the label from the disk at that
  // moment.
  t.starter().FinishAll(ProgramExit{0, ""});
  EXPECT_EQ(probe().lblVolume->caption(), " [ NEWDISK ] ") << "the panel follows the disk once the tool has ended";
  EXPECT_EQ(GetVolumeLabel("A:\\"), "NEWDISK");
}

TEST_F(DriveBarTest, ALabelTheDiskRefusedIsToldAndThePanelShowsTheLabelItHas) {
  Open("A:\\");
  t.ui().ExpectInputBox("Please enter new disk label!", "Dovra", "BACKUP", "NEWDISK");
  // The command's work is not carried out this time, so the disk keeps BACKUP.
  form->lblVolume_Click();
  ASSERT_EQ(t.starter().started.size(), 1u);
  t.ui().ExpectMsgBox("The disk in drive A: did not take the label \"NEWDISK\":\rfatlabel: Permission denied",
                      mb::kExclamation, "", mb::kOk);
  // Exit code 1 and the tool's own message arrive together; the message becomes the second line of
  // the box.
  t.starter().FinishAll(ProgramExit{1, "fatlabel: Permission denied"});
  t.ui().VerifyDone();
  // The panel shows what is on the disk, not what was asked for.
  EXPECT_EQ(probe().lblVolume->caption(), " [ BACKUP ] ");
}

TEST_F(DriveBarTest, TreeClickOpensTheEntryAndRootPathHasOneBackslash) {
  t.file("C:\\WORK\\SUB\\IN.TXT");
  Open("C:\\");
  EXPECT_EQ(probe().lblPath->caption(), "  C:\\*.*");
  int sub = -1;
  // Looked up by path, because the row depends on what else the tree lists.
  for (int i = 0; i < probe().Dir1->listCount(); ++i) {
    if (probe().Dir1->entryPath(i) == "C:\\WORK") sub = i;
  }
  ASSERT_GE(sub, 0);
  form->Dir1_Click(sub);
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  // Opening an entry moves the program's current directory too, not just the tree.
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
  EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.*");
}

TEST_F(DriveBarTest, AFolderGoneFromDiskPutsTheTreeBackOnTheFolderTheListShows) {
  t.file("C:\\WORK\\A.TXT");
  t.dir("C:\\WORK\\GONE");
  t.file("E:\\SAVE\\A.TXT");
  Open();
  struct Case {
    // On the other drive, letter and button have to be set back as well as the folder.
    const char* name;
    const char* goneFolder;
  } cases[] = {{"same drive", "C:\\WORK\\GONE"}, {"other drive", "E:\\SAVE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(std::filesystem::remove_all(t.host(c.goneFolder)), 0u);
    std::string reason;
    // The same failing change of folder is made here first to learn its message. The check below
    // makes sure that it left the current directory where it was.
    try {
      t.platform().ChDir(c.goneFolder);
    } catch (const DosError& e) {
      reason = e.what();
    }
    ASSERT_FALSE(reason.empty());
    ASSERT_EQ(t.platform().CurDir(), "C:\\WORK");
    t.ui().ExpectMsgBox(reason, mb::kCritical, "", mb::kOk);
    probe().Dir1->setPath(c.goneFolder);  // as a click on the folder's entry does
    t.ui().VerifyDone();
    // The tree had already moved to the missing folder. It is brought back to what the list still
    // shows, so the two cannot disagree.
    EXPECT_EQ(probe().Dir1->path(), "C:\\WORK") << "the tree is back on the current directory";
    EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
    EXPECT_EQ(probe().File1.path(), "C:\\WORK");
    EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(probe().FileNames(), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.*");
    EXPECT_EQ(PressedButtons(), std::vector<int>{ButtonOf('C')});
  }
}

TEST_F(DriveBarTest, AfterAFloppySwapTheDriveShowsTheNearestFolderTheNewDiskHas) {
  struct Case {
    const char* name;
    std::vector<std::string> newDiskFolders;
    const char* shown;
  } cases[] = {
      {"new disk without the folder", {}, "A:\\"},
      {"new disk with its parent", {"A:\\KEEP"}, "A:\\KEEP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with a new disk in A, so the folders of the case before are gone.
    t.swapDisk('A', "BACKUP");
    t.file("A:\\KEEP\\OLD\\IN.TXT");
    t.file("C:\\WORK\\C.TXT");
    t.platform().ChDir("C:\\WORK");
    Open("A:\\KEEP\\OLD");
    // Leaves A while its folder is A:\KEEP\OLD. The drive remembers that folder, and the new disk
    // does not have it.
    probe().Toolbar1->button(ButtonOf('C'))->click();
    ASSERT_EQ(probe().Dir1->path(), "C:\\WORK");
    t.swapDisk('A', "OTHER");
    for (const std::string& folder : c.newDiskFolders) t.file(folder + "\\NEW.TXT");

    probe().Toolbar1->button(ButtonOf('A'))->click();  // no box: ScriptedUi fails on any
    t.ui().VerifyDone();
    EXPECT_EQ(probe().Dir1->path(), c.shown);
    EXPECT_EQ(t.platform().CurDir(), c.shown);
    EXPECT_EQ(probe().File1.path(), c.shown);
    // A path of three characters is a root and already ends in a backslash; a longer one gets one
    // before the pattern.
    EXPECT_EQ(probe().lblPath->caption(), "  " + std::string(c.shown) + (std::string(c.shown).size() > 3 ? "\\" : "") + "*.*");
    // The bare disk has no files at its root, and the other one has NEW.TXT in KEEP.
    const std::vector<std::string> expected =
        c.newDiskFolders.empty() ? std::vector<std::string>{} : std::vector<std::string>{"NEW.TXT"};
    EXPECT_EQ(probe().FileNames(), expected);
    EXPECT_TRUE(probe().lblStatus->caption().starts_with(" " + std::to_string(expected.size()) + " file(s):"))
        << probe().lblStatus->caption();
    EXPECT_EQ(probe().lblVolume->caption(), " [ OTHER ] ");
    EXPECT_EQ(PressedButtons(), std::vector<int>{ButtonOf('A')});
  }
}

// The shown folder C:\WORK\SUB is removed by another program; then a command reads it again.
class RemovedFolderTest : public FormTest {
 protected:
  // Creates the folder anew and opens a window on it, so it can be called again for each case
  // after the folder was removed.
  void ShowSub() {
    t.file("C:\\WORK\\A.TXT");
    t.file("C:\\WORK\\SUB\\IN.TXT");
    t.file("C:\\WORK\\SUB\\IN2.DOC");
    Open("C:\\WORK\\SUB");
    ASSERT_EQ(probe().FileNames(), (std::vector<std::string>{"IN.TXT", "IN2.DOC"}));
  }
  // Removes the folder and returns the message that changing into it now gives, which is the text
  // the box must show.
  std::string RemoveSub() {
    EXPECT_GT(std::filesystem::remove_all(t.host("C:\\WORK\\SUB")), 0u);
    return DosErrorOf([this] { t.platform().ChDir("C:\\WORK\\SUB"); }).message;
  }
  // Tree, file list, current directory and path panel must all have moved to the parent; one left
  // behind would work on a folder that is gone.
  void ExpectShowingWork() {
    EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
    EXPECT_EQ(probe().File1.path(), "C:\\WORK");
    EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
    EXPECT_EQ(probe().lblPath->caption(), "  C:\\WORK\\*.*");
    EXPECT_EQ(probe().FileNames(), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 1 file(s):")) << probe().lblStatus->caption();
  }
};

TEST_F(RemovedFolderTest, RemovedByAnotherProgramWhileShownTheWindowGoesToTheParent) {
  t.dir("C:\\WORK\\EMPTY");
  ShowSub();
  // The folder is watched while the window is shown, so this is needed for the removal to be
  // noticed without a command.
  form->show();
  probe().Dir1->setPath("C:\\WORK\\EMPTY");
  ASSERT_EQ(probe().File1.path(), "C:\\WORK\\EMPTY");
  std::filesystem::remove(t.host("C:\\WORK\\EMPTY"));
  t.ui().ExpectMsgBox("Path not found: C:\\WORK\\EMPTY", mb::kCritical, "", mb::kOk);
  // Waits until the tree has moved by itself; nothing here asks the window to read the folder.
  for (int waited = 0; waited < 1000 && probe().Dir1->path() != "C:\\WORK"; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(10000);
  }
  t.ui().VerifyDone();
  ExpectShowingWork();
  // The same again for a folder that had files in it, after the window has recovered once.
  probe().Dir1->setPath("C:\\WORK\\SUB");
  const std::string reason = RemoveSub();
  t.ui().ExpectMsgBox(reason, mb::kCritical, "", mb::kOk);
  for (int waited = 0; waited < 1000 && probe().Dir1->path() != "C:\\WORK"; waited += 10) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    usleep(10000);
  }
  t.ui().VerifyDone();
  ExpectShowingWork();
}

TEST_F(RemovedFolderTest, ACommandThatReadsItAgainShowsTheNearestParentAndKeepsItsOwnSetting) {
  struct Case {
    const char* name;
    std::function<void()> command;
  };
  // Four ways to have the folder read again. Each also changes a setting of its own, which must
  // not stick when the reading fails.
  const Case cases[] = {
      {"Sort", [this] { probe().cmdSort->click(); }},
      {"details", [this] { probe().chkdetails->click(); }},
      {"pattern box",
       [this] {
         form->lblPath_Click();
         probe().txtPattern->setText("*.TXT");
         SendKey(probe().txtPattern, Qt::Key_Return);
       }},
      {"programs only", [this] { probe().chkMenu->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds folder and window again, since the case before left both changed.
    ShowSub();
    const std::string reason = RemoveSub();
    ASSERT_FALSE(reason.empty());
    t.ui().ExpectMsgBox(reason, mb::kCritical, "", mb::kOk);
    c.command();
    t.ui().VerifyDone();
    ExpectShowingWork();
    // Every setting is checked after every command, so one command cannot disturb the setting of
    // another unnoticed.
    EXPECT_EQ(probe().SortMode, 0);
    EXPECT_EQ(probe().lblSortStatus->text(), "");
    EXPECT_FALSE(probe().chkdetails->isChecked());
    EXPECT_EQ(probe().chkMenu->value(), 0);
    EXPECT_EQ(probe().File1.pattern(), "*.*");
    EXPECT_EQ(form->ListFont(), (FontSpec{"MS Sans Serif", 9.6, true, false}));
  }
}

TEST_F(DriveBarTest, SortOnATakenOutDiskKeepsTheModeWithItsCaptionAndEmptiesTheList) {
  t.file("A:\\OLD.TXT");
  Open("A:\\");
  t.ejectDisk('A');
  t.ui().ExpectMsgBox(DosErrorOf([] { GetVolumeLabel("A:\\"); }).message, mb::kCritical, "", mb::kOk);
  probe().cmdSort->click();
  t.ui().VerifyDone();
  EXPECT_EQ(probe().SortMode, 0);
  EXPECT_EQ(probe().lblSortStatus->text(), "");
  EXPECT_TRUE(probe().FileNames().empty());
  EXPECT_EQ(probe().List1->listCount(), 0);
  EXPECT_TRUE(probe().lblStatus->caption().starts_with(" 0 file(s):  0 bytes")) << probe().lblStatus->caption();
  EXPECT_EQ(probe().Dir1->path(), "A:\\");
  EXPECT_EQ(probe().lblPath->caption(), "  A:\\*.*");
}

class ManyDrivesTest : public FormTest, public ::testing::WithParamInterface<int> {
 protected:
  // The number of drives is the parameter; their letters run on from C.
  ManyDrivesTest() : FormTest(testing::FixedDrives(GetParam())) {}
};

TEST_P(ManyDrivesTest, EveryDriveGetsAButtonAndTheCommandBarStaysInTheWindow) {
  const int drives = GetParam();
  Open();
  form->show();
  ASSERT_EQ(form->OuterPlaceTwips().width(), 9504);
  ASSERT_GE(probe().Toolbar1->buttonCount(), drives);
  for (int i = 1; i <= drives; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(probe().Toolbar1->buttonVisible(i));
    // Button 1 is C, so 9 drives end at K and 20 at V.
    EXPECT_EQ(probe().Toolbar1->caption(i), std::string(1, static_cast<char>('C' + i - 1)));
  }

  // Places given in twips are rounded to whole pixels, so they may be off by as much as one pixel.
  const int pixelInTwips = PixelsToTwipsX(1);
  // The width is the same for 9 and for 20 drives: the buttons have to find room inside it and may
  // not push the command bar aside.
  EXPECT_NEAR(TwipsRect(probe().Toolbar1).width(), 3372, pixelInTwips) << "the drive bar keeps its width";
  EXPECT_NEAR(TwipsRect(probe().Toolbar2).left(), 3960, pixelInTwips) << "the command bar keeps its place";
  const QRect client = form->centralWidget()->rect();
  for (int i = 1; i <= probe().Toolbar2->buttonCount(); ++i) {
    QToolButton* button = probe().Toolbar2->button(i);
    // A separator has no button.
    if (button == nullptr) continue;
    SCOPED_TRACE(probe().Toolbar2->tag(i));
    // The button's own position is relative to its parent, so it is turned into the coordinates of
    // the central widget before the comparison.
    const QRect place(button->mapTo(form->centralWidget(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(client.contains(place)) << "button at " << place.left() << ".." << place.right() << ", client to "
                                        << client.right();
  }
  EXPECT_LE(probe().Toolbar1->geometry().right(), probe().Toolbar2->geometry().left());
  EXPECT_LT(probe().Toolbar1->geometry().bottom(), probe().lblPath->geometry().top()) << "the drive bar ends above the path";
  for (int i = 1; i <= drives; ++i) {
    const QToolButton* button = probe().Toolbar1->button(i);
    // Checked for each button as well as for the bar, because a button could hang out below the
    // bar it belongs to.
    EXPECT_LE(button->mapTo(form->centralWidget(), QPoint(0, button->height())).y(), probe().lblPath->geometry().top()) << i;
  }

  // The last drive is the one most likely to be out of reach; clicking it must open its root and
  // leave no other button pressed.
  probe().Toolbar1->button(drives)->click();
  EXPECT_EQ(probe().Dir1->path(), std::string(1, static_cast<char>('C' + drives - 1)) + ":\\");
  for (int i = 1; i <= drives; ++i) EXPECT_EQ(probe().Toolbar1->pressed(i), i == drives) << i;
}

INSTANTIATE_TEST_SUITE_P(NineAndTwenty, ManyDrivesTest, ::testing::Values(9, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Names the runs 9Drives and 20Drives, so a failure tells the number of
                           // drives.
                           return std::to_string(info.param) + "Drives";
                         });

}  // namespace
}  // namespace dovra
