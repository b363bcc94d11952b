/*
 * Tests the Qt side of the user interface: first the plain functions that turn button flags,
 * texts, file filters and fonts into Qt's terms, then real dialogs. A modal dialog holds up its
 * caller, so a test queues a timer before opening one; it fires inside the dialog's event loop,
 * looks at the dialog and sends Escape or accepts. A second timer closes what is still open after
 * five seconds. The size tests compare a box with the font and screen in use, and the last test
 * runs work while the event loop goes on.
 */
#include "toolkit/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/test_drives.h"
#include "toolkit/message_box.h"

namespace dovra {
namespace {

using SB = QMessageBox::StandardButton;

// One flag value with the buttons it shows, in order, the one Enter would take and the one Escape
// stands for.
struct ButtonsCase {
  const char* name;
  int buttons;
  QList<SB> shown;
  SB defaultButton;
  SB escapeButton;
};

// Buttons, icon and default are bits joined in one number, and each part must be read without the
// others. A default beyond the buttons shown falls back to the first: the third of OK and Cancel
// gives OK. Escape takes Cancel where there is one, No in a Yes and No box, and Abort among Abort,
// Retry and Ignore.
TEST(QtUiMapping, ButtonsDefaultAndEscapeOfEveryButtonsValue) {
  const ButtonsCase cases[] = {
      {"OK only", mb::kOkOnly, {SB::Ok}, SB::Ok, SB::Ok},
      {"OK Cancel", mb::kOkCancel, {SB::Ok, SB::Cancel}, SB::Ok, SB::Cancel},
      {"Abort Retry Ignore", mb::kAbortRetryIgnore, {SB::Abort, SB::Retry, SB::Ignore}, SB::Abort, SB::Abort},
      {"Yes No Cancel", mb::kYesNoCancel, {SB::Yes, SB::No, SB::Cancel}, SB::Yes, SB::Cancel},
      {"Yes No", mb::kYesNo, {SB::Yes, SB::No}, SB::Yes, SB::No},
      {"Retry Cancel", mb::kRetryCancel, {SB::Retry, SB::Cancel}, SB::Retry, SB::Cancel},
      {"icon bits do not change buttons", mb::kYesNo | mb::kQuestion, {SB::Yes, SB::No}, SB::Yes, SB::No},
      {"second button default", mb::kYesNo | mb::kDefaultButton2, {SB::Yes, SB::No}, SB::No, SB::No},
      {"third button default", mb::kYesNoCancel | mb::kDefaultButton3, {SB::Yes, SB::No, SB::Cancel}, SB::Cancel,
       SB::Cancel},
      {"third of two falls back to first", mb::kOkCancel | mb::kDefaultButton3, {SB::Ok, SB::Cancel}, SB::Ok,
       SB::Cancel},
      {"second of one falls back to first", mb::kOkOnly | mb::kDefaultButton2, {SB::Ok}, SB::Ok, SB::Ok},
      {"unknown buttons value shows OK", 6, {SB::Ok}, SB::Ok, SB::Ok},
  };
  for (const ButtonsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MsgBoxLayout layout = MsgBoxLayoutFor(c.buttons);
    EXPECT_EQ(layout.buttons, c.shown);
    EXPECT_EQ(layout.defaultButton, c.defaultButton);
    EXPECT_EQ(layout.escapeButton, c.escapeButton);
  }
}

// The other bits in these cases, for buttons and default, must not disturb the icon.
TEST(QtUiMapping, IconOfTheIconBits) {
  const struct {
    int buttons;
    QMessageBox::Icon icon;
  } cases[] = {
      {mb::kOkOnly, QMessageBox::NoIcon},
      {mb::kCritical, QMessageBox::Critical},
      {mb::kQuestion | mb::kYesNo, QMessageBox::Question},
      {mb::kExclamation | mb::kRetryCancel, QMessageBox::Warning},
      {mb::kInformation | mb::kDefaultButton2, QMessageBox::Information},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgBoxIconFor(c.buttons), c.icon) << c.buttons;
}

// NoButton stands for a box that ended without a choice, and it answers as Cancel does.
TEST(QtUiMapping, EveryShownButtonAnswersItsOwnCode) {
  const struct {
    SB pressed;
    int answer;
  } cases[] = {
      {SB::Ok, mb::kOk},         {SB::Cancel, mb::kCancel}, {SB::Abort, mb::kAbort}, {SB::Retry, mb::kRetry},
      {SB::Ignore, mb::kIgnore}, {SB::Yes, mb::kYes},       {SB::No, mb::kNo},       {SB::NoButton, mb::kCancel},
  };
  for (const auto& c : cases) EXPECT_EQ(MsgBoxAnswerFor(c.pressed), c.answer) << c.answer;
  // Each buttons value's buttons give distinct answers, so no two buttons can be confused.
  for (int buttons = mb::kOkOnly; buttons <= mb::kRetryCancel; ++buttons) {
    // A set drops repeats, so two buttons with one answer would leave it smaller than the button
    // list.
    std::set<int> answers;
    for (SB b : MsgBoxLayoutFor(buttons).buttons) answers.insert(MsgBoxAnswerFor(b));
    EXPECT_EQ(answers.size(), static_cast<size_t>(MsgBoxLayoutFor(buttons).buttons.size())) << buttons;
  }
}

TEST(QtUiMapping, CarriageReturnsBreakLinesAndTabsStay) {
  EXPECT_EQ(MsgBoxText("PATH:\tC:\\\rNAME:\tA.TXT"), QStringLiteral("PATH:\tC:\\\nNAME:\tA.TXT"));
  // A carriage return with its line feed is one break, not two, while two carriage returns in a
  // row below keep their empty line.
  EXPECT_EQ(MsgBoxText("one\r\ntwo"), QStringLiteral("one\ntwo"));
  EXPECT_EQ(MsgBoxText("one\r\rtwo\n"), QStringLiteral("one\n\ntwo\n"));
  EXPECT_EQ(MsgBoxText(""), QString());
  // The literal is split because a hex escape takes in all hex digits that follow, and the e would
  // become part of it.
  EXPECT_EQ(MsgBoxText("Gr\xc3\xbc\xc3\x9f" "e"), QStringLiteral(u"Grüße"));
}

TEST(QtUiMapping, EmptyTitleShowsTheProgramsTitle) {
  EXPECT_EQ(MsgBoxTitle(""), QStringLiteral("Dovra"));
  EXPECT_EQ(MsgBoxTitle("File information"), QStringLiteral("File information"));
}

// Letters become brackets with both cases, since file name patterns may tell case apart; digits
// stay as they are. Each description and pattern pair becomes one filter, joined to the next by
// two semicolons, and semicolons between patterns become blanks. "*.*" turns into "*", so names
// without a dot match too.
TEST(QtUiMapping, FileFiltersMatchWithoutCaseAndStarDotStarIsEverything) {
  EXPECT_EQ(QtNameFilter("Zip files (*.zip)|*.zip|All files (*.*)|*.*"),
            QStringLiteral("Zip files (*.zip) (*.[zZ][iI][pP]);;All files (*.*) (*)"));
  EXPECT_EQ(QtNameFilter("Texts|*.txt;*.doc"), QStringLiteral("Texts (*.[tT][xX][tT] *.[dD][oO][cC])"));
  EXPECT_EQ(QtNameFilter("*.a1"), QStringLiteral("*.a1 (*.[aA]1)"));
  EXPECT_EQ(QtNameFilter(""), QString());
}

TEST(QtUiMapping, FontsGoBothWays) {
  const FontSpec spec{"DejaVu Sans", 9.5, true, true};
  // Going to a QFont and back must lose nothing, the half point included.
  EXPECT_EQ(SpecFromFont(FontFromSpec(spec)), spec);
  const FontSpec plain{"DejaVu Serif", 12, false, false};
  EXPECT_EQ(SpecFromFont(FontFromSpec(plain)), plain);
}

TEST(QtUi, BusyPointerIsSetOnceAndTakenBackOnce) {
  QtUi ui;
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  ui.SetBusy(true);
  // Qt keeps override cursors on a stack, so a second push would need a second pop. One
  // SetBusy(false) must be enough, and one more must do no harm.
  ui.SetBusy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.SetBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ui.SetBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// One real box, answered by a timer: the mapping functions must be what the box uses.
TEST(QtUi, MessageBoxShowsPlainTextAndAnswersEscapeWithNo) {
  QtUi ui;
  QString shownText, shownTitle;
  QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
  QString defaultText;
  Qt::TextFormat format = Qt::AutoText;
  // Queued before MsgBox is called, it runs once the box's own event loop is going.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<MessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box came up";
      return;
    }
    // The checks come after MsgBox has returned, when the box may be gone, so what it shows is
    // copied out here.
    shownText = box->text();
    shownTitle = box->windowTitle();
    shownIcon = box->icon();
    format = box->textLabel()->textFormat();
    if (box->defaultButton()) defaultText = box->defaultButton()->text();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  // A second timer ends a box left open, so a fault fails the test instead of hanging it.
  QTimer::singleShot(5000, [] {
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
  });
  // The tags must appear as typed, the carriage return must break the line, and the empty title
  // must bring up the program's own.
  const int answer = ui.MsgBox("Delete <b>a.txt</b>?\rSure?", mb::kYesNo | mb::kQuestion | mb::kDefaultButton2, "");
  EXPECT_EQ(answer, mb::kNo);
  EXPECT_EQ(shownText, QStringLiteral("Delete <b>a.txt</b>?\nSure?"));
  EXPECT_EQ(shownTitle, QStringLiteral("Dovra"));
  EXPECT_EQ(shownIcon, QMessageBox::Question);
  EXPECT_EQ(format, Qt::PlainText);
  // Button texts can hold an ampersand that marks the shortcut letter, so it is taken out before
  // comparing.
  EXPECT_EQ(defaultText.remove(QLatin1Char('&')), QStringLiteral("No"));
}

TEST(MsgBoxFit, TheTextIsShownWholeWhereItFitsAndScrollsWhereItDoesNot) {
  struct Case {
    const char* name;
    QSize text;
    QSize room;
    MsgBoxTextArea fit;
  };
  // 80 across and 60 down go to the icon, the buttons and the margins; a bar is 15 thick, so
  // the text has 1200 x 740 of a 1280 x 800 screen.
  const Case cases[] = {
      {"fits", {600, 100}, {1280, 800}, {{600, 100}, false, false}},
      {"as wide as the room", {1200, 100}, {1280, 800}, {{1200, 100}, false, false}},
      {"a pixel wider: across", {1201, 100}, {1280, 800}, {{1200, 115}, true, false}},
      {"taller: down", {600, 800}, {1280, 800}, {{615, 740}, false, true}},
      {"taller, and the bar down leaves too little across", {1190, 800}, {1280, 800}, {{1200, 740}, true, true}},
      {"wider, and the bar across leaves too little down", {2000, 730}, {1280, 800}, {{1200, 740}, true, true}},
      {"a screen smaller than the box's own parts", {600, 100}, {50, 50}, {{1, 1}, true, true}},
  };
  // A bar takes 15 from the other direction, which can call for the second bar. Text 1190 wide and
  // 800 tall needs a bar down, leaving 1185 across, too little, so both appear. Text 730 tall with
  // a bar across has 725 left of 740, with the same result. With a bar across alone, the area
  // grows by the bar: 100 tall becomes 115. A room smaller than the box's own parts still gives 1
  // by 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MsgBoxTextArea fit = FitMsgBoxText(c.text, QSize(80, 60), c.room, 15);
    EXPECT_EQ(fit.size, c.fit.size);
    EXPECT_EQ(fit.scrollsAcross, c.fit.scrollsAcross);
    EXPECT_EQ(fit.scrollsDown, c.fit.scrollsDown);
  }
}

// What a real box shows of `text`, looked at while it is open: the label that holds the text
// and the box around it. Nothing is answered; Escape closes it.
struct ShownBox {
  QRect box;
  QSize label;
  // Starts with the default font's metrics and is replaced by those of the label, once that is
  // found.
  QFontMetrics metrics{QFont()};
  bool scrollsAcross = false;
};

// Opens a real box, measures it from a timer while it is up and closes it with Escape. If no label
// holds the text, the label size stays invalid and the callers' width checks fail.
ShownBox ShowAndLook(const std::string& text) {
  ShownBox shown;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      ADD_FAILURE() << "no message box came up";
      return;
    }
    for (QLabel* label : box->findChildren<QLabel*>()) {
      // A message box has other labels, for instance for its icon, so the right one is known by
      // its converted text.
      if (label->text() != MsgBoxText(text)) continue;
      shown.label = label->size();
      shown.metrics = label->fontMetrics();
    }
    // The frame counts as part of the box, because the whole window has to fit the screen.
    shown.box = box->frameGeometry();
    // A box without a scroll area leaves the flag at false.
    if (auto* area = box->findChild<QScrollArea*>()) shown.scrollsAcross = area->horizontalScrollBar()->isVisible();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  QTimer::singleShot(5000, [] {
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
  });
  // Over a main window, as Dovra shows its boxes.
  QWidget owner;
  // The owner is declared before the QtUi that points to it, so it is destroyed after it.
  owner.show();
  QtUi ui;
  ui.setParentWindow(&owner);
  ui.MsgBox(text, mb::kYesNoCancel | mb::kInformation, "Copying a_rather_long_file_name_x.txt to C:\\");
  return shown;
}

