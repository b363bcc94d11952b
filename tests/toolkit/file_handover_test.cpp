// Files as the desktop's programs exchange them: URLs of host paths both ways, the
// clipboard's cut and copy markers, the list's drag of its selection and its Ctrl+C, and a
// widget that takes dropped files.

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "toolkit/file_drops.h"
#include "toolkit/file_mime.h"
#include "toolkit/list_box.h"

namespace dovra {
namespace {

// The names hold what a URL would otherwise take as syntax (#, ?, %), a backslash, and the byte
// E9, which alone is no valid UTF-8 and would be lost in a detour through QString.
TEST(FileUrls, AHostPathGoesThereAndBackWithEveryByte) {
  const char* const paths[] = {"/tmp/plain.txt", "/tmp/with blank and #hash?.txt", "/tmp/100%.txt",
                               "/tmp/Müll/ä.txt", "/tmp/latin1-\xe9.txt", "/tmp/a\\b*[x].txt", "/"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    const QUrl url = FileUrlOf(path);
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(HostPathOf(url), std::string(path));
    // The second trip goes through the percent-encoded text, so a byte that survives only inside
    // the QUrl object fails here.
    EXPECT_EQ(HostPathOf(QUrl::fromEncoded(url.toEncoded())), std::string(path)) << "as a uri-list carries it";
  }
}

// A file URL counts as local with an empty host or localhost. Another host, or another scheme,
// gives nullopt even though the URL has a path that looks usable.
TEST(FileUrls, OnlyFilesOfThisComputerAreHostPaths) {
  struct Case {
    const char* url;
    std::optional<std::string> host;
  } const cases[] = {
      {"file:///home/u/a.txt", "/home/u/a.txt"},
      {"file://localhost/home/u/a.txt", "/home/u/a.txt"},
      {"file://otherhost/home/u/a.txt", std::nullopt},
      {"https://example.org/a.txt", std::nullopt},
      {"sftp://server/a.txt", std::nullopt},
      {"trash:///a.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(HostPathOf(QUrl(c.url)), c.host);
  }
}

// The same two files are written in three forms: the URL list, GNOME's text with the verb on its
// first line and one URL on each further line, and KDE's flag, where 0 means copy.
TEST(FileMime, FilesGoAsACopyWithoutAnyText) {
  std::unique_ptr<QMimeData> data(FilesMimeData({"/tmp/a.txt", "/tmp/b c.txt"}));
  EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/b%20c.txt")}));
  EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\nfile:///tmp/a.txt\nfile:///tmp/b%20c.txt");
  EXPECT_EQ(data->data("application/x-kde-cutselection"), "0");
  EXPECT_FALSE(data->formats().contains("text/plain")) << "a paste into a text field gets no bare name";
  // What the program puts on the clipboard must also read back as its own copy, with the same URLs
  // in the same order.
  const HandedUrls back = HandedUrlsOf(*data);
  EXPECT_EQ(back.urls, data->urls());
  EXPECT_FALSE(back.move);
}

// Either marker can turn a plain URL list into a move. GNOME's text must also do without a URL
// list: its first line gives the verb, the others the URLs, and the newline at its end must not
// add an empty URL.
TEST(FileMime, WhatOtherFileManagersPutThereCopiesOrMoves) {
  const QList<QUrl> urls = {QUrl("file:///tmp/a.txt"), QUrl("file:///tmp/b.txt")};
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    QList<QUrl> urls;
    bool move;
  } const cases[] = {
      {"a uri-list alone is a copy", [&](QMimeData& d) { d.setUrls(urls); }, urls, false},
      {"GNOME's copy", [&](QMimeData& d) {
         d.setUrls(urls);
         d.setData("x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt\nfile:///tmp/b.txt");
       }, urls, false},
      {"GNOME's cut", [&](QMimeData& d) {
         d.setUrls(urls);
         d.setData("x-special/gnome-copied-files", "cut\nfile:///tmp/a.txt\nfile:///tmp/b.txt");
       }, urls, true},
      {"GNOME's list alone", [&](QMimeData& d) {
         d.setData("x-special/gnome-copied-files", "cut\nfile:///tmp/a.txt\nfile:///tmp/b.txt\n");
       }, urls, true},
      {"KDE's cut", [&](QMimeData& d) {
         d.setUrls(urls);
         d.setData("application/x-kde-cutselection", "1");
       }, urls, true},
      {"KDE's copy", [&](QMimeData& d) {
         d.setUrls(urls);
         d.setData("application/x-kde-cutselection", "0");
       }, urls, false},
      {"text is no file", [&](QMimeData& d) { d.setText("/tmp/a.txt"); }, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so a marker set by one case can't carry over into the next.
    QMimeData data;
    c.fill(data);
    const HandedUrls handed = HandedUrlsOf(data);
    EXPECT_EQ(handed.urls, c.urls);
    EXPECT_EQ(handed.move, c.move);
  }
}

// --- The list: dragging its selection, Ctrl+C ---

class ListDragTest : public ::testing::Test {
 protected:
  // The rows must be laid out before a test asks for their rectangles, hence the explicit layout
  // and the run of the event loop.
  ListDragTest() {
    box.resize(600, 300);
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("FILE" + std::to_string(i) + ".TXT");
    box.addItems(names);
    box.show();
    box.view()->doItemsLayout();
    QApplication::processEvents();
    // The callback stands for the start of a drag: each call notes the rows selected at that
    // moment, and the tests count the calls. The data is empty as only the selection matters here.
    box.setDragData([this] {
      dragged.push_back(box.selectedRows());
      return new QMimeData;
    });
  }

  QRect RowRect(int row) const { return box.view()->visualRect(box.view()->model()->index(row, 0)); }
  // The event's own button is left in each case; what is held down is passed in buttons, which is
  // the left button for a press or move and none for a release.
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = box.view()->viewport();
    QMouseEvent event(type, pos, viewport->mapToGlobal(pos), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
  }
  void Press(QPoint pos, Qt::KeyboardModifiers modifiers = {}) {
    Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, modifiers);
  }
  void MoveTo(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::LeftButton); }
  void Release(QPoint pos) { Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton); }

