// Rename and delete on real folders: the texts, the answers of each box, names that look
// like patterns, links, and the list read anew.

#include "fileops/rename_delete.h"

#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "fileops/rename_delete_logic.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/listed_selection.h"
#include "tests/support/recording_window.h"
#include "toolkit/panel3d.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::FileCommandTest;

// The literals are compared letter by letter, so spelling, the plural for one file, the blanks
// before ? and ! and each \r are pinned here. The tests below build their expected boxes with the
// same functions, so a change of wording shows up in this test and not in theirs.
TEST(RenameDeleteTextsTest, QuestionsAsTheUserReadsThem) {
  EXPECT_EQ(RenamePrompt("A.TXT"), "Please enter new filename for\rA.TXT");
  EXPECT_EQ(DeleteQuestion(1), "Deleting 1 files ?");
  EXPECT_EQ(DeleteQuestion(12), "Deleting 12 files ?");
  EXPECT_EQ(ReadOnlyQuestion("C:\\WORK\\B.TXT"), "C:\\WORK\\B.TXT\ris read only! \rDelete ?");
  EXPECT_EQ(std::string(kUnexpectedDeleteError), "An unexspected error occurred! Sorry !!");
  EXPECT_EQ(RenameFailureMessage("A.TXT", "B.TXT", "why"), "I did not succeed renaming A.TXT to B.TXT\rwhy");
}

// Box expectations are set before a command runs, because the boxes are answered while it runs;
// VerifyDone after it checks that they were used up.
class RenameDeleteTest : public FileCommandTest {
 protected:
  // The box offers the file's own name as its default text. An empty answer stands for Cancel, and
  // the unchanged name for nothing to do.
  void ExpectRename(const std::string& name, const std::string& answer) {
    t.ui().ExpectInputBox(RenamePrompt(name), "RENAME", name, answer);
  }
  void ExpectDeleteQuestion(int n, int answer) {
    t.ui().ExpectMsgBox(DeleteQuestion(n), mb::kOkCancel | mb::kQuestion, "", answer);
  }
  void MakeReadOnly(const std::string& dosPath) { SetAttr(dosPath, kAttrReadOnly); }
};

// --- Rename ---

TEST_F(RenameDeleteTest, CancelForTheFirstOfTwoStillOffersTheSecond) {
  t.file("C:\\WORK\\A.TXT", "a");
  t.file("C:\\WORK\\B.TXT", "b");
  Open();
  Select({"A.TXT", "B.TXT"});
  // The empty answer cancels A.TXT alone; the run must go on and ask about B.TXT.
  ExpectRename("A.TXT", "");
  ExpectRename("B.TXT", "NEWB.TXT");
  form->RunCommand(Command::Rename);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "a");
  EXPECT_EQ(t.read("C:\\WORK\\NEWB.TXT"), "b");
  EXPECT_TRUE(Listed("NEWB.TXT"));
  EXPECT_FALSE(Listed("B.TXT"));
}

TEST_F(RenameDeleteTest, ANameThatExistsIsNeverReplacedAndTheNextFileIsOffered) {
  t.file("C:\\WORK\\A.TXT", "a");
  t.file("C:\\WORK\\B.TXT", "b");
  t.file("C:\\WORK\\C.TXT", "c");
  Open();
  Select({"A.TXT", "C.TXT"});
  // The same rename is tried directly first, to learn the platform's own error text for the box
  // below. It fails, so both files are still as they were when the command starts.
  const std::string exists = testing::DosErrorOf([] { Name("C:\\WORK\\A.TXT", "C:\\WORK\\B.TXT"); }).message;
  // An empty message would mean that the direct rename did not fail, and the expected box would
  // then prove nothing.
  ASSERT_FALSE(exists.empty());
  ExpectRename("A.TXT", "B.TXT");
  // The failure is told before the next file is offered, and OK leads on to C.TXT instead of
  // ending the run.
  t.ui().ExpectMsgBox(RenameFailureMessage("A.TXT", "B.TXT", exists), mb::kExclamation, "", mb::kOk);
  ExpectRename("C.TXT", "C.TXT");  // unchanged: nothing to do, nothing to say
  form->RunCommand(Command::Rename);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "a");
  EXPECT_EQ(t.read("C:\\WORK\\B.TXT"), "b") << "the existing file is whole";
  EXPECT_EQ(t.read("C:\\WORK\\C.TXT"), "c");
}