// Measures every line unwrapped in the font the label really used, which gives the least width
// that avoids wrapping.
int WidestLine(const std::vector<std::string>& lines, const QFontMetrics& metrics) {
  int widest = 0;
  for (const std::string& line : lines) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(line)));
  }
  return widest;
}

// Puts carriage returns between the lines and none at the end. An empty line in the middle gives
// two in a row.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r") + line;
  return text;
}

// The question of Copy for a file that exists: QMessageBox wrapped each details line past half
// the screen (time and attributes on a line of their own) and broke the folder mid-word.
TEST(QtUi, TheExistingFileQuestionKeepsEachLineWholeInABoxAsWideAsItsLongestLine) {
  const std::vector<std::string> lines = {
      "Source : a_rather_long_file_name_x.txt   136 864   12/21/26   12:35:58   A",
      "Target  : a_rather_long_file_name_x.txt   136 864   03/01/24   10:00:00   A",
      "",
      "This file already exists in your  target directory C:\\TMP\\LETTERS\\Aerger_und_mehr_2024\\",
      "but needs backup!",
      "Copy this file ?"};
  const ShownBox shown = ShowAndLook(Joined(lines));
  const int widest = WidestLine(lines, shown.metrics);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // These two assertions check the test's own text against the screen: long enough that wrapping
  // would show, short enough that no scrolling is needed.
  ASSERT_GT(widest, std::min(screen.width() / 2, 500)) << "the text must be wide enough to be wrapped";
  ASSERT_LT(widest + 200, screen.width()) << "the text must fit the screen";
  EXPECT_GE(shown.label.width(), widest) << "a line is wrapped or cut";
  // Six lines must stay below the height of seven; a single wrapped line would reach it.
  EXPECT_LT(shown.label.height(), static_cast<int>(lines.size() + 1) * shown.metrics.lineSpacing())
      << "a line is wrapped";
  EXPECT_FALSE(shown.scrollsAcross);
  EXPECT_LT(shown.box.width(), widest + 200) << "the box is wider than its longest line needs";
}

