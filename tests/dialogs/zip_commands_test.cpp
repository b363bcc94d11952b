// The ZIP commands through the main window's menu items: the list file, the command lines
// the program table is handed, the questions, and round trips through the real zip and unzip.

#include "dialogs/zip_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "core/platform/file_ops.h"
#include "core/platform/text_file.h"
#include "dialogs/dialogs_commands.h"
#include "dialogs/frm_select_fd.h"
#include "dialogs/zip_names.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "tests/dialogs/zip_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::TestDrives;

// Each test queues the dialogs and boxes it expects on t.ui(), runs a menu command on the form,
// then calls VerifyDone, because the command opens those dialogs before RunCommand returns.
// ZipCommandsTest looks at the commands handed to t.starter() and ends them by hand with
// FinishAll, so the state while a program runs and the state after it can be checked apart.
// RealZipTest puts a platform with a HostProgramStarter in its place and has to poll until the
// real zip or unzip has done its work. Its tests skip when the program they need is missing.
constexpr const char* kReminder = "Please do not forget to close the DOS-BOX on your taskbar !";

TEST(ZipTexts, ProposedNameListLinesAndQuestion) {
  const struct {
    // The proposal keeps what stands before the first dot, not the last: my.letter.doc gives
    // my.zip, and a name with no dot just gains .zip.
    const char* first;
    const char* proposed;
  } proposals[] = {{"README.TXT", "README.zip"}, {"NOTES", "NOTES.zip"}, {"my.letter.doc", "my.zip"}};
  for (const auto& p : proposals) EXPECT_EQ(ProposedZipName(p.first), p.proposed) << p.first;

  const std::vector<DirEntry> files{{"LETTER.DOC"}, {"NOTE.TXT"}};
  EXPECT_EQ(ZipListLines(Selection("C:\\WORK", files)),
            (std::vector<std::string>{"C:\\WORK\\LETTER.DOC", "C:\\WORK\\NOTE.TXT"}));
  EXPECT_EQ(ZipListLines(Selection("C:\\", {files[0]})), std::vector<std::string>{"C:\\LETTER.DOC"})
      << "no doubled backslash";

  // Element 0 of the names is an unused slot, so the count is passed separately: three elements,
  // two files. Each name adds one \r and the question is preceded by another, which is why an
  // empty archive shows three \r in a row.
  EXPECT_EQ(UnzipQuestion("X.ZIP", {"", "C.TXT", "B.TXT"}, 2),
            "X.ZIP contains  2 files : \r\r      C.TXT\r      B.TXT\r\rDo you want to extract them ?");
  EXPECT_EQ(UnzipQuestion("X.ARC", {""}, 0), "X.ARC contains  0 files : \r\r\rDo you want to extract them ?");
}

// Adds to the file command fixture what a ZIP test needs: the dialog commands on the form, an
// answer for the directory selector, and control over the drive bar.
class ZipCommandsTest : public testing::FileCommandTest {
 protected:
  // The window on `dir`, the ZIP commands installed beside the file commands.
  void OpenWithZip(const std::string& dir) {
    Open(dir);
    InstallDialogsCommands(*form);
  }
  // The selector answers with `target`, or Cancel when it is empty.
  void Choose(const std::string& caption, const std::string& target) {
    // Both branches only queue an answer, so Choose has to be called before RunCommand. The
    // caption is checked in either case.
    if (target.empty()) {
      // The caption is captured by value because the handler runs later, when the selector opens
      // and Choose has already returned.
      t.ui().ExpectModal("frmSelectFD", [caption](ModalForm& f) {
        // A cast to a reference throws when another form opens, so the handler cannot go on with
        // the wrong dialog.
        auto& s = dynamic_cast<frmSelectFD&>(f);
        EXPECT_EQ(s.windowTitle().toStdString(), caption);
        s.cmdCancel_Click();
      });
      return;
    }
    t.dir(target);
    ExpectSelectorOk(target, caption);
  }
  // Presses the drive button of `letter` (and none else), to see the command press its own.
  void PressOnly(const std::string& letter) {
    // Toolbar buttons count from 1, so the loop includes buttonCount(). Every button is set, not
    // just the wanted one, so that no press is left from an earlier step.
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      probe().Toolbar1->setPressed(i, probe().Toolbar1->caption(i) == letter);
    }
  }
  // A letter without a button reads as not pressed.
  bool Pressed(const std::string& letter) const {
    for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
      if (probe().Toolbar1->caption(i) == letter) return probe().Toolbar1->pressed(i);
    }
    return false;
  }

};

