// The file viewer and the editor command: the text of a file as the panes show it, the
// pane sums, and the viewer window and Edit driven through the main window's menu items.

#include "fileops/frm_view_file.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <gtest/gtest.h>

#include "core/platform/file_ops.h"
#include "fileops/fileops_commands.h"
#include "fileops/text_pane.h"
#include "fileops/view_file_logic.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/dos_error_of.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/test_drives.h"
#include "tests/support/utf8_check.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"

namespace dovra {
namespace {

using testing::IsUtf8;
using testing::TestDrives;

// --- The text of a file ---

TEST(DecodeText, Utf8StaysAndAnythingElseIsTheWesternCodePage) {
  // The bytes are written out in hex so that the cases do not depend on the encoding of this
  // source. `shown` is UTF-8 in every case, also where the input is code page 1252: the byte F6
  // must come out as the two bytes C3 B6.
  const struct {
    const char* name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain ASCII", "Letter 1\tok", "Letter 1\tok"},
      {"UTF-8", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"},
      {"code page 1252", "Gr\xF6\xDF" "e \x80 \x93quoted\x94", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"one bad byte among UTF-8 makes it all 1252", "\xC3\xA9 \xE9 x", "\xC3\x83\xC2\xA9 \xC3\xA9 x"},
      {"byte-order mark dropped", "\xEF\xBB\xBFtext", "text"},
      {"a sequence cut at the end is UTF-8 cut short", "ab\xE2\x82", "ab"},
      {"an overlong form is no UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"byte-order mark before code page 1252", "\xEF\xBB\xBF" "caf\xE9 au lait", "caf\xC3\xA9 au lait"},
      {"UTF-8 after a long run of ASCII", std::string(37, 'a') + "\xC3\xA9" + std::string(20, 'b'),
       std::string(37, 'a') + "\xC3\xA9" + std::string(20, 'b')},
      {"1252 after a long run of ASCII", std::string(37, 'a') + "\xE9\x80" + std::string(20, 'b'),
       std::string(37, 'a') + "\xC3\xA9\xE2\x82\xAC" + std::string(20, 'b')},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer bytes(c.bytes);
    const ByteRange text = DecodeText(bytes);
    // DecodeText changes the buffer itself and returns just where the text lies in it, so the view
    // is taken after the call and cut to begin and end. For "ab\xE2\x82" the range must be two
    // bytes long, which leaves the unfinished letter out.
    EXPECT_EQ(bytes.view().substr(text.begin, text.end - text.begin), c.shown);
  }
}

// Encodes one code point by hand, so that the expected texts do not come from the code under test.
// The lead byte carries the length and the top bits, each further byte 0x80 plus six bits: U+20AC
// gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which is E2 82 AC. Surrogates and values past U+10FFFF
// are not checked for; the callers must not pass them.
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    s += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
          static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return s;
}

std::string Decoded(const std::string& bytes) {
  ByteBuffer buffer(bytes);
  const ByteRange text = DecodeText(buffer);
  // The range points into the local buffer, so the text is copied out before the buffer goes away.
  return std::string(buffer.view().substr(text.begin, text.end - text.begin));
}

// The decoding looks at 16 bytes at a time and turns code page 1252 into UTF-8 in place
// from the end: texts of every length, with long stretches of ASCII and dense letters,
// must come out as one letter at a time would have them.
TEST(DecodeText, TextsOfAnyLengthAsOneLetterAtATime) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated. Adding or
  // removing a call of random() changes the texts that follow it.
  std::mt19937 random(3);
  // The letters cover UTF-8 lengths of one to four bytes, so that sequences of each length can
  // fall across the edge of a 16-byte step.
  const char32_t letters[] = {U'a', U' ', U'\n', U'\u00E9', U'\u00DF', U'\u20AC', U'\u201C', U'\U0001D11E', U'\u0416'};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t count = random() % 600;
    // At 100 the test `random() % 100 < ascii` holds for each letter, so about one round in four
    // is pure a to z. At 70 some three letters in ten come from the table.
    const unsigned ascii = random() % 4 == 0 ? 100 : 70;  // now and then mostly ASCII
    for (size_t i = 0; i < count; ++i) {
      text += random() % 100 < ascii ? std::string(1, static_cast<char>('a' + random() % 26))
                                     : Utf8Of(letters[random() % std::size(letters)]);
    }
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_EQ(Decoded(text), text) << "UTF-8 stays";
    // An empty text has no byte to break, and `random() % broken.size()` would divide by zero.
    if (text.empty()) continue;
    std::string broken = text;
    // The remainder is taken before the OR, so the new byte lies between 0x80 and 0xFE. It can
    // still happen to leave valid UTF-8, for example as another continuation byte, which is why
    // IsUtf8 is asked next.
    broken[random() % broken.size()] = static_cast<char>(0x80 | random() % 0x7F);
    // A text ending in a byte from 0x80 up is passed over, because it may count as UTF-8 cut short
    // and not as code page 1252. In the texts that remain, the conversion lengthens the bytes from
    // 0x80 up, so the result must differ from the input.
    if (!IsUtf8(broken) && (broken.back() & 0x80) == 0) {
      EXPECT_NE(Decoded(broken), broken) << "no UTF-8";
    }
  }