  ListBox box;
  std::vector<std::vector<int>> dragged;
};

// The distance is measured from the edge of the pressed row, not from the point of the press. With
// a drag distance of 10, a pointer 9 pixels below the row still selects, and one 12 pixels below
// starts the drag.
TEST_F(ListDragTest, MovingSelectsUntilThePointerLeavesThePressedRowByTheDragDistance) {
  const int distance = QApplication::startDragDistance();
  const QRect row = RowRect(3);
  Press(row.center());
  MoveTo(QPoint(row.center().x(), row.bottom() + distance - 1));
  EXPECT_TRUE(dragged.empty()) << "still within the drag distance of the row";
  MoveTo(QPoint(row.center().x(), row.bottom() + distance + 2));
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0], std::vector<int>({3, 4})) << "what the moves selected, up to the drag";

  // Sideways along the row, farther than the drag distance from the press: still selecting.
  dragged.clear();
  // Drops the rows left from the drag, so that the {5} at the end comes from this press alone.
  box.setAllSelected(false);
  const QRect other = RowRect(5);
  Press(QPoint(other.left() + 1, other.center().y()));
  // Nearly the full width of the row is crossed, but the pointer never leaves it, so no drag may
  // start.
  MoveTo(QPoint(other.right() - 1, other.center().y()));
  Release(QPoint(other.right() - 1, other.center().y()));
  EXPECT_TRUE(dragged.empty());
  EXPECT_EQ(box.selectedRows(), std::vector<int>({5}));
}

// At the press on a selected row it is still open whether a drag or a click follows. The selection
// therefore stays whole until the release; narrowing it at the press would leave only row 4 to
// drag.
TEST_F(ListDragTest, ASelectionPressedOnIsDraggedWholeOrGoesToThatEntryWhenNoDragFollows) {
  box.selectRows({2, 4, 6});
  const QRect row = RowRect(4);
  Press(row.center());
  MoveTo(row.center() + QPoint(1, 1));
  EXPECT_EQ(box.selectedRows(), std::vector<int>({2, 4, 6})) << "a move within the row keeps the selection";
  MoveTo(QPoint(row.center().x(), row.bottom() + 3 * QApplication::startDragDistance()));
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0], std::vector<int>({2, 4, 6}));

  dragged.clear();
  // No release was sent after the drag, so this press also shows that the finished drag leaves
  // nothing behind that would make the click another one.
  Press(RowRect(6).center());
  Release(RowRect(6).center());
  EXPECT_TRUE(dragged.empty());
  EXPECT_EQ(box.selectedRows(), std::vector<int>({6})) << "a plain click selects that entry alone";
}

