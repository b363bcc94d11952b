// Files dropped on the main window (the list, a folder of the tree, a drive button) or
// pasted into it go through the Copy and Move engines with their questions; Ctrl+C puts
// the selection on the clipboard as files. The drops are delivered as Qt delivers them: to
// the widget under the pointer, or the nearest one above it that takes drops.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "fileops/copy_move_handed.h"
#include "fileops/copy_move_logic.h"
#include "tests/fileops/file_command_fixture.h"
#include "toolkit/file_mime.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::FileCommandTest;

using testing::kNew;
using testing::kOld;

class HandoverTest : public FileCommandTest {
 protected:
  // A.TXT is new to C:\WORK, while B.TXT is there already, older and with other text, so dropping
  // both takes the plain way and the way with a question. The window is sized and shown because
  // DropAt finds widgets by their place in it.
  void SetUp() override {
    t.file("C:\\OTHER\\A.TXT", "a", kNew);
    t.file("C:\\OTHER\\B.TXT", "new b", kNew);
    t.file("C:\\WORK\\B.TXT", "old b", kOld);
    t.dir("C:\\WORK\\SUB");
    t.dir("D:\\SAVE");
    Open();
    form->resize(800, 600);
    form->show();
    QApplication::processEvents();
  }

  std::unique_ptr<QMimeData> UrlsOf(const std::vector<std::string>& dosPaths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : dosPaths) urls.push_back(FileUrlOf(t.host(path)));
    data->setUrls(urls);
    return data;
  }

  // Drags `data` to `global` and drops it there, as the window system would: entering,
  // moving, dropping on the widget Qt picks, then the queued handling.
  void DropAt(QPoint global, const QMimeData& data, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* site = form->childAt(form->mapFromGlobal(global));
    while (site != nullptr && !site->acceptDrops()) site = site->parentWidget();
    ASSERT_NE(site, nullptr) << "nothing takes drops there";
    // The events carry positions in the receiving widget's coordinates, so the point is converted
    // once the climb has settled which widget that is.
    const QPoint pos = site->mapFromGlobal(global);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(site, &enter);
    QDragMoveEvent move(pos, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(site, &move);
    // The ASSERTs leave this helper but not the test that called it, which goes on to its own
    // checks.
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(pos), offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(site, &drop);
    ASSERT_TRUE(drop.isAccepted());
    // Runs the queued handling, so callers can check the files at once. `data` must live until
    // then; a temporary made by UrlsOf in the call does, as it lasts to the end of the full
    // expression.
    QApplication::processEvents();
  }
  static QPoint Middle(const QWidget& widget) { return widget.mapToGlobal(widget.rect().center()); }
  // The middle of the tree's entry `path`.
  QPoint TreeEntry(const std::string& path) {
    // The view's rectangles are in the coordinates of its viewport, so the viewport converts them
    // and not the list itself.
    auto* list = probe().Dir1->findChild<QListView*>();
    for (int i = 0; i < probe().Dir1->listCount(); ++i) {
      if (probe().Dir1->entryPath(i) == path) {
        return list->viewport()->mapToGlobal(list->visualRect(list->model()->index(i, 0)).center());
      }
    }
    ADD_FAILURE() << "no entry " << path;
    return {};
  }
  // Buttons are numbered from 1, hence the loop up to and including the count. Without a match it
  // notes a failure and gives null, so callers assert on the result before using it.
  QToolButton* DriveButton(char letter) {
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->DriveOf(i) == letter) return probe().Toolbar1->button(i);
    }
    ADD_FAILURE() << "no button of drive " << letter;
    return nullptr;
  }

  QPoint ListArea() { return Middle(*probe().List1->view()->viewport()); }

  // Builds the expected text from both files as they are on the disk at this moment, so it is
  // called after they are set up and before the drop that may change them. Both must exist.
  void ExpectExistingQuestion(const std::string& name, const std::string& sourceDir, const std::string& targetDir,
                              int answer, bool needsBackup = true) {
    const std::optional<DirEntry> source = FindFile(sourceDir + name, NameFrom::kListing);
    const std::optional<DirEntry> target = FindFile(targetDir + name, NameFrom::kListing);
    ASSERT_TRUE(source && target);
    t.ui().ExpectMsgBox(ExistingFileQuestion(DetailsLine(*source, form->WindowTextWidth()),
                                             DetailsLine(*target, form->WindowTextWidth()), targetDir, needsBackup),
                        mb::kYesNoCancel | mb::kInformation, CopyTitle(name, targetDir), answer);
  }
};