TEST_F(RenameDeleteTest, ANameInAnotherFolderMovesTheFileThere) {
  t.file("C:\\WORK\\A.TXT", "a");
  t.dir("C:\\WORK\\SUB");
  t.dir("C:\\ELSE");
  Open();
  platform().ChDir("C:\\ELSE");  // the shown directory, not the current one, is the base
  Select({"A.TXT"});
  // The answer is relative: from the shown C:\WORK it means C:\WORK\SUB\MOVED.TXT. Taken from the
  // current directory it would be C:\ELSE\SUB\MOVED.TXT, in a folder that was not made.
  ExpectRename("A.TXT", "SUB\\MOVED.TXT");
  form->RunCommand(Command::Rename);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\SUB\\MOVED.TXT"), "a");
  EXPECT_FALSE(Listed("A.TXT"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
}

TEST_F(RenameDeleteTest, AnInvalidNameIsReportedWithBothNames) {
  t.file("C:\\WORK\\A.TXT", "a");
  Open();
  Select({"A.TXT"});
  // The direct attempt needs the full path which the typed name leads to from C:\WORK, while the
  // box must show the name as it was typed.
  const std::string refused = testing::DosErrorOf([] { Name("C:\\WORK\\A.TXT", "C:\\WORK\\NO\\SUCH\\X.TXT"); }).message;
  ASSERT_FALSE(refused.empty());
  ExpectRename("A.TXT", "NO\\SUCH\\X.TXT");
  t.ui().ExpectMsgBox(RenameFailureMessage("A.TXT", "NO\\SUCH\\X.TXT", refused), mb::kExclamation, "", mb::kOk);
  form->RunCommand(Command::Rename);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\A.TXT"), "a");
}

// --- Delete ---

TEST_F(RenameDeleteTest, OneFileGetsThePluralQuestionAndCancelKeepsIt) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  Select({"A.TXT"});
  // Cancel on the first question must leave the file on disk, so that the same file can be deleted
  // in the second half.
  ExpectDeleteQuestion(1, mb::kCancel);
  form->RunCommand(Command::Delete);
  EXPECT_TRUE(t.exists("C:\\WORK\\A.TXT"));
  Select({"A.TXT"});  // the list was read anew
  ExpectDeleteQuestion(1, mb::kOk);
  // The second delete comes through the list's key handler instead of the command; key code 46
  // must lead to the same question and the same result.
  form->List1_KeyDown(46);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
  EXPECT_FALSE(Listed("A.TXT"));
}

TEST_F(RenameDeleteTest, AReadOnlyFileInTheMiddleIsAskedAbout) {
  struct Case {
    const char* name;
    int answer;
    bool middleStays;
  };
  const Case cases[] = {{"OK deletes it", mb::kOk, false}, {"Cancel keeps it", mb::kCancel, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\WORK\\A.TXT");
    t.file("C:\\WORK\\B.TXT");
    t.file("C:\\WORK\\C.TXT");
    MakeReadOnly("C:\\WORK\\B.TXT");
    Open();
    Select({"A.TXT", "B.TXT", "C.TXT"});
    std::vector<std::pair<std::string, int>> seen;
    // Takes the status text and the bar at every yield of the engine. There is one yield per file,
    // before that file is deleted, hence three samples for three files.
    t.ui().OnYield([&] { seen.emplace_back(probe().lblStatus->caption(), probe().lblProCentBar->floodPercent()); });
    const std::string statusBefore = probe().lblStatus->caption();
    ExpectDeleteQuestion(3, mb::kOk);
    // B.TXT alone is read-only, so one extra box comes between the first question and the end.
    t.ui().ExpectMsgBox(ReadOnlyQuestion("C:\\WORK\\B.TXT"), mb::kOkCancel | mb::kCritical, "", c.answer);
    DeleteFiles(*form, form->CollectSelected());
    t.ui().VerifyDone();
    EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
    EXPECT_EQ(t.exists("C:\\WORK\\B.TXT"), c.middleStays);
    EXPECT_FALSE(t.exists("C:\\WORK\\C.TXT"));
    ASSERT_EQ(seen.size(), 3u);
    // The bar shows the files already dealt with, rounded to the nearest percent: 0 of 3 is 0, 1
    // of 3 is 33, 2 of 3 is 66.7 and so 67. A file kept by Cancel counts too, since the third
    // sample is 67 in both cases.
    EXPECT_EQ(seen[0], (std::pair<std::string, int>{"Deleting C:\\WORK\\A.TXT", 0}));
    EXPECT_EQ(seen[1], (std::pair<std::string, int>{"Deleting C:\\WORK\\B.TXT", 33}));
    EXPECT_EQ(seen[2], (std::pair<std::string, int>{"Deleting C:\\WORK\\C.TXT", 67}));
    // The run must put back the status text it found and empty the bar, whichever answer was
    // given.
    EXPECT_EQ(probe().lblStatus->caption(), statusBefore);
    EXPECT_EQ(probe().lblProCentBar->floodPercent(), 0);
    EXPECT_FALSE(probe().lblProCentBar->floodType());
    // A kept B.TXT is still read-only and would be in the way of a further case that writes it
    // anew, so it is taken away by its host path.
    if (c.middleStays) fs::remove(t.host("C:\\WORK\\B.TXT"));
  }
}

TEST_F(RenameDeleteTest, AFileRemovedBeforeItsTurnEndsTheRunWithTheApology) {
  t.file("C:\\WORK\\A.TXT");
  t.file("C:\\WORK\\B.TXT");
  t.file("C:\\WORK\\C.TXT");
  Open();
  Select({"A.TXT", "B.TXT", "C.TXT"});
  const std::string statusBefore = probe().lblStatus->caption();
  t.ui().OnYield([this] {
    // B.TXT disappears during the yield for A.TXT: after the selection was made, but before its
    // own turn. Should that yield come again, removing a missing file does no harm.
    if (probe().lblStatus->caption() == "Deleting C:\\WORK\\A.TXT") fs::remove(t.host("C:\\WORK\\B.TXT"));
  });
  ExpectDeleteQuestion(3, mb::kOk);
  // One box without a choice: a vanished file ends the run, unlike Cancel on a read-only file,
  // after which the next file still has its turn.
  t.ui().ExpectMsgBox(kUnexpectedDeleteError, mb::kCritical, "", mb::kOk);
  form->RunCommand(Command::Delete);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("C:\\WORK\\C.TXT")) << "the files after it stay";
  EXPECT_TRUE(Listed("C.TXT"));
  EXPECT_FALSE(Listed("A.TXT"));
  EXPECT_EQ(probe().lblProCentBar->floodPercent(), 0);
  // rfind with position 0 can match only at the very start, so any result but 0 means that the
  // caption no longer begins with "Deleting".
  EXPECT_NE(probe().lblStatus->caption().rfind("Deleting", 0), 0u) << "the status line is put back";
}

TEST_F(RenameDeleteTest, DeletingALinkRemovesTheLinkAndNotWhatItPointsTo) {
  t.file("C:\\OUTSIDE\\TARGET.TXT", "precious");
  t.dir("C:\\WORK");
  fs::create_symlink(t.host("C:\\OUTSIDE\\TARGET.TXT"), t.host("C:\\WORK") + "/LINK.TXT");
  Open();
  Select({"LINK.TXT"});
  ExpectDeleteQuestion(1, mb::kOk);
  form->RunCommand(Command::Delete);
  t.ui().VerifyDone();
  // is_symlink asks about the link itself. An exists check would follow it and answer for the
  // target, which must still be there.
  EXPECT_FALSE(fs::is_symlink(t.host("C:\\WORK") + "/LINK.TXT"));
  EXPECT_EQ(t.read("C:\\OUTSIDE\\TARGET.TXT"), "precious");
}

TEST_F(RenameDeleteTest, NamesWithWildcardCharactersAreThatOneFile) {
  // As patterns, A*.TXT would also match AB.TXT, and Q?.TXT would also match QQ.TXT. The
  // look-alikes have contents of their own, so that touching the wrong file shows.
  t.file("C:\\WORK\\A*.TXT", "star");
  t.file("C:\\WORK\\AB.TXT", "look-alike");
  t.file("C:\\WORK\\Q?.TXT", "question");
  t.file("C:\\WORK\\QQ.TXT", "look-alike");
  Open();

  SCOPED_TRACE("delete");
  Select({"A*.TXT"});
  ExpectDeleteQuestion(1, mb::kOk);
  form->RunCommand(Command::Delete);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\A*.TXT"));
  EXPECT_EQ(t.read("C:\\WORK\\AB.TXT"), "look-alike");

  SCOPED_TRACE("rename");
  Select({"Q?.TXT"});
  // The new name has brackets, which are pattern characters in many matchers, so the target name
  // must be taken literally as well.
  ExpectRename("Q?.TXT", "[Q].TXT");
  form->RunCommand(Command::Rename);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("C:\\WORK\\[Q].TXT"), "question");
  EXPECT_EQ(t.read("C:\\WORK\\QQ.TXT"), "look-alike");
  EXPECT_TRUE(Listed("[Q].TXT"));
}