TEST(QtUi, ALineTooLongForTheScreenScrollsWholeInsteadOfBreaking) {
  // The folder has 105 characters and no blank, so it could be broken in mid-word at best.
  const std::string folder = "C:\\" + std::string(40, 'F') + "\\" + std::string(60, 'G') + "\\";
  const std::vector<std::string> lines = {"Source : A.TXT   1 234   12/21/26   12:35:58   A",
                                          "This file already exists in your  target directory " + folder,
                                          "Copy this file ?"};
  const ShownBox shown = ShowAndLook(Joined(lines));
  const int widest = WidestLine(lines, shown.metrics);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_GT(widest, screen.width()) << "the folder line must be too long for the screen";
  EXPECT_LE(shown.box.width(), screen.width());
  // The label keeps its full width inside the scroll area, so it is wider than the box, which must
  // stay within the screen.
  EXPECT_GE(shown.label.width(), widest) << "the folder line is wrapped or cut";
  EXPECT_LT(shown.label.height(), static_cast<int>(lines.size() + 1) * shown.metrics.lineSpacing())
      << "a line is wrapped";
  EXPECT_TRUE(shown.scrollsAcross);
}

// zip adds to an archive that exists, so the save dialog has nothing to ask about it (its
// own question offered to "replace" it).
TEST(QtUi, SaveDialogTakesAnExistingFileWithoutAQuestion) {
  testing::TestDrives t;
  // The archive has to exist beforehand, or there would be nothing to ask about.
  t.file("C:\\WORK\\OLD.zip", "an archive");
  QtUi ui;
  QString question;
  QTimer watch;  // answers a question, should one come
  // Looks again every 20 milliseconds, since a question would open inside the accept call and hold
  // it up. Its text is kept for the check at the end.
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    question = box->text();
    box->close();
  });
  QTimer guard;  // ends a dialog left open, so a fault fails the test instead of hanging it
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
  });
  guard.start(5000);
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no file dialog came up";
      return;
    }
    // Must start before the accept below, which would not return while a question is open.
    watch.start();
    // QFileDialog makes accept protected, so it is called by name; the direct connection runs it
    // at once on this thread.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  FileDialogSpec spec;
  spec.title = "Enter ZIP file name !";
  spec.filter = "ZIP archives (*.zip)|*.zip";
  spec.initialDir = "C:\\WORK";
  spec.fileName = "OLD.zip";
  const std::string chosen = ui.SaveDialog(spec);
  watch.stop();
  guard.stop();
  EXPECT_EQ(question.toStdString(), "") << "the dialog asked";
  EXPECT_EQ(chosen, "C:\\WORK\\OLD.zip");
}

// The work of a copy runs aside while the window goes on: a timer of the window fires in the
// middle of it (a Stop button would be pressed so), and what the work throws reaches the caller.
TEST(QtUi, WaitWhileKeepsTheWindowLiveAndHandsOnWhatTheWorkThrows) {
  QtUi ui;
  // Atomic because the timer sets the flags on this thread while the work may read them on
  // another.
  std::atomic<bool> timerFired = false;
  std::atomic<bool> stop = false;
  QTimer::singleShot(10, [&] {
    timerFired = true;
    stop = true;
  });
  ui.WaitWhile([&] {
    // The loop ends at the stop flag or after 5000 short sleeps, so a window that stands still
    // fails the test instead of hanging it.
    for (int ms = 0; ms < 5000 && !stop; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_TRUE(timerFired) << "the work ended only when a timer of this thread fired";
  // The exception must come out of WaitWhile itself with its type kept, so a caller can catch it
  // as if the work had run in place.
  EXPECT_THROW(ui.WaitWhile([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
}

}  // namespace
}  // namespace dovra