TEST_F(HandoverTest, FilesDroppedOnTheListAreCopiedThereAndWithShiftMoved) {
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool moved;
  } const cases[] = {{"a drop copies", Qt::NoModifier, false}, {"Shift moves", Qt::ShiftModifier, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round puts the files back, since a copy replaces B.TXT in C:\WORK and a move takes
    // A.TXT out of C:\OTHER. A.TXT has to go from C:\WORK, or it would bring up a question of its
    // own.
    t.file("C:\\OTHER\\A.TXT", "a", kNew);
    t.file("C:\\OTHER\\B.TXT", "new b", kNew);
    t.file("C:\\WORK\\B.TXT", "old b", kOld);
    fs::remove(t.host("C:\\WORK\\A.TXT"));
    ExpectExistingQuestion("B.TXT", "C:\\OTHER\\", "C:\\WORK\\", mb::kYes);
    // In a move the Yes is followed by a failure message, because the existing B.TXT is not
    // replaced; that is why it still reads "old b" below.
    if (c.moved) {
      t.ui().ExpectMsgBox(CopyFailureMessage("B.TXT", "C:\\WORK\\", true, "File already exists: C:\\WORK\\B.TXT"),
                          mb::kOkOnly, "", mb::kOk);
    }
    DropAt(ListArea(), *UrlsOf({"C:\\OTHER\\A.TXT", "C:\\OTHER\\B.TXT"}), c.modifiers);
    t.ui().VerifyDone();
    EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "a");
    EXPECT_EQ(t.exists("C:\\OTHER\\A.TXT"), !c.moved);
    EXPECT_EQ(t.read("C:\\WORK\\B.TXT"), c.moved ? "old b" : "new b") << "a move never replaces";
    EXPECT_TRUE(Listed("A.TXT")) << "the list shows what came";
    EXPECT_EQ(form->LastTargetDir(), "") << "the Copy command's last target stays";
    EXPECT_TRUE(t.leftoverTemporaries("C:\\WORK").empty());
  }
}

TEST_F(HandoverTest, FilesDroppedOnATreeFolderOrADriveButtonGoThere) {
  // A drive button names no folder, so the drive's current one is the target. It is set to a
  // folder other than the root so that the two can be told apart.
  t.platform().ChDir("D:\\SAVE");
  DropAt(TreeEntry("C:\\WORK\\SUB"), *UrlsOf({"C:\\OTHER\\A.TXT"}));
  EXPECT_EQ(t.read("C:\\WORK\\SUB\\A.TXT"), "a");

  QToolButton* d = DriveButton('D');
  ASSERT_NE(d, nullptr);
  // A.TXT is still in C:\OTHER because the drop on the tree copied it. This one moves it away, so
  // the two drops cannot change places.
  DropAt(Middle(*d), *UrlsOf({"C:\\OTHER\\A.TXT"}), Qt::ShiftModifier);
  EXPECT_EQ(t.read("D:\\SAVE\\A.TXT"), "a") << "into the drive's current folder";
  EXPECT_FALSE(t.exists("C:\\OTHER\\A.TXT"));
}