// Ctrl+C in the list copied the focused entry's name to the clipboard as text.
TEST_F(ListDragTest, CtrlCIsTheCopyKeyAndPutsNoNameOnTheClipboard) {
  QApplication::clipboard()->setText("before");
  // An item view's built-in Ctrl+C copies the text of its current item, so a row has to be current
  // for the test to notice that.
  box.setListIndex(3);
  std::vector<std::string> order;
  QObject::connect(&box, &ListBox::copyKey, [&] { order.push_back("copy key"); });
  QObject::connect(&box, &ListBox::keyDown, [&](int key) { order.push_back("key " + std::to_string(key)); });
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03");
  QApplication::sendEvent(box.view(), &press);
  // Both signals come, the copy key first; 67 is the value of Qt::Key_C.
  EXPECT_EQ(order, (std::vector<std::string>{"copy key", "key 67"}));
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

// --- A widget that takes dropped files ---

TEST(FileDrops, FilesDroppedWhereTheWidgetNamesATargetArriveAfterTheDrop) {
  QWidget widget;
  widget.resize(200, 100);
  widget.show();
  std::vector<std::string> arrived;
  // The first callback names the target at a point, here only in the left half of the 200 pixels,
  // and nullopt refuses the drop. The second gets the files together with that target.
  AcceptFileDrops(
      widget, [](QPoint at) { return at.x() < 100 ? std::optional<std::string>("LEFT") : std::nullopt; },
      [&](const HandedUrls& urls, const std::string& target) {
        arrived.push_back(target + " " + (urls.move ? "move" : "copy") + " " + urls.urls.front().toString().toStdString());
      });
  EXPECT_TRUE(widget.acceptDrops());
  // The drag events hold only a pointer to this data, so it has to outlive them.
  QMimeData data;
  data.setUrls({QUrl("file:///tmp/a.txt")});
  // Each case separates what the pointer shows during the drag from what the receiver is told. A
  // move needs both Shift and a source that offers it.
  struct Case {
    const char* name;
    QPoint at;
    Qt::KeyboardModifiers modifiers;
    Qt::DropActions offered;
    bool accepted;
    Qt::DropAction shown;  // while the drag moves
    bool move;
  } const cases[] = {
      {"a copy", {10, 10}, Qt::NoModifier, Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction, false},
      {"Shift moves", {10, 10}, Qt::ShiftModifier, Qt::CopyAction | Qt::MoveAction, true, Qt::MoveAction, true},
      {"Shift copies where the source allows no move", {10, 10}, Qt::ShiftModifier, Qt::CopyAction, true,
       Qt::CopyAction, false},
      {"no target there", {150, 10}, Qt::NoModifier, Qt::CopyAction, false, Qt::CopyAction, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrived.clear();
    // Qt hands a widget the moves of a drag only after its entry was taken.
    QDragEnterEvent enter(c.at, c.offered, &data, Qt::LeftButton, c.modifiers);
    QApplication::sendEvent(&widget, &enter);
    // Accepted even at x = 150, where there is no target: a refused entry would keep the later
    // moves away, including those over the left half.
    EXPECT_TRUE(enter.isAccepted()) << "files enter anywhere";
    QDragMoveEvent move(c.at, c.offered, &data, Qt::LeftButton, c.modifiers);
    QApplication::sendEvent(&widget, &move);
    EXPECT_EQ(move.isAccepted(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(move.dropAction(), c.shown);
    }
    QDropEvent drop(QPointF(c.at), c.offered, &data, Qt::LeftButton, c.modifiers);
    QApplication::sendEvent(&widget, &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted);
    // The handler is called from the event loop, so sendEvent returns with nothing delivered and
    // processEvents brings it.
    EXPECT_TRUE(arrived.empty()) << "not inside the drop's event";
    QApplication::processEvents();
    if (!c.accepted) {
      EXPECT_TRUE(arrived.empty());
      continue;
    }
    // For the case "Shift moves" the drag shows MoveAction and the handler gets "LEFT move", yet
    // the source is answered CopyAction; moving the files is left to the receiver.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "a source told of a move would delete its files";
    EXPECT_EQ(arrived,
              std::vector<std::string>({std::string("LEFT ") + (c.move ? "move" : "copy") + " file:///tmp/a.txt"}));
  }
  QMimeData text;
  text.setText("just text");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &enter);
  EXPECT_FALSE(enter.isAccepted()) << "no files, no drop";
}

}  // namespace
}  // namespace dovra
