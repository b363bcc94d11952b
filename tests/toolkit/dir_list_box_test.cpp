/*
 * Drives a DirListBox over a small tree of test drives and checks what it lists, when it emits
 * change, and how mouse and key events turn into its signals. The fixture creates the folders
 * first, then the box, and counts changes; tests move the box by path and read it back through its
 * own accessors or through the QListWidget inside it. Where a click or Backspace should open a
 * folder, the test plays the owner: its clicked handler calls setPath, which rebuilds the list
 * while the event is still being handled. The last tests call VisibleSubfolders with no widget at
 * all.
 */
#include "toolkit/dir_list_box.h"

#include <QApplication>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

class DirListBoxTest : public ::testing::Test {
 protected:
  // The names are created out of order and in mixed case so that sorting shows; .git and zfile.txt
  // are there only to be left out of the tree.
  DirListBoxTest() {
    t.dir("C:\\WORK\\LETTERS\\beta");
    t.dir("C:\\WORK\\LETTERS\\Alpha");
    t.dir("C:\\WORK\\LETTERS\\gamma");
    t.dir("C:\\WORK\\LETTERS\\.git");
    t.file("C:\\WORK\\LETTERS\\zfile.txt");
    t.dir("C:\\WORK\\OTHER");
    t.dir("C:\\TOOLS");
    box = std::make_unique<DirListBox>();
    box->resize(200, 300);
    box->show();
    connect();
  }

  // Inside the fixture the bare name connect means this method, so Qt's function has to be written
  // with QObject:: in front.
  void connect() {
    QObject::connect(box.get(), &DirListBox::change, [this] { ++changes; });
  }

  // One row as a test expects it. The defaulted comparison lets whole vectors be compared, and
  // GoogleTest finds PrintTo by argument lookup to print a readable row when they differ.
  struct Shown {
    std::string path;
    int level;
    bool open;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& s, std::ostream* os) {
      *os << s.path << " level " << s.level << (s.open ? " open" : " closed");
    }
  };
  std::vector<Shown> Entries() const {
    std::vector<Shown> shown;
    for (int i = 0; i < box->listCount(); ++i) shown.push_back({box->entryPath(i), box->entryLevel(i), box->entryIsOpen(i)});
    return shown;
  }

  QListWidget* list() const { return box->findChild<QListWidget*>(); }

  // Item views take mouse events on their viewport, so the position is in viewport coordinates.
  // The row must exist, as item() gives null past the end. A release carries NoButton as its state
  // because Qt no longer counts the released button as held.
  void Mouse(QEvent::Type type, int row, Qt::MouseButton button) {
    QListWidget* l = list();
    const QPoint pos = l->visualItemRect(l->item(row)).center();
    QMouseEvent event(type, pos, l->viewport()->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(l->viewport(), &event);
  }

  // Declared before the box, so the drives exist before it and are destroyed after it.
  TestDrives t;
  std::unique_ptr<DirListBox> box;
  int changes = 0;
};

TEST_F(DirListBoxTest, ShowsThePathsFoldersThenItsSubfoldersSorted) {
  box->setPath("C:\\WORK\\LETTERS");
  EXPECT_EQ(box->path(), "C:\\WORK\\LETTERS");
  const std::vector<Shown> expected = {
      {"C:\\", 0, true},
      {"C:\\WORK", 1, true},
      {"C:\\WORK\\LETTERS", 2, true},
      {"C:\\WORK\\LETTERS\\Alpha", 3, false},
      {"C:\\WORK\\LETTERS\\beta", 3, false},
      {"C:\\WORK\\LETTERS\\gamma", 3, false},
  };
  EXPECT_EQ(Entries(), expected) << "no hidden folder, no file, case-free order";
  EXPECT_EQ(box->currentIndex(), 2);
  EXPECT_EQ(list()->currentRow(), 2);
  EXPECT_EQ(list()->count(), 6);
  EXPECT_EQ(list()->item(4)->text(), "beta");
}

TEST_F(DirListBoxTest, TheRootShowsItsSubfolders) {
  t.dir("E:\\ZETA");
  t.dir("E:\\alpha");
  box->setPath("e:\\");
  EXPECT_EQ(box->path(), "E:\\");
  const std::vector<Shown> expected = {{"E:\\", 0, true}, {"E:\\alpha", 1, false}, {"E:\\ZETA", 1, false}};
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(box->currentIndex(), 0);
}