TEST_F(HandoverTest, ADropOnTheButtonOfADriveWithoutItsDiskAsksAndCancelCopiesNothing) {
  QToolButton* a = DriveButton('A');
  ASSERT_NE(a, nullptr);
  t.ejectDisk('A');
  t.ui().ExpectMsgBox("Drive A is not ready or corrupt!", mb::kRetryCancel | mb::kExclamation, "", mb::kCancel);
  // Shift makes this a move, where more is at stake: a source removed before its target was known
  // to be ready would be lost.
  DropAt(Middle(*a), *UrlsOf({"C:\\OTHER\\A.TXT"}), Qt::ShiftModifier);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("C:\\OTHER\\A.TXT")) << "nothing moved";
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
}

TEST_F(HandoverTest, WhatIsNoFileOnADriveIsToldExactlyAndTheRestIsCopied) {
  // Lies directly under the test's root, so it is a real file of this computer but has no path on
  // a drive.
  const std::string outside = t.root() + "/outside.txt";
  std::ofstream(outside) << "x";
  auto data = UrlsOf({"C:\\OTHER\\A.TXT"});
  QList<QUrl> urls = data->urls();
  urls.push_back(FileUrlOf(outside));
  urls.push_back(QUrl("https://example.org/report.pdf"));
  urls.push_back(FileUrlOf(t.host("C:\\OTHER")));
  urls.push_back(FileUrlOf(t.host("C:\\OTHER\\GONE.TXT")));
  // `urls()` gave a copy, so the longer list has to be set again.
  data->setUrls(urls);
  // The lines do not follow the order of the drop, which was outside.txt, the web address, the
  // folder and then GONE.TXT. A.TXT is taken and so is not named.
  t.ui().ExpectMsgBox("Not copied: Dovra takes only files on its drives.\r"
                      "https://example.org/report.pdf (not a file of this computer)\r" +
                          outside + " (on none of Dovra's drives)\r"
                          "C:\\OTHER\\GONE.TXT (not there)\r"
                          "C:\\OTHER (a folder)",
                      mb::kExclamation, "", mb::kOk);
  DropAt(ListArea(), *data);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "a");
  EXPECT_TRUE(t.exists("C:\\OTHER\\B.TXT")) << "nothing named is touched but the file taken";
}

TEST(HandedFilesRefused, TheFirstTenAreNamedAndTheRestCounted) {
  std::vector<std::string> refused;
  // Twelve names are two more than the text shows, so F10 is the last one named and "... and 2
  // more" stands for F11 and F12.
  for (int i = 1; i <= 12; ++i) refused.push_back("/tmp/F" + std::to_string(i) + " (on none of Dovra's drives)");
  // `true` gives the wording for a move; the drop in the test above brings up the one for a copy.
  const std::string text = HandedFilesRefusedText(refused, true);
  EXPECT_EQ(text.substr(0, text.find('\r')), "Not moved: Dovra takes only files on its drives.");
  EXPECT_NE(text.find("\r/tmp/F10 (on none of Dovra's drives)\r... and 2 more"), std::string::npos) << text;
  EXPECT_EQ(text.find("/tmp/F11"), std::string::npos);
}

// A name that looks like a pattern, or holds quotes or blanks at its ends, is that one
// file: its neighbours that such a pattern would match stay where they are.
TEST_F(HandoverTest, ANameLikeAPatternIsThatOneFile) {
  // Read as patterns, `*.TXT` and `A?.TXT` match AB.TXT and `[AB].TXT` matches A.TXT; trimmed, "
  // LEAD" and "TRAIL " become LEAD and TRAIL. The files meant hold their own names and the
  // neighbours hold "other", so the text read back tells which file was copied.
  const char* const names[] = {"*.TXT", "A?.TXT", "[AB].TXT", "\"Q\" 'S'", " LEAD", "TRAIL "};
  for (const char* name : names) t.file(std::string("C:\\ODD\\") + name, name, kNew);
  for (const char* name : {"AB.TXT", "A.TXT", "LEAD", "TRAIL"}) t.file(std::string("C:\\ODD\\") + name, "other", kNew);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    DropAt(ListArea(), *UrlsOf({std::string("C:\\ODD\\") + name}));
    t.ui().VerifyDone();
    EXPECT_EQ(t.read(std::string("C:\\WORK\\") + name), name);
  }
  for (const char* name : {"AB.TXT", "LEAD", "TRAIL"}) {
    EXPECT_FALSE(t.exists(std::string("C:\\WORK\\") + name)) << name << " was taken for another name";
  }
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT")) << "A.TXT was taken for another name";
}

