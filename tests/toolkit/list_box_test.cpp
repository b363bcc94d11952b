/*
 * Drives a multi-select list widget through its own methods, the Qt view and model under it, and
 * hand-made mouse and key events, then checks how Qt keys turn into older numeric key codes. The
 * fixture shows one box of fixed size, and its helpers find a row's rectangle in the view and send
 * events there, so entries must be added and laid out before a press. Signal counters connected
 * ahead of an action tell a user's click from a change made by program. The later tests compare
 * grid width and drawn text with font metrics and rendered pixels.
 */
#include "toolkit/list_box.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "tests/support/ink.h"

namespace dovra {
namespace {

// The row number is part of the name, so Names(10) ends with "FILE9.TXT" and a returned text shows
// by itself which row it came from.
std::vector<std::string> Names(int n, const std::string& prefix = "FILE") {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) names.push_back(prefix + std::to_string(i) + ".TXT");
  return names;
}

class ListBoxTest : public ::testing::Test {
 protected:
  // Several tests read rectangles, grid sizes and painted text, so the box gets a known size and
  // is shown before a test body runs.
  ListBoxTest() {
    box.resize(600, 300);
    box.show();
  }

  // Item views may put their layout off to a later event. Doing it at once and then draining the
  // queue keeps CenterOf from reading rectangles of an older layout.
  void LayOut() {
    box.view()->doItemsLayout();
    QApplication::processEvents();
  }

  // Gives viewport coordinates, which is what Press needs. Call LayOut after adding entries, or
  // the rectangle may not be that of the row yet.
  QPoint CenterOf(int row) const {
    return box.view()->visualRect(box.view()->model()->index(row, 0)).center();
  }

  // Sends a press and a release at the same spot, straight to the viewport, where an item view
  // takes its mouse input. The press lists the button as held and the release lists none, as Qt
  // reports the state after the event. sendEvent returns when the event has been handled, so a
  // test can check right away.
  void Press(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint pos = CenterOf(row);
    QWidget* viewport = box.view()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos), button, button, modifiers);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, viewport->mapToGlobal(pos), button, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(viewport, &release);
  }

  // Keys go to the view itself, not to its viewport. There is no release event, so handlers are
  // exercised by the press alone.
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(box.view(), &press);
  }

  ListBox box;
};

