// The viewer's text box driven by the keyboard as a user drives it: typing, line breaks,
// deleting, selecting, the clipboard, undo and redo, a read-only pane, and a text of many
// thousand lines scrolled to its end.

#include "fileops/text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollBar>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace dovra {
namespace {

// Each test gets a fresh pane of a fixed size, shown and focused. Keys are sent straight to it and
// handled before the call returns, so a test can check the result at once without running an event
// loop.
class TextPaneTest : public ::testing::Test {
 protected:
  TextPaneTest() {
    pane.resize(400, 300);
    pane.show();
    pane.setFocus();
  }

  // Sends the press without a release. The text is what the key would type; it stays empty for
  // keys that move, delete or act as shortcuts.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&pane, &press);
  }
  // One event per QChar with key 0, so the pane has nothing but the text to go by. A letter
  // outside the basic plane would arrive as two halves; the tests type ASCII.
  void Type(const QString& text) {
    for (const QChar c : text) Key(0, Qt::NoModifier, QString(c));
  }
  std::string Shown() const { return pane.toPlainText().toStdString(); }

  TextPane pane;
};

TEST_F(TextPaneTest, TypingLineBreaksAndDeletingLikeATextBox) {
  pane.setPlainText("ab\ncd");
  // A position is line and column, both from 0, so this puts the caret between a and b.
  pane.setCursorPosition({0, 1});
  Type("X");
  EXPECT_EQ(Shown(), "aXb\ncd");
  Key(Qt::Key_Return);
  EXPECT_EQ(Shown(), "aX\nb\ncd");
  EXPECT_EQ(pane.cursorPosition(), (TextPane::Position{1, 0}));
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Shown(), "aXb\ncd") << "Backspace at a line's start joins it to the line before";
  // After the Backspace the caret stands behind X; End takes it behind b, where Delete meets the
  // line break.
  Key(Qt::Key_End);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Shown(), "aXbcd") << "Delete at a line's end joins the next line";
  Key(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(Shown(), "aXb\tcd") << "Tab is typed, not a move to the next control";
}

TEST_F(TextPaneTest, BackspaceTakesBackOneLetterOfSeveralBytes) {
  // The literal is split because e is a hex digit: written together, \x9F and e would be read as
  // one escape.
  pane.setPlainText(QString::fromUtf8("Gr\xC3\xB6\xC3\x9F" "e"));
  // Columns count bytes, not letters: G and r take one each, ö and ß two each, which makes 6.
  pane.setCursorPosition({0, 6});  // after ß
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Shown(), "Gr\xC3\xB6" "e");
  // Left must go over both bytes of ö, from column 4 to 2, and Delete must take both; half a
  // letter would leave broken UTF-8.
  Key(Qt::Key_Left);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Shown(), "Gre");
}

TEST_F(TextPaneTest, SelectionTheClipboardUndoAndRedo) {
  pane.setPlainText("one two\nthree");
  // The caret starts at the top of a newly set text, so three steps with Shift select "one".
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(pane.selectedText().toStdString(), "one");
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Shown(), " two\nthree");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "one");
  Key(Qt::Key_End, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shown(), " two\nthreeone");

  // \r\n is one break and a lone \r another, so the paste adds two line breaks, not three.
  QGuiApplication::clipboard()->setText("A\r\nB\rC");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shown(), " two\nthreeoneA\nB\nC") << "pasted line ends become the pane's";

  Type("xyz");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), " two\nthreeoneA\nB\nC") << "the letters typed go back in one step";
  // Three steps are left after the typing: the paste of A, B and C, the paste of "one", and the
  // cut. The third undo brings back the cut word together with its selection.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), "one two\nthree");
  EXPECT_EQ(pane.selectedText().toStdString(), "one") << "undo puts the selection back";
  // One redo repeats the cut alone; the two pastes stay undone.
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Shown(), " two\nthree");

  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), " two\nthree");
  // The n replaces the selected text and ends the selection; e and w are then put in behind it.
  Type("new");
  EXPECT_EQ(Shown(), "new") << "typing replaces the selection";
}

TEST_F(TextPaneTest, UpAndDownKeepTheColumn) {
  pane.setPlainText("long line\nab\nlong line too");
  // Both long lines begin with the same letters, so column 7 lies equally far right in each,
  // whatever the font. The pane must remember that place while the caret stands at column 2 of
  // "ab".
  pane.setCursorPosition({0, 7});
  Key(Qt::Key_Down);
  EXPECT_EQ(pane.cursorPosition(), (TextPane::Position{1, 2})) << "a shorter line: its end";
  Key(Qt::Key_Down);
  EXPECT_EQ(pane.cursorPosition(), (TextPane::Position{2, 7})) << "the column comes back";
}

TEST_F(TextPaneTest, AReadOnlyPaneTakesNoTypingButCopiesAndScrolls) {
  std::string lines;
  // 200 line breaks make 201 lines, the last one empty; the scroll check below counts with 201.
  for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\n";
  pane.setPlainText(QString::fromStdString(lines));
  pane.setReadOnly(true);
  Type("typed");
  Key(Qt::Key_Return);
  Key(Qt::Key_Backspace);
  // The clipboard gets a text of its own, so the last check passes only if copying really replaced
  // it.
  QGuiApplication::clipboard()->setText("pasted");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shown(), lines);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(pane.firstVisibleLine(), static_cast<size_t>(pane.visibleLineCount())) << "a page down";
  Key(Qt::Key_End, Qt::ControlModifier);
  // The last page is full: with 20 visible lines, for example, the first one would be 201 - 20 =
  // 181.
  EXPECT_EQ(pane.firstVisibleLine(), 201u - static_cast<size_t>(pane.visibleLineCount()));
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), lines);
}

// A file of many lines shows from its first line, and its last line is one key away: the
// scroll range counts every line, though only the lines in sight are ever laid out.
TEST_F(TextPaneTest, ALongTextScrollsToItsLastLine) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  ViewText text;
  // The whole text goes in as one block over all its bytes, without a trip through QString as with
  // setPlainText.
  text.Append(std::make_shared<const LineBlock>(ByteBuffer(bytes), 0, bytes.size()));
  pane.setText(std::move(text));
  const auto lines = static_cast<int>(pane.text().LineCount());
  ASSERT_EQ(lines, 100001);
  EXPECT_EQ(pane.firstVisibleLine(), 0u);
  // The bar moves in whole lines, and its greatest value is the first line of the last full page.
  EXPECT_EQ(pane.verticalScrollBar()->maximum(), lines - pane.visibleLineCount());
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(pane.cursorPosition(), (TextPane::Position{100000, 10}));
  EXPECT_EQ(pane.firstVisibleLine(), static_cast<size_t>(lines - pane.visibleLineCount()));
  // The line above is also 10 bytes long, so the caret stays at a line's end and the "!" is added
  // there. The line below must not change.
  Key(Qt::Key_Up);
  Type("!");
  EXPECT_EQ(std::string(pane.text().Line(99999)), "line 99998!");
  EXPECT_EQ(std::string(pane.text().Line(100000)), "line 99999");
  // The bar's value is the first visible line itself, and scrolling by the bar leaves the caret's
  // place behind.
  pane.verticalScrollBar()->setValue(50000);
  EXPECT_EQ(pane.firstVisibleLine(), 50000u);
}

}  // namespace
}  // namespace dovra
