#include "toolkit/qt_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <set>

#include <gtest/gtest.h>

#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using SB = QMessageBox::StandardButton;

struct ButtonsCase {
  const char* name;
  int buttons;
  QList<SB> shown;
  SB defaultButton;
  SB escapeButton;
};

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
    std::set<int> answers;
    for (SB b : MsgBoxLayoutFor(buttons).buttons) answers.insert(MsgBoxAnswerFor(b));
    EXPECT_EQ(answers.size(), static_cast<size_t>(MsgBoxLayoutFor(buttons).buttons.size())) << buttons;
  }
}

TEST(QtUiMapping, CarriageReturnsBreakLinesAndTabsStay) {
  EXPECT_EQ(MsgBoxText("PATH:\tC:\\\rNAME:\tA.TXT"), QStringLiteral("PATH:\tC:\\\nNAME:\tA.TXT"));
  EXPECT_EQ(MsgBoxText("one\r\ntwo"), QStringLiteral("one\ntwo"));
  EXPECT_EQ(MsgBoxText("one\r\rtwo\n"), QStringLiteral("one\n\ntwo\n"));
  EXPECT_EQ(MsgBoxText(""), QString());
  EXPECT_EQ(MsgBoxText("Gr\xc3\xbc\xc3\x9f" "e"), QStringLiteral(u"Grüße"));
}

TEST(QtUiMapping, EmptyTitleShowsTheProgramsTitle) {
  EXPECT_EQ(MsgBoxTitle(""), QStringLiteral("Dovra"));
  EXPECT_EQ(MsgBoxTitle("File information"), QStringLiteral("File information"));
}

TEST(QtUiMapping, FileFiltersMatchWithoutCaseAndStarDotStarIsEverything) {
  EXPECT_EQ(QtNameFilter("Zip files (*.zip)|*.zip|All files (*.*)|*.*"),
            QStringLiteral("Zip files (*.zip) (*.[zZ][iI][pP]);;All files (*.*) (*)"));
  EXPECT_EQ(QtNameFilter("Texts|*.txt;*.doc"), QStringLiteral("Texts (*.[tT][xX][tT] *.[dD][oO][cC])"));
  EXPECT_EQ(QtNameFilter("*.a1"), QStringLiteral("*.a1 (*.[aA]1)"));
  EXPECT_EQ(QtNameFilter(""), QString());
}

TEST(QtUiMapping, FontsGoBothWays) {
  const FontSpec spec{"DejaVu Sans", 9.5, true, true};
  EXPECT_EQ(SpecFromFont(FontFromSpec(spec)), spec);
  const FontSpec plain{"DejaVu Serif", 12, false, false};
  EXPECT_EQ(SpecFromFont(FontFromSpec(plain)), plain);
}

TEST(QtUi, BusyPointerIsSetOnceAndTakenBackOnce) {
  QtUi ui;
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  ui.SetBusy(true);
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
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      ADD_FAILURE() << "no message box came up";
      return;
    }
    shownText = box->text();
    shownTitle = box->windowTitle();
    shownIcon = box->icon();
    format = box->textFormat();
    if (box->defaultButton()) defaultText = box->defaultButton()->text();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
  });
  // A second timer ends a box left open, so a fault fails the test instead of hanging it.
  QTimer::singleShot(5000, [] {
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
  });
  const int answer = ui.MsgBox("Delete <b>a.txt</b>?\rSure?", mb::kYesNo | mb::kQuestion | mb::kDefaultButton2, "");
  EXPECT_EQ(answer, mb::kNo);
  EXPECT_EQ(shownText, QStringLiteral("Delete <b>a.txt</b>?\nSure?"));
  EXPECT_EQ(shownTitle, QStringLiteral("Dovra"));
  EXPECT_EQ(shownIcon, QMessageBox::Question);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(defaultText.remove(QLatin1Char('&')), QStringLiteral("No"));
}

// zip adds to an archive that exists, so the save dialog has nothing to ask about it (its
// own question offered to "replace" it).
TEST(QtUi, SaveDialogTakesAnExistingFileWithoutAQuestion) {
  testing::TestDrives t;
  t.file("C:\\WORK\\OLD.zip", "an archive");
  QtUi ui;
  QString question;
  QTimer watch;  // answers a question, should one come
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
    watch.start();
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

}  // namespace
}  // namespace dovra