TEST_F(ListBoxTest, BulkAddOfAHundredThousandEntriesIsOneInsertion) {
  int inserted = 0, clicked = 0;
  // Both counters are connected before the entries go in. An insertion done row by row would bring
  // 100000 rowsInserted signals instead of the single one expected below.
  QObject::connect(box.view()->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  QObject::connect(&box, &ListBox::clicked, [&] { ++clicked; });
  box.setColumns(4);
  box.addItems(Names(100000));
  EXPECT_EQ(inserted, 1);
  ASSERT_EQ(box.listCount(), 100000);
  EXPECT_EQ(box.list(0), "FILE0.TXT");
  EXPECT_EQ(box.list(99999), "FILE99999.TXT");
  // Reads the row through the model as well, since that is where the view gets its text; the
  // checks above went through the box's own list.
  EXPECT_EQ(box.view()->model()->data(box.view()->model()->index(54321, 0)).toString(), "FILE54321.TXT");
  LayOut();

  box.setAllSelected(true);
  EXPECT_EQ(box.selCount(), 100000);
  EXPECT_TRUE(box.selected(77777));
  box.setAllSelected(false);
  EXPECT_EQ(box.selCount(), 0);
  EXPECT_EQ(clicked, 0) << "selection by program must not look like a user's click";
}

TEST_F(ListBoxTest, SelectionByIndex) {
  box.addItems(Names(10));
  box.setSelected(2, true);
  box.setSelected(7, true);
  box.setSelected(3, true);
  // Row 3 is switched on and off again, so rows 2 and 7 are what should remain.
  box.setSelected(3, false);
  // Rows run from 0 to 9, so -1 and 10 lie just outside on either side. They must neither throw
  // nor be counted.
  box.setSelected(-1, true);
  box.setSelected(10, true);
  EXPECT_EQ(box.selCount(), 2);
  EXPECT_EQ(box.selectedRows(), (std::vector<int>{2, 7}));
  EXPECT_TRUE(box.selected(2));
  EXPECT_FALSE(box.selected(3));
  EXPECT_FALSE(box.selected(10));
  box.setAllSelected(true);
  // Taking row 0 out of a full selection of ten leaves nine, and the lowest selected row becomes
  // 1.
  box.setSelected(0, false);
  EXPECT_EQ(box.selCount(), 9);
  EXPECT_EQ(box.selectedRows().front(), 1);
}

TEST_F(ListBoxTest, ClearEmptiesListSelectionAndFocus) {
  box.addItems(Names(5));
  box.setListIndex(3);
  box.setSelected(3, true);
  EXPECT_EQ(box.listIndex(), 3);
  box.clear();
  EXPECT_EQ(box.listCount(), 0);
  EXPECT_EQ(box.selCount(), 0);
  EXPECT_EQ(box.listIndex(), -1);
  // An empty list has no row 0, and reading text by a bad index throws, unlike selected(), which
  // answers false for one.
  EXPECT_THROW(box.list(0), std::out_of_range);
  // The first entry after a clear must land in row 0 again.
  box.addItem("ONE");
  EXPECT_EQ(box.list(0), "ONE");
}

TEST_F(ListBoxTest, ColumnsFlowTopToBottomThenSideways) {
  box.setColumns(3);
  box.addItems(Names(200));
  LayOut();
  const QListView* view = box.view();
  // maximumViewportSize is the room without scroll bars, so the expected cell width does not
  // change when a bar appears. The division drops the remainder: 598 pixels would give cells of
  // 199.
  EXPECT_EQ(view->gridSize().width(), view->maximumViewportSize().width() / 3);
  const QRect first = view->visualRect(view->model()->index(0, 0));
  const QRect second = view->visualRect(view->model()->index(1, 0));
  EXPECT_EQ(second.x(), first.x());
  EXPECT_GT(second.y(), first.y());
  // Counts the whole cells that fit down the viewport. With 10 of them, rows 0 to 9 fill the first
  // column and row 10 starts the second, at the top and one grid width to the right.
  const int perColumn = view->viewport()->height() / view->gridSize().height();
  ASSERT_GT(perColumn, 1);
  const QRect nextColumn = view->visualRect(view->model()->index(perColumn, 0));
  EXPECT_EQ(nextColumn.y(), first.y());
  EXPECT_EQ(nextColumn.x(), first.x() + view->gridSize().width());

  // A count of zero is raised to one column.
  box.setColumns(0);
  EXPECT_EQ(box.columns(), 1);
}

TEST_F(ListBoxTest, OneColumnIsAsWideAsItsLongestLine) {
  box.setColumns(1);
  const std::string longLine(300, 'W');
  box.addItems({"short", longLine, "mid"});
  const QFontMetrics metrics(box.view()->font());
  EXPECT_GE(box.view()->gridSize().width(), metrics.horizontalAdvance(QString::fromStdString(longLine)));
  // With the long line gone the width must fall again; a maximum that merely grows would fail
  // here.
  box.clear();
  EXPECT_LT(box.view()->gridSize().width(), metrics.horizontalAdvance(QString::fromStdString(longLine)));
}

// At 7.8 points DejaVu Sans puts the dots of "Ä" above its ascent, and an entry of the font's
// height lost them: "Ärger.txt" showed as "Arger.txt".
TEST_F(ListBoxTest, TheDotsOfAnAccentedCapitalAreDrawnAtSmallSizes) {
  // The box is shared by both rounds, so it is cleared in each, and the two names are rows 0 and 1
  // every time.
  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    QFont font("DejaVu Sans");
    font.setPointSizeF(7.8);
    font.setBold(bold);
    // Another font put in its place would have other heights and prove nothing about this one.
    if (QFontInfo(font).family() != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed";
    box.setListFont(font);
    box.clear();
    box.addItems({"Arger.txt", "\xc3\x84rger.txt"});
    LayOut();
    QWidget& viewport = *box.view()->viewport();
    // The two names differ in nothing but the dots, so more ink in the second row means the dots
    // were drawn.
    const int plain = testing::InkIn(viewport, box.view()->visualRect(box.view()->model()->index(0, 0)));
    const int dotted = testing::InkIn(viewport, box.view()->visualRect(box.view()->model()->index(1, 0)));
    ASSERT_GT(plain, 0) << "nothing was drawn";
    EXPECT_GT(dotted, plain) << "the dots of the A are cut off";
  }
}

TEST_F(ListBoxTest, AChangedEntryKeepsItsSelectionAndOneColumnFollowsItsLength) {
  box.setColumns(1);
  const std::string longLine(300, 'W');
  box.addItems({"short", longLine, "mid"});
  box.setSelected(2, true);
  const QFontMetrics metrics(box.view()->font());
  const auto widthOf = [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); };

  // Row 2 now beats row 1 by two letters, so the column has to widen for the changed entry.
  box.setList(2, longLine + "WW");
  EXPECT_EQ(box.list(2), longLine + "WW");
  EXPECT_TRUE(box.selected(2));
  const int widened = box.view()->gridSize().width();
  EXPECT_GE(widened, widthOf(longLine + "WW"));
  // Shortening row 2 makes row 1 the longest again: the width must drop below the widened one and
  // still hold 300 letters.
  box.setList(2, "mid");
  EXPECT_LT(box.view()->gridSize().width(), widened) << "the column kept the old longest width";
  EXPECT_GE(box.view()->gridSize().width(), widthOf(longLine));
  EXPECT_THROW(box.setList(3, "x"), std::out_of_range);
}