// Counts are compared with the count after the first setPath, so the test doesn't depend on where
// the box started.
TEST_F(DirListBoxTest, ChangeOnlyOnARealChange) {
  box->setPath("C:\\WORK");
  const int afterFirst = changes;
  box->setPath("C:\\WORK");
  box->setPath("c:\\work\\");
  // LETTERS\.. resolves to C:\WORK, so paths have to be compared in their resolved form, not as
  // typed.
  box->setPath("C:\\WORK\\LETTERS\\..");
  EXPECT_EQ(changes, afterFirst) << "the same folder written otherwise is no change";
  EXPECT_EQ(box->path(), "C:\\WORK");
  box->setPath("C:\\WORK\\OTHER");
  EXPECT_EQ(changes, afterFirst + 1);
  box->refresh();
  EXPECT_EQ(changes, afterFirst + 1);

  box->setPathSilently("c:\\work\\letters");
  EXPECT_EQ(changes, afterFirst + 1) << "a silent move raises no Change";
  EXPECT_EQ(box->path(), "C:\\WORK\\LETTERS");
  EXPECT_EQ(box->entryPath(box->currentIndex()), "C:\\WORK\\LETTERS");
  EXPECT_EQ(box->listCount(), 6) << "the tree shows the new path's folders";
  box->setPath("C:\\WORK\\OTHER");
  EXPECT_EQ(changes, afterFirst + 2) << "the next real move is a change again";
}

// Three rows are C:\, WORK and OTHER; NEW becomes the fourth only through refresh.
TEST_F(DirListBoxTest, RefreshFindsNewFoldersAndKeepsThePath) {
  box->setPath("C:\\WORK\\OTHER");
  EXPECT_EQ(box->listCount(), 3);
  t.dir("C:\\WORK\\OTHER\\NEW");
  box->refresh();
  EXPECT_EQ(box->path(), "C:\\WORK\\OTHER");
  ASSERT_EQ(box->listCount(), 4);
  EXPECT_EQ(box->entryPath(3), "C:\\WORK\\OTHER\\NEW");
}

TEST_F(DirListBoxTest, UnreadablePlacesShowWhatCanBeShown) {
  t.dir("A:\\SAVE");
  box->setPath("A:\\SAVE");
  EXPECT_EQ(box->path(), "A:\\SAVE");
  t.ejectDisk('A');
  EXPECT_NO_THROW(box->refresh());
  EXPECT_EQ(box->listCount(), 2);
  EXPECT_NO_THROW(box->setPath("Q:\\NOWHERE"));
  EXPECT_EQ(box->path(), "Q:\\NOWHERE");
  EXPECT_EQ(box->listCount(), 2);
  EXPECT_THROW(box->entryPath(2), std::out_of_range);
}

// Row 4 is beta. Its handler replaces the rows in the middle of the click, so exactly one entry in
// clicks shows that press and release together report once, and not again for whatever row now
// lies under the pointer.
TEST_F(DirListBoxTest, ASingleClickOpensEvenWhenTheOwnerRebuildsTheList) {
  box->setPath("C:\\WORK\\LETTERS");
  std::vector<int> clicks;
  QObject::connect(box.get(), &DirListBox::clicked, [&](int row) {
    clicks.push_back(row);
    box->setPath(box->entryPath(row));
  });
  Mouse(QEvent::MouseButtonPress, 4, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, 4, Qt::LeftButton);
  EXPECT_EQ(clicks, std::vector<int>{4});
  EXPECT_EQ(box->path(), "C:\\WORK\\LETTERS\\beta");
  EXPECT_EQ(box->listCount(), 4);
}

// With C:\WORK open, row 3 is OTHER and row 1 is WORK itself, which must stay current.
TEST_F(DirListBoxTest, RightButtonReportsWithoutMovingTheSelection) {
  box->setPath("C:\\WORK");
  int rightDowns = 0;
  QObject::connect(box.get(), &DirListBox::rightButtonDown, [&](QPoint) { ++rightDowns; });
  QObject::connect(box.get(), &DirListBox::clicked, [&](int) { ADD_FAILURE() << "a right click opened an entry"; });
  Mouse(QEvent::MouseButtonPress, 3, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, 3, Qt::RightButton);
  EXPECT_EQ(rightDowns, 1);
  EXPECT_EQ(list()->currentRow(), 1);
  EXPECT_EQ(box->path(), "C:\\WORK");
}