  // Code page 1252 against the C library's converter (which knows no letter for the five
  // bytes the code page leaves free).
  iconv_t toUtf8 = iconv_open("UTF-8", "CP1252");
  // iconv_open reports failure as -1 cast to its handle type, not as null. The skip leaves the
  // test here, after the UTF-8 rounds have run.
  if (toUtf8 == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 converter here";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t count = random() % 700;
    // Every third round has few high bytes and so long runs of ASCII between them; the others are
    // dense, with about four high bytes in ten.
    const unsigned high = round % 3 == 0 ? 3 : 40;  // percent of bytes from 0x80
    for (size_t i = 0; i < count; ++i) {
      unsigned char b = random() % 100 < high ? static_cast<unsigned char>(0x80 + random() % 0x80)
                                              : static_cast<unsigned char>(0x20 + random() % 0x5F);
      // These are the five free bytes. They are replaced by FF, which both converters know as
      // U+00FF, so that the comparison rests on letters that are defined.
      if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) b = 0xFF;
      bytes += static_cast<char>(b);
    }
    // FF occurs in no UTF-8 text, so even a round of plain ASCII must be taken for code page 1252.
    // As it stands last, the decision can fall as late as the final byte. It also keeps the text
    // from being empty when count is 0.
    bytes += '\xFF';  // never UTF-8
    // One byte of code page 1252 becomes at most three bytes of UTF-8, as 80 becomes E2 82 AC, so
    // iconv cannot run out of room.
    std::string expected(bytes.size() * 3, '\0');
    char* in = bytes.data();
    char* out = expected.data();
    size_t inLeft = bytes.size(), outLeft = expected.size();
    ASSERT_NE(iconv(toUtf8, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
    // iconv has moved `out` on and counted `outLeft` down; what is left over is the unused tail,
    // which is cut off here.
    expected.resize(expected.size() - outLeft);
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ASSERT_EQ(Decoded(bytes), expected);
  }
  iconv_close(toUtf8);
}

class ReadTextFileTest : public ::testing::Test {
 protected:
  TestDrives t;
};

// Each line is added with a break before it, so a file with text starts with an empty line in the
// pane. This also tells a file of one empty line ("\r\n") from an empty file (""). In
// "A\n\n\r\n\rB" the breaks are \n, \n, \r\n and \r, which gives three empty lines between A and
// B.
TEST_F(ReadTextFileTest, LinesEachAfterALineBreakAndNoneAfterTheLast) {
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"three lines A, B, C", "A\r\nB\r\nC\r\n", "\r\nA\r\nB\r\nC"},
      {"no line break at the end", "A\r\nB", "\r\nA\r\nB"},
      {"LF and lone CR", "A\nB\rC", "\r\nA\r\nB\r\nC"},
      {"empty lines kept", "A\n\n\r\n\rB", "\r\nA\r\n\r\n\r\n\r\nB"},
      {"one empty line", "\r\n", "\r\n"},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\T.TXT", c.bytes);
    ViewText text;
    ReadTextFile("C:\\T.TXT", text);
    EXPECT_EQ(text.Joined("\r\n"), c.text);
  }
  // T.TXT still holds the last case of the table, the empty file, so reading it must leave "kept"
  // as it was. A new case placed after "empty file" would break this check.
  ViewText text("kept");
  ReadTextFile("C:\\T.TXT", text);
  EXPECT_EQ(text.Joined("\r\n"), "kept") << "the lines are appended";
  t.file("C:\\T.TXT", "A\nB");
  ReadTextFile("C:\\T.TXT", text);
  EXPECT_EQ(text.Joined("\r\n"), "kept\r\nA\r\nB");
}