// The engine needs no main window: the selection it is handed and a view of its progress.
TEST_F(RenameDeleteTest, DeleteFilesRunsOnTheSelectionWithoutTheMainWindow) {
  t.file("C:\\WORK\\A.TXT");
  t.file("C:\\WORK\\B.TXT");
  // The recording window takes the place of the form, which is why Open is not called here.
  testing::RecordingWindow window;
  window.status = {"the status before", false};
  ExpectDeleteQuestion(2, mb::kOk);
  // B.TXT is handed over before A.TXT on purpose: the engine must keep the order of the selection
  // and not sort it.
  DeleteFiles(window, testing::ListedSelection("C:\\WORK", {"B.TXT", "A.TXT"}));
  t.ui().VerifyDone();
  // Each file is announced before its delete and counted after it; putting the status back is the
  // last step.
  EXPECT_EQ(window.shown, (std::vector<std::string>{"file: Deleting C:\\WORK\\B.TXT", "done: 1/2",
                                                    "file: Deleting C:\\WORK\\A.TXT", "done: 2/2", "put back"}));
  EXPECT_EQ(window.status.caption, "the status before");
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
  EXPECT_FALSE(t.exists("C:\\WORK\\B.TXT"));
}

TEST_F(RenameDeleteTest, DeleteInARootBuildsRootPaths) {
  t.file("C:\\R.TXT");
  // A root path already ends in a backslash, so the file's path must be C:\R.TXT, without a second
  // backslash between folder and name.
  Open("C:\\");
  Select({"R.TXT"});
  ExpectDeleteQuestion(1, mb::kOk);
  DeleteFiles(*form, form->CollectSelected());
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\R.TXT"));
}

}  // namespace
}  // namespace dovra