// Backspace reports the parent's row through clicked, as a mouse click would: from LETTERS row 1,
// from WORK row 0. The third press finds no parent and reports nothing.
TEST_F(DirListBoxTest, BackspaceOpensTheParentFolder) {
  box->setPath("C:\\WORK\\LETTERS");
  std::vector<int> clicks;
  QObject::connect(box.get(), &DirListBox::clicked, [&](int row) {
    clicks.push_back(row);
    box->setPath(box->entryPath(row));
  });
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  for (const char* expected : {"C:\\WORK", "C:\\", "C:\\"}) {
    QApplication::sendEvent(list(), &backspace);
    EXPECT_EQ(box->path(), expected);
  }
  EXPECT_EQ(clicks, (std::vector<int>{1, 0})) << "the root has no parent";
}

TEST_F(DirListBoxTest, TheReadingOfANewPathIsHandedOnOnceWhileChangeIsEmitted) {
  std::vector<std::string> handed;
  int nothing = 0;
  QObject::connect(box.get(), &DirListBox::change, [&] {
    // The first call inside change() takes the listing away, so the second one in the same handler
    // finds none.
    std::optional<FolderListing> listing = box->takeListingOfChange();
    ASSERT_TRUE(listing.has_value());
    for (const DirEntry& e : listing->entries) handed.push_back(e.name);
    if (!box->takeListingOfChange()) ++nothing;
  });
  box->setPath("C:\\WORK\\LETTERS");
  std::sort(handed.begin(), handed.end());
  // The listing is the folder's reading, not the tree's rows: it holds the dot entries and the
  // file too, but not the hidden .git.
  EXPECT_EQ(handed, (std::vector<std::string>{".", "..", "Alpha", "beta", "gamma", "zfile.txt"}));
  EXPECT_EQ(nothing, 1) << "handed on once";
  EXPECT_FALSE(box->takeListingOfChange()) << "not after change()";
  box->refresh();
  EXPECT_FALSE(box->takeListingOfChange());
}

TEST_F(DirListBoxTest, NoNameIsCutShortOfTheListsEdge) {
  t.dir("C:\\WORK\\LETTERS\\a folder with a name long enough to need the whole tree");
  box->setPath("C:\\WORK\\LETTERS");
  // Lets pending layout work run before the widths are measured.
  QCoreApplication::processEvents();
  QListWidget* l = list();
  const QFontMetrics metrics(l->font());
  for (int row = 0; row < l->count(); ++row) {
    SCOPED_TRACE(l->item(row)->text().toStdString());
    const int textWidth = metrics.horizontalAdvance(l->item(row)->text());
    const int level = box->entryLevel(row);
    // For a subfolder at level 3 the entry must be at least 3 * 12 + 16 = 52 pixels wider than its
    // text.
    EXPECT_GE(l->visualItemRect(l->item(row)).width(), level * 12 + 16 + textWidth) << "the entry is as wide as its name";
  }
}

// Umlauts sort among the a's; in plain byte order both would come after Zebra. ÄRA precedes ärger
// because r is followed by a in one and g in the other.
TEST(VisibleSubfolders, CaseIsIgnoredForEveryLetter) {
  TestDrives t;
  for (const char* name : {"Zebra", "\xc3\xa4rger", "apfel", "\xc3\x84RA", "Birne"}) t.dir(std::string("C:\\T\\") + name);
  EXPECT_EQ(VisibleSubfolders("C:\\T"),
            (std::vector<std::string>{"apfel", "\xc3\x84RA", "\xc3\xa4rger", "Birne", "Zebra"}));
}

// A missing folder and a missing drive both give an empty list, not an exception.
TEST(VisibleSubfolders, NothingForAFolderThatIsNotThere) {
  TestDrives t;
  EXPECT_TRUE(VisibleSubfolders("C:\\MISSING").empty());
  EXPECT_TRUE(VisibleSubfolders("Q:\\").empty());
}

}  // namespace
}  // namespace dovra