TEST_F(ZipCommandsTest, ZipWritesTheListFileAndStartsPkzip) {
  const struct {
    const char* dir;
    const char* archive;
    const char* listBytes;
  } cases[] = {
      {"C:\\WORK", "C:\\WORK\\LETTER.zip", "C:\\WORK\\LETTER.DOC\r\nC:\\WORK\\NOTE.TXT\r\n"},
      {"C:\\", "C:\\LETTER.zip", "C:\\LETTER.DOC\r\nC:\\NOTE.TXT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    const std::string dir = std::string(c.dir).size() > 3 ? std::string(c.dir) + "\\" : c.dir;
    t.file(dir + "LETTER.DOC", "letter");
    t.file(dir + "NOTE.TXT", "note");
    OpenWithZip(c.dir);
    Select({"LETTER.DOC", "NOTE.TXT"});
    // A wrong button is pressed on purpose. Finding C pressed and A released afterwards proves
    // that the command set the drive bar itself.
    PressOnly("A");
    // The starter is shared by both rounds. Without clearing it, the second round would count two
    // started programs and look at the first one's command.
    t.starter().started.clear();
    t.ui().ExpectSaveDialog(c.archive);
    t.ui().ExpectMsgBox(kReminder, mb::kOkOnly, "", mb::kOk);
    form->RunCommand(Command::Zip);
    t.ui().VerifyDone();

    // Must be an ASSERT, since back() on an empty list is undefined behaviour.
    ASSERT_FALSE(t.ui().fileDialogs().empty());
    const FileDialogSpec& dialog = t.ui().fileDialogs().back();
    EXPECT_EQ(dialog.title, "Enter ZIP file name !");
    EXPECT_EQ(dialog.fileName, "LETTER.zip");
    const std::string listFile = dir + "$temp.tmp";
    EXPECT_EQ(t.read(listFile), c.listBytes);
    ASSERT_EQ(t.starter().started.size(), 1u);
    const HostCommand& started = t.starter().started.front().command;
    // The expected command is built from the DOS line, then compared with the literal arguments as
    // well, so a change in the program table shows up here too. PKZIP becomes zip -j -q,
    // @$temp.tmp becomes -@, which makes zip read the names from its standard input, and >nul
    // becomes the stdoutToNull flag.
    const HostCommand expected = TranslateCommandLine(t.platform(), std::string("PKZIP ") + c.archive + " @$temp.tmp >nul");
    EXPECT_EQ(started.argv, expected.argv);
    EXPECT_EQ(started.argv, (std::vector<std::string>{"zip", "-j", "-q", t.host(c.archive), "-@"}));
    EXPECT_TRUE(started.stdoutToNull);
    EXPECT_EQ(probe().Dir1->path(), c.dir);
    EXPECT_TRUE(Pressed("C"));
    EXPECT_FALSE(Pressed("A"));

    // The list file has to outlive RunCommand because zip reads it while running. Its removal
    // belongs to the end of the program, which FinishAll brings about.
    EXPECT_TRUE(t.exists(listFile)) << "zip has not ended yet";
    t.starter().FinishAll();
    EXPECT_FALSE(t.exists(listFile)) << "deleted once zip has ended";
  }
}

TEST_F(ZipCommandsTest, ZipCancelledInTheSaveDialogDoesNothing) {
  t.file("C:\\WORK\\A.TXT");
  OpenWithZip("C:\\WORK");
  Select({"A.TXT"});
  PressOnly("A");
  // An empty answer stands for Cancel.
  t.ui().ExpectSaveDialog("");
  form->RunCommand(Command::Zip);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\$temp.tmp"));
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_TRUE(Pressed("A")) << "not even the drive bar is touched";
}

TEST_F(ZipCommandsTest, ZipAndUnzipWithoutSelectionSayNoFileSelected) {
  OpenWithZip("C:\\WORK");
  for (const Command command : {Command::Zip, Command::Unzip}) {
    SCOPED_TRACE(ItemOf(command).item);
    // The commands stay enabled with nothing selected; the message box is what tells the user.
    EXPECT_TRUE(form->CommandEnabled(command));
    t.ui().ExpectMsgBox("No file selected!", mb::kOkOnly, "", mb::kOk);
    form->RunCommand(command);
    t.ui().VerifyDone();
  }
}

TEST_F(ZipCommandsTest, AListFileThatCannotBeWrittenIsToldAndNothingStarts) {
  t.file("C:\\WORK\\A.TXT");
  t.dir("C:\\WORK\\$temp.tmp");  // a folder in its place: no file can be written there
  OpenWithZip("C:\\WORK");
  Select({"A.TXT"});
  // The expected reason comes from making the same write fail here, so the test does not depend on
  // the wording of the system's error. The folder in the way must already exist at this point.
  const std::string reason = testing::DosErrorOf([] { WriteTextLines("C:\\WORK\\$temp.tmp", {"x"}); }).message;
  // With an empty reason the message would end after the colon, and the comparison below would no
  // longer show that a reason is told.
  ASSERT_FALSE(reason.empty());
  t.ui().ExpectSaveDialog("C:\\WORK\\A.zip");
  t.ui().ExpectMsgBox("The list file $temp.tmp cannot be written in C:\\WORK, so nothing is packed:\r" + reason,
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  form->RunCommand(Command::Zip);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.starter().started.empty());
}

TEST_F(ZipCommandsTest, AListFileOnAReadOnlyMediumIsTold) {
  testing::ScratchMount medium;
  // Mounting can be refused on the machine running the tests, which says nothing about the
  // command, so the test is skipped with the reason.
  if (!medium.MountTmpfs(t.host("C:\\RO"), "size=1m")) GTEST_SKIP() << medium.reason();
  // The file has to be made while the medium can still be written, before the remount.
  t.file("C:\\RO\\A.TXT");
  if (!medium.RemountReadOnly()) GTEST_SKIP() << medium.reason();
  OpenWithZip("C:\\RO");
  Select({"A.TXT"});
  const std::string reason = testing::DosErrorOf([] { WriteTextLines("C:\\RO\\$temp.tmp", {"x"}); }).message;
  // The archive goes to C:\, outside the read-only medium, so the list file alone meets the write
  // failure.
  t.ui().ExpectSaveDialog("C:\\A.zip");
  t.ui().ExpectMsgBox("The list file $temp.tmp cannot be written in C:\\RO, so nothing is packed:\r" + reason,
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  form->RunCommand(Command::Zip);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.starter().started.empty());
}

TEST_F(ZipCommandsTest, ZipEndingShowsAFailureOrTheArchiveInTheList) {
  t.file("C:\\WORK\\A.TXT");
  OpenWithZip("C:\\WORK");
  const struct {
    const char* name;
    ProgramExit exit;
    bool onView;
  } cases[] = {
      {"failure", {12, "zip error: Nothing to do! (C:/WORK/A.zip)"}, true},
      {"success, the folder on view", {0, ""}, true},
      {"success, another folder on view", {0, ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the archive of the previous round; fs::remove does not fail when there is none yet,
    // as in the first round.
    fs::remove(t.host("C:\\WORK\\A.zip"));
    probe().Dir1->setPath("C:\\WORK");
    Select({"A.TXT"});
    t.ui().ExpectSaveDialog("C:\\WORK\\A.zip");
    t.ui().ExpectMsgBox(kReminder, mb::kOkOnly, "", mb::kOk);
    form->RunCommand(Command::Zip);
    t.ui().VerifyDone();
    ASSERT_FALSE(Listed("A.zip"));
    // The archive appears on disk only after the list was seen without it, so it can get into the
    // list only by a new reading when the program ends.
    t.file("C:\\WORK\\A.zip", "what zip wrote");
    if (!c.onView) probe().Dir1->setPath("C:\\");
    // Only a non-zero exit code brings a box, with the archive's path above the last error line.
    // It is queued before FinishAll, which triggers it.
    if (c.exit.exitCode != 0) {
      t.ui().ExpectMsgBox("C:\\WORK\\A.zip:\r" + c.exit.lastErrorLine, mb::kOkOnly | mb::kExclamation, "Zip", mb::kOk);
    }
    t.starter().FinishAll(c.exit);
    t.ui().VerifyDone();
    // The list file goes in all three cases: after a failure, and also when the window has moved
    // to another folder.
    EXPECT_FALSE(t.exists("C:\\WORK\\$temp.tmp"));
    // The first case fails with code 12 and still expects the archive in the list, so the new
    // reading does not depend on success.
    if (c.onView) {
      EXPECT_TRUE(Listed("A.zip")) << "the list was read again";
      // 14 is the length of "what zip wrote", the text put into the archive file above.
      EXPECT_EQ(probe().FileSizes()[static_cast<size_t>(probe().IndexOf("A.zip"))], 14);
    }
  }
}

TEST_F(ZipCommandsTest, UnzipAsksWithTheNamesAndStartsPkunzipIntoTheChosenDirectory) {
  t.file("C:\\WORK\\X.ZIP", testing::BuildZip(testing::EntriesNamed({"B.TXT", "C.TXT"})));
  OpenWithZip("C:\\WORK");
  Select({"X.ZIP"});
  PressOnly("A");
  // Names appear in the reverse of their archive order: B.TXT is stored first and listed last.
  t.ui().ExpectMsgBox("X.ZIP contains  2 files : \r\r      C.TXT\r      B.TXT\r\rDo you want to extract them ?",
                      mb::kYesNo | mb::kInformation, "Unzipping", mb::kYes);
  Choose("UNZIP C:\\WORK\\X.ZIP", "C:\\OUT");
  t.ui().ExpectMsgBox(kReminder, mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Unzip);
  t.ui().VerifyDone();
  ASSERT_EQ(t.starter().started.size(), 1u);
  const HostCommand& started = t.starter().started.front().command;
  EXPECT_EQ(started.argv, TranslateCommandLine(t.platform(), "PKUNZIP C:\\WORK\\X.ZIP C:\\OUT").argv);
  // The archive travels separately as passedFile, while the target directory is the last argument.
  EXPECT_EQ(started.passedFile, t.host("C:\\WORK\\X.ZIP"));
  EXPECT_EQ(started.argv.back(), t.host("C:\\OUT"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_TRUE(Pressed("C"));

  // This box belongs to the end of the program, so it is queued after the checks on the start and
  // answered during FinishAll.
  t.ui().ExpectMsgBox("C:\\WORK\\X.ZIP:\rcheckdir error:  cannot create OUT", mb::kOkOnly | mb::kExclamation,
                      "Unzipping", mb::kOk);
  t.starter().FinishAll({3, "checkdir error:  cannot create OUT"});
  t.ui().VerifyDone();
}

// Names stored in the DOS code page, as archives made on DOS and Windows hold them, and in
// the Unicode Path field beside them.
TEST_F(ZipCommandsTest, UnzipAsksWithTheNamesDecoded) {
  // The literal is split after \xe1 because a hex escape takes in every hex digit that follows,
  // and the e of e.txt is one.
  testing::ZipEntry unicode = testing::MadeOn(0, "Gr\x81\xe1" "e.txt");
  // The field carries a checksum of the stored name, so it is built from unicode.name and has to
  // be made again if that name changes.
  unicode.extra = testing::UnicodePathField("Grüße.txt", unicode.name);
  t.file("C:\\WORK\\DOS.ZIP", testing::BuildZip({testing::MadeOn(0, "\x84rger.txt"),
                                                   testing::MadeOn(11, "M\x81ll\\caf\x82.doc"), unicode}));
  OpenWithZip("C:\\WORK");
  Select({"DOS.ZIP"});
  t.ui().ExpectMsgBox(
      "DOS.ZIP contains  3 files : \r\r      Grüße.txt\r      Müll\\café.doc\r      ärger.txt\r\r"
      "Do you want to extract them ?",
      mb::kYesNo | mb::kInformation, "Unzipping", mb::kNo);
  form->RunCommand(Command::Unzip);
  t.ui().VerifyDone();
}

TEST_F(ZipCommandsTest, UnzipNoOrCancelStartsNothing) {
  t.file("C:\\WORK\\X.ARC", "not an archive by its name");
  OpenWithZip("C:\\WORK");
  // A file that is no archive counts zero names, yet the question is still asked.
  const std::string question = "X.ARC contains  0 files : \r\r\rDo you want to extract them ?";

  Select({"X.ARC"});
  PressOnly("A");
  t.ui().ExpectMsgBox(question, mb::kYesNo | mb::kInformation, "Unzipping", mb::kNo);
  form->RunCommand(Command::Unzip);
  t.ui().VerifyDone();
  EXPECT_TRUE(Pressed("A")) << "No stops before the drive bar";

  t.ui().ExpectMsgBox(question, mb::kYesNo | mb::kInformation, "Unzipping", mb::kYes);
  Choose("UNZIP C:\\WORK\\X.ARC", "");
  form->RunCommand(Command::Unzip);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_TRUE(Pressed("C")) << "Cancel in the selector still presses the drive button";
}

// --- Through the real zip and unzip ---

bool HasProgram(const char* name) { return std::system((std::string(name) + " -v >/dev/null 2>&1").c_str()) == 0; }

// Runs the same commands with programs that really start. The platform under test shares the
// drives, settings and dialog script of t, so expectations are still queued on t.ui().
class RealZipTest : public ZipCommandsTest {
 protected:
  RealZipTest()
      : real(t.platform().drives(), t.settingsHost(), t.ui(), starter, t.host("C:\\")), installed(real) {}

  // Collects ended programs until `done`; false when it did not come within the time.
  bool ReapUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      // The limit is 20 seconds, in milliseconds. The condition is tested first on each pass, so
      // one that already holds returns true without reaping anything.
      if (waited.elapsed() > 20000) return false;
      starter.Reap();
      // Lets Qt deliver pending events between two looks, for at most 20 ms at a time.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

  // The window on `dir` of the platform that starts real programs.
  void OpenReal(const std::string& dir) {
    t.dir(dir);
    // ChDrive takes just the letter, C out of C:\WORK; ChDir then takes the whole path.
    real.ChDrive(dir[0]);
    real.ChDir(dir);
    OpenWithZip(dir);
  }

  bool Exists(const std::string& dos) const { return fs::exists(platform().ToHost(dos, NameFrom::kListing)); }

  // Members are built in the order they are declared: real needs starter, and installed needs
  // real. Destruction runs the other way round, so reordering these lines would break the
  // constructor.
  HostProgramStarter starter;
  Platform real;
  ScopedPlatform installed;
};

TEST_F(RealZipTest, ThreeFilesZippedByTheRealZipListTheirNames) {
  if (!HasProgram("zip")) GTEST_SKIP() << "zip is not installed";
  t.file("C:\\WORK\\A.TXT", "first");
  t.file("C:\\WORK\\B LETTER.TXT", "second, with a blank in its name");
  t.file("C:\\WORK\\C.DOC", std::string(5000, 'c'));
  OpenReal("C:\\WORK");
  Select({"A.TXT", "B LETTER.TXT", "C.DOC"});
  t.ui().ExpectSaveDialog("C:\\WORK\\A.zip");
  t.ui().ExpectMsgBox(kReminder, mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Zip);
  t.ui().VerifyDone();
  // The list file is deleted when zip ends, so its absence serves as the signal that the archive
  // is complete.
  ASSERT_TRUE(ReapUntil([&] { return !Exists("C:\\WORK\\$temp.tmp"); })) << "zip did not end";
  std::vector<std::string> names;
  int count = 0;
  ListZipNames("C:\\WORK\\A.zip", names, count);
  // Has to stop the test on a mismatch, because the range below reaches up to names.begin() + 4:
  // the unused slot 0 and three names.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.begin() + 4),
            (std::vector<std::string>{"C.DOC", "B LETTER.TXT", "A.TXT"}));
  ASSERT_TRUE(Listed("A.zip")) << "the list read again once zip ended";
  // The size is taken from the disk, since the length of a compressed archive cannot be written
  // down beforehand.
  EXPECT_EQ(probe().FileSizes()[static_cast<size_t>(probe().IndexOf("A.zip"))],
            static_cast<int64_t>(fs::file_size(platform().ToHost("C:\\WORK\\A.zip", NameFrom::kListing))));
}

// unzip is handed the archive as /dev/fd/3, and names what it was handed.
TEST_F(RealZipTest, UnzipOfNoArchiveNamesTheArchive) {
  if (!HasProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
  t.file("C:\\WORK\\LETTER.ZIP", "a letter, no archive");
  OpenReal("C:\\WORK");
  Select({"LETTER.ZIP"});
  t.ui().ExpectMsgBox("LETTER.ZIP contains  0 files : \r\r\rDo you want to extract them ?",
                      mb::kYesNo | mb::kInformation, "Unzipping", mb::kYes);
  Choose("UNZIP C:\\WORK\\LETTER.ZIP", "C:\\OUT");
  t.ui().ExpectMsgBox(kReminder, mb::kOkOnly, "", mb::kOk);
  form->RunCommand(Command::Unzip);
  t.ui().VerifyDone();
  // The expected text has the DOS path where unzip itself would print /dev/fd/3.
  t.ui().ExpectMsgBox("C:\\WORK\\LETTER.ZIP:\runzip:  cannot find zipfile directory in C:\\WORK\\LETTER.ZIP.",
                      mb::kOkOnly | mb::kExclamation, "Unzipping", mb::kOk);
  // The third box marks the end: the question and the reminder came first, the failure follows
  // when unzip is reaped. The selector is a form and does not count.
  ASSERT_TRUE(ReapUntil([&] { return t.ui().boxes().size() == 3; })) << "unzip did not end";
  t.ui().VerifyDone();
}

TEST_F(RealZipTest, UnzipNeverReplacesAFileNorWritesOutsideTheTarget) {
  if (!HasProgram("unzip") || !HasProgram("zip")) GTEST_SKIP() << "zip or unzip is not installed";
  t.file("C:\\SRC\\KEEP.TXT", "from the archive");
  t.file("C:\\SRC\\NEW.TXT", "new");
  // zip runs inside the source folder so that the entries carry bare names. The archive is written
  // one level up, in C:\, and moved to C:\WORK afterwards.
  ASSERT_EQ(std::system(("cd '" + t.host("C:\\SRC") + "' && zip -q ../REAL.ZIP KEEP.TXT NEW.TXT").c_str()), 0);
  fs::create_directories(t.host("C:\\WORK"));
  fs::rename(t.host("C:\\REAL.ZIP"), t.host("C:\\WORK\\REAL.ZIP"));
  t.file("C:\\WORK\\EVIL.ZIP",
         testing::BuildZip({{"../x", "climbed out"}, {"/etc/x", "absolute"}, {"sub/../../y", "climbed too"},
                            testing::LinkEntry("slnk", "../OUTSIDE"), {"KEEP.TXT", "from the archive"},
                            {"NEW.TXT", "new"}}));
  // The machine may have such a file already; then its presence at the end proves nothing and the
  // check is left out.
  const bool etcHadX = fs::exists("/etc/x");
  struct Case {
    const char* archive;
    std::vector<std::string> names;  // as the question lists them
    // In archive order, unlike names, and with a link shown together with its target.
    std::vector<std::string> leftOut;
  };
  const Case cases[] = {
      {"REAL.ZIP", {"NEW.TXT", "KEEP.TXT"}, {}},
      {"EVIL.ZIP",
       {"NEW.TXT", "KEEP.TXT", "slnk", "sub/../../y", "/etc/x", "../x"},
       {"../x", "/etc/x", "sub/../../y", "slnk -> ../OUTSIDE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string target = std::string("C:\\OUT-") + c.archive;
    // Both archives hold a KEEP.TXT with other contents, so "mine" survives only if unzip leaves
    // existing files alone.
    t.file(target + "\\KEEP.TXT", "mine");
    OpenReal("C:\\WORK");
    Select({c.archive});
    // Slot 0 is filler, so the count comes from c.names: for EVIL.ZIP the list has 7 elements and
    // the count is 6.
    std::vector<std::string> listed{""};
    listed.insert(listed.end(), c.names.begin(), c.names.end());
    t.ui().ExpectMsgBox(UnzipQuestion(c.archive, listed, static_cast<int>(c.names.size())),
                        mb::kYesNo | mb::kInformation, "Unzipping", mb::kYes);
    Choose("UNZIP C:\\WORK\\" + std::string(c.archive), target);
    // The box about left-out entries comes after the selector and before the reminder, and only
    // when there is something to name.
    if (!c.leftOut.empty()) {
      t.ui().ExpectMsgBox(LeftOutMessage("C:\\WORK\\" + std::string(c.archive), target, c.leftOut),
                          mb::kOkOnly | mb::kExclamation, "Unzipping", mb::kOk);
    }
    t.ui().ExpectMsgBox(kReminder, mb::kOkOnly, "", mb::kOk);
    form->RunCommand(Command::Unzip);
    t.ui().VerifyDone();
    // NEW.TXT is the last entry of both archives: once it is whole, unzip has been through all.
    ASSERT_TRUE(ReapUntil([&] {
      // Existence is not enough, as a file can be seen before its contents are written; the text
      // is compared too.
      return Exists(target + "\\NEW.TXT") && testing::ReadHostFile(platform().ToHost(target + "\\NEW.TXT", NameFrom::kListing)) == "new";
    }));
    t.ui().VerifyDone();
    EXPECT_EQ(testing::ReadHostFile(platform().ToHost(target + "\\KEEP.TXT", NameFrom::kListing)), "mine") << "never replaced";
    EXPECT_EQ(testing::ReadHostFile(platform().ToHost(target + "\\NEW.TXT", NameFrom::kListing)), "new");
    for (const char* stripped : {"\\x", "\\y", "\\etc"}) {
      EXPECT_FALSE(Exists(target + stripped)) << "an entry outside the target was written inside it: " << stripped;
    }
  }
  // is_symlink looks at the link itself. fs::exists would follow it to a target that is not there
  // and miss a link that had been made.
  EXPECT_FALSE(fs::is_symlink(platform().ToHost("C:\\OUT-EVIL.ZIP", NameFrom::kListing) + "/slnk"));
  // The target lies directly under C:\, so ../x would land in C:\x, and sub/../../y, one step down
  // and two up, in C:\y.
  EXPECT_FALSE(Exists("C:\\x")) << "../x climbed out of the target";
  EXPECT_FALSE(Exists("C:\\y"));
  if (!etcHadX) {
    EXPECT_FALSE(fs::exists("/etc/x"));
  }
}

}  // namespace
}  // namespace dovra