TEST_F(ReadTextFileTest, ALongFileShowsItsBeginningAndSaysItWasCut) {
  t.file("C:\\LONG.TXT", "line 1\r\nline 2\r\nline 3\r\n");
  ViewText text;
  ReadTextFile("C:\\LONG.TXT", text, 10);
  EXPECT_EQ(text.Joined("\r\n"), "\r\nline 1\r\nli\r\n" + CutNotice(24, 10));
  EXPECT_EQ(CutNotice(20000000, kViewCapBytes), "[... cut here: the file holds 20 000 000 bytes, the first 16 777 216 are shown]");
}

TEST_F(ReadTextFileTest, FilesThatAreNoTextNeverHang) {
  std::string binary;
  // Two runs of all 256 byte values bring in zero bytes and control characters, and CR and LF as
  // well, so more than one line must come out.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  t.file("C:\\BIN.DAT", binary + binary);
  ViewText text;
  ReadTextFile("C:\\BIN.DAT", text);
  EXPECT_GT(text.LineCount(), 1u);

  // Opening a pipe without a writer for reading would normally block, and /dev/zero has no end.
  // Both have to be turned down by their kind, before any reading starts.
  ASSERT_EQ(mkfifo(t.host("C:\\PIPE").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", t.host("C:\\ZERO").c_str()), 0);
  t.dir("C:\\FOLDER");
  const struct {
    const char* path;
    int number;
  } cases[] = {{"C:\\GONE.TXT", 53}, {"C:\\PIPE", 75}, {"C:\\ZERO", 75}, {"C:\\FOLDER", 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ViewText none;
    EXPECT_EQ(testing::DosErrorNumberOf([&] { ReadTextFile(c.path, none); }), c.number);
    // A failed read must leave the caller's text untouched, with no half-read lines in it.
    EXPECT_EQ(none.Joined("\r\n"), "");
  }
}

// --- Pane sums ---

TEST(LayoutPanes, OneAndTwoPanes) {
  const PaneLayout design = DesignPanes();
  struct Case {
    const char* name;
    int width, height;
    bool two;
    TwipRect text1, text2;
    int button3Left, button1Left;
  };
  // The rows hang together: with two panes Text1 is half the width less 100, so 8245 gives 4022,
  // and Text2 starts 20 further on at 4042. button3Left is the width of Text1 less 372. The height
  // is the window's less 772. In the tiny window these sizes would fall below zero and are held at
  // 0, while button3Left may go negative. With one pane Text2 keeps its design place.
  const Case cases[] = {
      {"one pane at the design size", 8244, 5688, false, {24, 444, 8144, 4916}, design.Text2, 7772, 5520},
      {"two panes, odd width", 8245, 5688, true, {24, 444, 4022, 4916}, {4042, 432, 3992, 4916}, 3650, 4394},
      {"a tiny window", 50, 300, true, {24, 444, 0, 0}, {20, 432, 0, 0}, -372, 372},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PaneLayout l = LayoutPanes(design, c.width, c.height, c.two);
    EXPECT_EQ(l.Text1, c.text1);
    EXPECT_EQ(l.Text2, c.text2);
    EXPECT_EQ(l.button3Left, c.button3Left);
    EXPECT_EQ(l.button1Left, c.button1Left);
  }
}

// --- The viewer and Edit through the main window ---

class ViewerTest : public testing::FileCommandTest {
 protected:
  // The fixture does not own the viewer, so it is deleted here while the main window and the
  // drives still exist. Tests that delete the viewer themselves rely on Loaded() being null
  // afterwards.
  void TearDown() override {
    if (frmViewFile* v = frmViewFile::Loaded()) delete v;
  }

  // Lets the viewer's settled reading happen; false when `done` did not come true in time.
  static bool Settle(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    // The condition is asked before any event is handled, so one that already holds returns at
    // once. The event loop has to run in between, or timers and queued events would not be
    // delivered.
    while (!done()) {
      if (waited.elapsed() > 5000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  // Runs the event loop for the full time, for checks that something does not happen; Settle would
  // return too early for those.
  static void Idle(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // The pane separates its lines with \n alone, so the texts expected here have no \r, unlike
  // those joined for ReadTextFile.
  static std::string Shown(const TextPane* pane) { return pane->toPlainText().toStdString(); }

  // Selects these files and runs View; the viewer it shows.
  frmViewFile* View(const std::vector<std::string>& names) {
    Select(names);
    form->RunCommand(Command::View);
    return frmViewFile::Loaded();
  }

  // Types `text` into the pane as the keyboard would.
  static void Type(TextPane* pane, const QString& text) {
    for (const QChar c : text) {
      // The event carries just the text and key code 0. sendEvent delivers it before it returns,
      // so the pane can be checked straight after, and it leaves the event with the caller, so one
      // on the stack will do.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(pane, &press);
    }
  }

  // Resizes the viewer and waits until its settled reading has run.
  static void Resize(frmViewFile* viewer) {
    // The size grows on each call, because a resize to the size the window already has would bring
    // no resize event.
    viewer->resize(viewer->width() + 10, viewer->height() + 10);
    Idle(400);
  }
};

TEST_F(ViewerTest, ViewAndEditWithoutSelectionSayNoFileSelected) {
  t.file("C:\\WORK\\A.TXT");
  Open("C:\\WORK");
  for (const Command command : {Command::View, Command::Edit}) {
    SCOPED_TRACE(ItemOf(command).item);
    EXPECT_TRUE(form->CommandEnabled(command));
    // The answer is lined up before the command runs, since the box comes up within RunCommand.
    t.ui().ExpectMsgBox("No file selected!", mb::kOkOnly, "", mb::kOk);
    form->RunCommand(command);
    t.ui().VerifyDone();
  }
  EXPECT_EQ(frmViewFile::Loaded(), nullptr);
  EXPECT_TRUE(t.starter().started.empty());
}

TEST_F(ViewerTest, ViewShowsTheFirstSelectedFileWithTheLeadingEmptyLine) {
  const struct {
    // In the root the directory already ends in a backslash and the Tag gets another, so
    // "C:\\ABC.TXT" with two backslashes is the expected value there.
    const char* dir;
    const char* tag;
  } cases[] = {{"C:\\WORK", "C:\\WORK\\ABC.TXT"}, {"C:\\", "C:\\\\ABC.TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    t.file(std::string(c.dir) + "\\ABC.TXT", "A\r\nB\r\nC\r\n");
    t.file(std::string(c.dir) + "\\ZZZ.TXT", "other");
    Open(c.dir);
    frmViewFile* viewer = View({"ABC.TXT", "ZZZ.TXT"});
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Tag, c.tag);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->windowTitle(), "View file(s)");
    EXPECT_EQ(Shown(viewer->Text1), "\nA\nB\nC") << "with the window's first frame, not after a wait";
    ASSERT_TRUE(Settle([&] { return viewer->readings() > 0; }));
    EXPECT_EQ(Shown(viewer->Text1), "\nA\nB\nC");
    EXPECT_TRUE(viewer->Text2->isHidden());
    EXPECT_TRUE(viewer->SSCommand1[1]->isHidden());
    // Without this the next round would get the same viewer back, and its count of readings would
    // already be above 0.
    delete viewer;
  }
}

TEST_F(ViewerTest, OneViewerAtATimeAndAFurtherViewShowsTheNewFileAtOnce) {
  t.file("C:\\WORK\\ONE.TXT", "one");
  t.file("C:\\WORK\\TWO.TXT", "two");
  Open("C:\\WORK");
  frmViewFile* viewer = View({"ONE.TXT"});
  ASSERT_TRUE(Settle([&] { return Shown(viewer->Text1) == "\none"; }));
  // The same pointer shows that the open window was used again. The text is checked without
  // waiting, so the second View has to read the file within the command.
  EXPECT_EQ(View({"TWO.TXT"}), viewer);
  EXPECT_EQ(Shown(viewer->Text1), "\ntwo");
}

TEST_F(ViewerTest, TheFileIsReadAgainOnResizeAndRestoreButNeverPerPaint) {
  t.file("C:\\WORK\\LOG.TXT", "first");
  Open("C:\\WORK");
  frmViewFile* viewer = View({"LOG.TXT"});
  ASSERT_TRUE(Settle([&] { return viewer->readings() > 0; }));
  Idle(400);  // past any reading the showing has scheduled
  const int readings = viewer->readings();

  t.file("C:\\WORK\\LOG.TXT", "second");
  // This text differs from both versions of the file, so any reading in the loop below would show
  // by replacing it.
  viewer->Text1->setPlainText("typed by the user");
  for (int i = 0; i < 50; ++i) {
    viewer->repaint();
    viewer->update();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(viewer->readings(), readings) << "painting reads nothing";
  EXPECT_EQ(Shown(viewer->Text1), "typed by the user");

  viewer->resize(viewer->width() + 40, viewer->height() + 30);
  ASSERT_TRUE(Settle([&] { return Shown(viewer->Text1) == "\nsecond"; }));
  EXPECT_EQ(viewer->readings(), readings + 1) << "a resize reads once";

  t.file("C:\\WORK\\LOG.TXT", "third");
  viewer->setWindowState(Qt::WindowMinimized);
  viewer->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(Settle([&] { return Shown(viewer->Text1) == "\nthird"; })) << "restored";
}

// The viewer read the whole file again on every resize, changed or not: a resize of the
// window over a file of 20 MB cost 0.4 s of processor time.
TEST_F(ViewerTest, AResizeReadsTheFileAgainOnlyWhenItChanged) {
  // The time is fixed so that each change below can alter one mark of the file and keep the
  // others.
  const int64_t time = 1700000000;
  t.file("C:\\WORK\\LOG.TXT", "first", time);
  Open("C:\\WORK");
  frmViewFile* viewer = View({"LOG.TXT"});
  Idle(400);
  const int readings = viewer->readings();
  ASSERT_EQ(readings, 1);

  // The cursor stands at the start of the text, so the letters land in the leading empty line,
  // before "first".
  Type(viewer->Text1, "typed ");
  ASSERT_EQ(Shown(viewer->Text1), "typed \nfirst");
  Resize(viewer);
  EXPECT_EQ(Shown(viewer->Text1), "\nfirst") << "the file as it is shows again";
  EXPECT_EQ(viewer->readings(), readings) << "an unchanged file is not read again";
  Resize(viewer);
  EXPECT_EQ(viewer->readings(), readings);

  // The changes build on one another and must stay in this order. The first alters the size from 5
  // to 6 bytes, the second the time at the same size, and the third keeps both and puts another
  // file under the name by renaming, so that size and time alone could not tell it.
  const struct {
    const char* name;
    std::function<void()> change;
    const char* shown;
  } changes[] = {
      {"longer", [&] { t.file("C:\\WORK\\LOG.TXT", "first!", time); }, "\nfirst!"},
      {"the same size, another time", [&] { t.file("C:\\WORK\\LOG.TXT", "fir5t!", time + 2); }, "\nfir5t!"},
      {"another file of the same size and time in its place",
       [&] {
         t.file("C:\\WORK\\NEW.TMP", "f1rst!", time + 2);
         ASSERT_EQ(std::rename(t.host("C:\\WORK\\NEW.TMP").c_str(), t.host("C:\\WORK\\LOG.TXT").c_str()), 0);
       },
       "\nf1rst!"},
  };
  int expected = readings;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    c.change();
    Resize(viewer);
    EXPECT_EQ(viewer->readings(), ++expected);
    EXPECT_EQ(Shown(viewer->Text1), c.shown);
  }
}

// The open dialog started on "Text files (*.txt)", which hides README, Makefile, *.c and
// *.conf: a user saw no file to open.
TEST_F(ViewerTest, TheOpenDialogsStartOnEveryFile) {
  t.file("C:\\WORK\\README", "read me");
  Open("C:\\WORK");
  frmViewFile* viewer = View({"README"});
  t.ui().ExpectOpenDialog("");
  viewer->SSCommand1[0]->click();
  t.ui().ExpectOpenDialog("");
  viewer->SSCommand1[3]->click();  // two panes, and the right pane's dialog
  t.ui().VerifyDone();
  ASSERT_EQ(t.ui().fileDialogs().size(), 2u);
  for (const FileDialogSpec& dialog : t.ui().fileDialogs()) {
    // The filter is made of pairs of description and pattern; with "All files" as the first pair,
    // README, which has no extension, can be seen.
    EXPECT_EQ(dialog.filter, "All files (*.*)|*.*|Text files (*.txt)|*.txt");
    EXPECT_EQ(dialog.initialDir, "C:\\WORK");
  }
}

TEST_F(ViewerTest, AFileThatVanishedOrIsAPipeShowsWhyInThePane) {
  t.file("C:\\WORK\\GONE.TXT", "soon gone");
  t.file("C:\\WORK\\PIPE", "a file for now");
  Open("C:\\WORK");
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"GONE.TXT", [&] { std::filesystem::remove(t.host("C:\\WORK\\GONE.TXT")); }},
      {"PIPE", [&] {
         std::filesystem::remove(t.host("C:\\WORK\\PIPE"));
         ASSERT_EQ(mkfifo(t.host("C:\\WORK\\PIPE").c_str(), 0600), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->Dir1_Change();
    Select({c.name});
    // The file is changed after it was selected, because Select needs it in the list as an
    // ordinary file.
    c.change();
    const std::string path = std::string("C:\\WORK\\") + c.name;
    // The expected reason comes from reading the same path directly, after the change, so the test
    // does not depend on the wording of the message.
    std::string reason = testing::DosErrorOf([&] {
                           ViewText text;
                           ReadTextFile(path, text);
                         }).message;
    ASSERT_FALSE(reason.empty());
    // The message may hold \r as a line break, where the pane's text has \n.
    std::replace(reason.begin(), reason.end(), '\r', '\n');
    form->RunCommand(Command::View);
    frmViewFile* viewer = frmViewFile::Loaded();
    ASSERT_TRUE(Settle([&] { return Shown(viewer->Text1) == reason; })) << Shown(viewer->Text1) << " / " << reason;
    delete viewer;
  }
}

TEST_F(ViewerTest, TwoPanesWithTheRightOpenDialogFollowingAtOnce) {
  t.file("C:\\WORK\\LEFT.TXT", "left");
  t.file("C:\\WORK\\RIGHT.TXT", "right 1\nright 2");
  Open("C:\\WORK");
  frmViewFile* viewer = View({"LEFT.TXT"});

  t.ui().ExpectOpenDialog("");
  viewer->SSCommand1[3]->click();
  t.ui().VerifyDone();
  EXPECT_FALSE(viewer->Text2->isHidden());
  EXPECT_FALSE(viewer->SSCommand1[1]->isHidden());
  EXPECT_EQ(Shown(viewer->Text2), "") << "the dialog was cancelled";
  EXPECT_GT(viewer->Text2->x(), viewer->Text1->x() + viewer->Text1->width() - 2) << "side by side";
  EXPECT_TRUE(viewer->Text2->isReadOnly());
  EXPECT_FALSE(viewer->Text1->isReadOnly());

  t.ui().ExpectOpenDialog("C:\\WORK\\RIGHT.TXT");
  viewer->SSCommand1[1]->click();
  t.ui().VerifyDone();
  EXPECT_EQ(Shown(viewer->Text2), "\nright 1\nright 2");

  // A second click on the same button goes back to one pane, and no dialog is lined up for it.
  viewer->SSCommand1[3]->click();
  EXPECT_TRUE(viewer->Text2->isHidden());
  EXPECT_TRUE(viewer->SSCommand1[1]->isHidden());

  t.ui().ExpectOpenDialog("C:\\WORK\\RIGHT.TXT");
  viewer->SSCommand1[0]->click();
  t.ui().VerifyDone();
  EXPECT_EQ(Shown(viewer->Text1), "\nright 1\nright 2");

  t.ui().ExpectOpenDialog("C:\\WORK\\MISSING.TXT");
  const std::string missing = testing::DosErrorOf([] {
                                ViewText text;
                                ReadTextFile("C:\\WORK\\MISSING.TXT", text);
                              }).message;
  // A file picked in the dialog that cannot be read is told in a message box, whereas View writes
  // the reason into the pane.
  t.ui().ExpectMsgBox(missing, mb::kCritical, "", mb::kOk);
  viewer->SSCommand1[0]->click();
  t.ui().VerifyDone();

  viewer->SSCommand1[2]->click();
  // The viewer is deleted through a deferred delete, which would otherwise wait for the event
  // loop; sending it now lets Loaded() be checked on the next line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmViewFile::Loaded(), nullptr);
}

// A stand-in for the desktop's text editor, found on PATH.
class FakeEditor {
 public:
  // PATH is saved before it is changed. An unset PATH is taken as empty, because a std::string
  // cannot be built from a null pointer.
  FakeEditor() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    testing::WriteHostFile(dir_.path() + "/mousepad", "#!/bin/sh\n");
    // A search along PATH passes over files that may not be executed. The folder is put in front,
    // so this script is found before an installed editor of the same name.
    chmod((dir_.path() + "/mousepad").c_str(), 0755);
    setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
  }
  // PATH is put back in the destructor body, which runs before dir_ is destroyed, so PATH does not
  // go on naming the folder after that.
  ~FakeEditor() { setenv("PATH", oldPath_.c_str(), 1); }

 private:
  testing::TempDir dir_;
  std::string oldPath_;
};

TEST_F(ViewerTest, EditOpensTheFirstOfThreeFilesAndAPathWithBlanksStaysOneArgument) {
  FakeEditor editor;
  t.file("C:\\MY LETTERS\\A letter to Ann.txt");
  t.file("C:\\MY LETTERS\\B.TXT");
  t.file("C:\\MY LETTERS\\C.TXT");
  Open("C:\\MY LETTERS");
  Select({"A letter to Ann.txt", "B.TXT", "C.TXT"});
  form->RunCommand(Command::Edit);
  ASSERT_EQ(t.starter().started.size(), 1u);
  const auto& started = t.starter().started.front();
  EXPECT_EQ(started.windowStyle, kWindowNormal);
  // The arguments are the program and one path. Had the path been split at its blanks, "A letter
  // to Ann.txt" in "MY LETTERS" would have given more than two.
  ASSERT_EQ(started.command.argv.size(), 2u);
  EXPECT_EQ(started.command.argv[1], t.host("C:\\MY LETTERS\\A letter to Ann.txt"));
}

}  // namespace
}  // namespace dovra