// A drag from Dovra's own list carries the files it shows, and a drop on Dovra takes them
// like any other program's.
TEST_F(HandoverTest, DovrasOwnDragDroppedOnItselfCopies) {
  Select({"B.TXT"});
  // The caller owns what SelectedFilesData returns. It stays usable after the selection is
  // cleared, and is what gets dropped below.
  std::unique_ptr<QMimeData> dragged(form->SelectedFilesData());
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(dragged->urls(), UrlsOf({"C:\\WORK\\B.TXT"})->urls());
  Select({});
  EXPECT_EQ(form->SelectedFilesData(), nullptr) << "nothing selected, nothing dragged";

  // Onto the folder it shows: the file is its own target.
  ExpectExistingQuestion("B.TXT", "C:\\WORK\\", "C:\\WORK\\", mb::kYes, false);
  // Yes to the question still changes nothing: source and target are one file, and the copy is
  // refused with a message of which just this part is checked.
  t.ui().ExpectMsgBoxWhere(
      "cannot be copied onto itself",
      [](const std::string& text) { return text.find("cannot be copied onto itself") != std::string::npos; },
      mb::kOkOnly, "", mb::kOk);
  DropAt(ListArea(), *dragged);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\B.TXT"), "old b");
}

TEST_F(HandoverTest, CtrlVPastesWhatAFileManagerCopiedOrCut) {
  auto* paste = form->findChild<QAction*>("paste");
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->shortcut(), QKeySequence(QKeySequence::Paste));
  struct Case {
    const char* name;
    const char* format;
    // How the other program says copy or cut. In GNOME's format it is the first line, with the URL
    // after it; KDE's is an entry of its own beside the URL list, holding 1 for a cut.
    QByteArray marker;
    bool moved;
  } const cases[] = {
      {"GNOME's copy", "x-special/gnome-copied-files", "copy\n", false},
      {"GNOME's cut", "x-special/gnome-copied-files", "cut\n", true},
      {"KDE's cut", "application/x-kde-cutselection", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\OTHER\\A.TXT", "a", kNew);
    // A copy left by the round before would bring up a question that this test does not expect.
    fs::remove(t.host("C:\\WORK\\A.TXT"));
    auto data = UrlsOf({"C:\\OTHER\\A.TXT"});
    const QByteArray url = data->urls().front().toEncoded();
    data->setData(c.format, c.format == std::string("application/x-kde-cutselection") ? c.marker : c.marker + url);
    // The clipboard takes ownership of the data, hence the release; `data` is null from here on.
    QApplication::clipboard()->setMimeData(data.release());
    paste->trigger();
    t.ui().VerifyDone();
    EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "a");
    EXPECT_EQ(t.exists("C:\\OTHER\\A.TXT"), !c.moved);
    EXPECT_TRUE(Listed("A.TXT"));
  }
}

TEST_F(HandoverTest, CtrlCIsTheCopyCommandAndPutsTheSelectionOnTheClipboardAsFiles) {
  Select({"B.TXT"});
  // The Copy command asks for its target in a selector. Cancelling it must not keep the selection
  // off the clipboard, which is checked afterwards.
  ExpectSelectorCancel();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03");
  QApplication::sendEvent(probe().List1->view(), &press);
  t.ui().VerifyDone();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->urls(), UrlsOf({"C:\\WORK\\B.TXT"})->urls());
  EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + FileUrlOf(t.host("C:\\WORK\\B.TXT")).toEncoded());
  // No plain text is offered, so a program that takes text is not handed the paths in place of the
  // files.
  EXPECT_FALSE(data->formats().contains("text/plain"));
}

}  // namespace
}  // namespace dovra