TEST_F(ListBoxTest, UserClickSelectsAndReportsButtons) {
  box.addItems(Names(20));
  LayOut();
  int clicked = 0;
  std::vector<int> mouse;
  QObject::connect(&box, &ListBox::clicked, [&] { ++clicked; });
  QObject::connect(&box, &ListBox::mouseDown, [&](int button, QPoint) { mouse.push_back(button); });
  Press(4, Qt::LeftButton);
  EXPECT_EQ(box.selectedRows(), std::vector<int>{4});
  EXPECT_EQ(box.listIndex(), 4);
  // How many signals one click raises is left open; at least one must come.
  EXPECT_GE(clicked, 1);
  EXPECT_EQ(mouse, std::vector<int>{1});

  Press(6, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(box.selectedRows(), (std::vector<int>{4, 6}));

  // Reset so that the right button press is counted alone. The button list goes on growing: left,
  // Ctrl with left and right give 1, 1, 2.
  clicked = 0;
  Press(9, Qt::RightButton);
  EXPECT_EQ(mouse, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(box.selectedRows(), (std::vector<int>{4, 6})) << "the right button must leave the selection";
  EXPECT_EQ(clicked, 0);
}

TEST_F(ListBoxTest, CommandLettersLeaveTheSelectionAlone) {
  // The names begin with the letters pressed below, so a jump by first letter would show: C would
  // go to row 1 and M to row 2.
  box.addItems({"ALPHA.TXT", "COPY.TXT", "MOVE.TXT"});
  LayOut();
  box.setSelected(0, true);
  box.setListIndex(0);
  std::vector<int> keys;
  QObject::connect(&box, &ListBox::keyDown, [&](int key) { keys.push_back(key); });
  Key(Qt::Key_C);
  Key(Qt::Key_M);
  Key(Qt::Key_Delete);
  EXPECT_EQ(keys, (std::vector<int>{'C', 'M', 46}));
  EXPECT_EQ(box.selectedRows(), std::vector<int>{0});
  EXPECT_EQ(box.listIndex(), 0);
}

// The keypad modifier decides between codes for the same Qt key: a period gives 190, on the keypad
// 110, and keypad digits count up from 96. Some Qt values equal an older code of another key, such
// as the open parenthesis, 40, which is Down; those are moved up by kUnmappedKeyBase.
TEST(OldKeyCode, KeysAsTheHandlersKnowThem) {
  const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
  const struct {
    const char* name;
    int qt;
    Qt::KeyboardModifiers modifiers;
    int old;
  } cases[] = {
      {"Delete", Qt::Key_Delete, {}, 46},
      {"keypad Delete", Qt::Key_Delete, keypad, 46},
      {"Return", Qt::Key_Return, {}, 13},
      {"keypad Enter", Qt::Key_Enter, keypad, 13},
      {"Escape", Qt::Key_Escape, {}, 27},
      {"C", Qt::Key_C, {}, 'C'},
      {"Shift+T", Qt::Key_T, Qt::ShiftModifier, 'T'},
      {"Ctrl+M", Qt::Key_M, Qt::ControlModifier, 'M'},
      {"5", Qt::Key_5, {}, '5'},
      {"blank", Qt::Key_Space, {}, ' '},
      {"period is not Delete", Qt::Key_Period, {}, 190},
      {"keypad period", Qt::Key_Period, keypad, 110},
      {"keypad decimal comma", Qt::Key_Comma, keypad, 110},
      {"comma", Qt::Key_Comma, {}, 188},
      {"minus is not Insert", Qt::Key_Minus, {}, 189},
      {"keypad minus", Qt::Key_Minus, keypad, 109},
      {"keypad plus", Qt::Key_Plus, keypad, 107},
      {"keypad 0", Qt::Key_0, keypad, 96},
      {"keypad 9", Qt::Key_9, keypad, 105},
      {"open parenthesis is not Down", Qt::Key_ParenLeft, {}, kUnmappedKeyBase + Qt::Key_ParenLeft},
      {"keypad Home", Qt::Key_Home, keypad, kUnmappedKeyBase + Qt::Key_Home},
      {"F5", Qt::Key_F5, {}, kUnmappedKeyBase + Qt::Key_F5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OldKeyCode(c.qt, c.modifiers), c.old);
  }
}

// Only Delete, Enter, Escape and the letters may give the codes the commands listen for.
TEST(OldKeyCode, NoOtherKeyCollidesWithACommandCode) {
  const int commandCodes[] = {46, 13, 27, 'C', 'M', 'R', 'T'};
  const auto allowed = [](int qt, int code) {
    return (code == 46 && qt == Qt::Key_Delete) || (code == 13 && (qt == Qt::Key_Return || qt == Qt::Key_Enter)) ||
           (code == 27 && qt == Qt::Key_Escape) || code == qt;
  };
  int checked = 0;
  for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
    // From 0x20 to 0xff Qt's key values match Latin-1 characters, the range where a raw value
    // could pass for a small older code.
    for (int qt = 0x20; qt <= 0xff; ++qt) {
      const int code = OldKeyCode(qt, modifiers);
      for (const int command : commandCodes) {
        if (code != command) continue;
        EXPECT_TRUE(allowed(qt, code) && !modifiers.testFlag(Qt::KeypadModifier))
            << "Qt key " << qt << (modifiers ? " on the keypad" : "") << " gives command code " << code;
      }
      ++checked;
    }
  }
  // 224 keys under two modifier sets make 448 checks; the bound shows that the loops really ran.
  EXPECT_GT(checked, 400);
}

TEST(ListBoxToolTip, AnEntryCutByItsColumnShowsWholeAsItsTip) {
  ListBox box;
  // A width of 300 gives three columns about a hundred pixels each, too narrow for the long name.
  box.resize(300, 200);
  box.show();
  const std::string longName = "a name far too long for a column of a hundred pixels.txt";
  box.addItems({"A.TXT", longName, "B.TXT"});
  struct Case {
    const char* name;
    int columns;
    std::vector<std::string> tips;
  } cases[] = {
      {"three columns cut the long name", 3, {"", longName, ""}},
      {"one column scrolls sideways and cuts nothing", 1, {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.setColumns(c.columns);
    // Lets the layout that follows a change of columns finish before widths are compared.
    QCoreApplication::processEvents();
    for (int i = 0; i < box.listCount(); ++i) EXPECT_EQ(box.cutEntryAt(i), c.tips[static_cast<size_t>(i)]) << i;
  }
  // Row 3 is one past the last entry and gives an empty tip, no exception.
  EXPECT_EQ(box.cutEntryAt(3), "");
}

}  // namespace
}  // namespace dovra
