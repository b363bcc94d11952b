// The directory commands on a drive table of temporary folders: add, delete, rename, copy
// and measure the directory the tree shows, through the main window's menu items.

#include "fileops/directory_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/programs.h"
#include "dialogs/frm_select_fd.h"
#include "fileops/fileops_commands.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scoped_data_home.h"
#include "tests/support/scratch_mounts.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

// Style of each delete confirmation in this file. Refusals and leftover reports use kOkOnly |
// kExclamation instead, so the style alone tells a question the user can cancel from a notice.
constexpr int kOkCancelExclamation = mb::kOkCancel | mb::kExclamation;  // 49

// The tests share one pattern: build the folders, Open a directory, queue the expected dialogs
// with their answers, then run the command. The dialogs have to be queued first because the
// command asks its questions before RunCommand returns. VerifyDone afterwards checks that the
// queued ones were really shown.
class DirectoryCommandsTest : public testing::FileCommandTest {
 protected:
  // Reads the path when called, not the one given to Open. After C:\WORK\OLD is deleted the tree
  // stands on C:\WORK, so this lists what is left beside the deleted folder.
  std::vector<std::string> Subfolders() const { return VisibleSubfolders(probe().Dir1->path()); }
};

// "Delete moves files to the trash" on or off in dovra.conf, which the next Open reads, with
// a home trash of the test's own.
class TrashOption {
 public:
  // Has to be constructed before Open, which reads the option. The tests that run both ways build
  // one in each pass, so the trash starts empty each time.
  TrashOption(testing::TestDrives& t, bool on) : dataHome_(data_.path()) {
    testing::WriteHostFile(t.settingsHost() + "/dovra.conf", std::string("delete-to-trash=") + (on ? "true" : "false") + "\n");
  }
  // What is in the home trash.
  std::vector<std::string> Trashed() const { return testing::HostNamesIn(data_.path() + "/Trash/files"); }

 private:
  // Declared before dataHome_, which is initialised from its path. Members are destroyed in
  // reverse order, so the folder also outlives the data home that points into it.
  testing::TempDir data_;
  testing::ScopedDataHome dataHome_;
};

TEST_F(DirectoryCommandsTest, MenuAndPopUpItemsAreEnabled) {
  Open("C:\\WORK");
  for (const Command command : {Command::AddDir, Command::KillDir, Command::RenameDir, Command::CopyDir,
                                Command::ReadDirSize, Command::PopAddDir, Command::PopKillDir, Command::PopRENDir,
                                Command::PopCopyDir}) {
    SCOPED_TRACE(ItemOf(command).item);
    EXPECT_TRUE(form->CommandEnabled(command));
  }
}

TEST_F(DirectoryCommandsTest, ParentDirectory) {
  const struct {
    const char* dir;
    const char* parent;
  } cases[] = {{"C:\\WORK\\OLD", "C:\\WORK"}, {"C:\\OLD", "C:\\"}, {"D:\\A\\B\\C", "D:\\A\\B"}};
  for (const auto& c : cases) EXPECT_EQ(ParentDirectory(c.dir), c.parent) << c.dir;
}

// --- Add directory ---

TEST_F(DirectoryCommandsTest, AddDirectoryMakesTheSubdirectoryAndKeepsTheShownOne) {
  // The root already ends in a backslash and C:\WORK does not, so the first two cases check that
  // exactly one separator joins the new name. The empty answer stands for Cancel.
  const struct {
    const char* shown;
    const char* answer;
    const char* made;  // nullptr: nothing
  } cases[] = {{"C:\\", "NEW", "C:\\NEW"}, {"C:\\WORK", "NEW", "C:\\WORK\\NEW"}, {"C:\\EMPTY", "", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Open(c.shown);
    t.ui().ExpectInputBox(std::string("Please enter new sub directory name for ") + c.shown, "", "", c.answer);
    form->RunCommand(Command::PopAddDir);
    t.ui().VerifyDone();
    EXPECT_EQ(probe().Dir1->path(), c.shown);
    if (c.made) {
      EXPECT_TRUE(fs::is_directory(t.host(c.made)));
      // Looks only at the last row of the list, which holds as long as the shown directory has no
      // subfolder listed after NEW. Adding such a folder to these cases would break the check, not
      // the command.
      EXPECT_EQ(probe().Dir1->entryPath(probe().Dir1->listCount() - 1), c.made) << "the tree shows it";
    } else {
      EXPECT_TRUE(Subfolders().empty());
    }
  }
}

// --- Delete directory ---

TEST_F(DirectoryCommandsTest, DeleteDirectoryWithFilesAsksWithTheCountAndShowsTheParent) {
  t.file("C:\\WORK\\OLD\\A.TXT");
  // A.TXT makes the folder count as filled, so the hidden file goes with the rest. Where a hidden
  // file is alone, as in ADirectoryHoldingOnlyHiddenFilesStaysWithAMessage, the folder is asked
  // about as empty and then stays.
  t.file("C:\\WORK\\OLD\\.hidden");
  Open("C:\\WORK\\OLD");
  // One visible file is enough for the question with the count, even when that count is 0. The
  // shorter "Current directory" question is for a folder in which the command sees neither files
  // nor subfolders.
  t.ui().ExpectMsgBox("C:\\WORK\\OLD\rand  0 sub directories will be deleted!\rProceed ?", kOkCancelExclamation, "",
                      mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\OLD"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
  EXPECT_TRUE(Subfolders().empty());
}

TEST_F(DirectoryCommandsTest, DeleteEmptyDirectoryAsksCurrentDirectoryAndShowsTheParent) {
  const struct {
    const char* dir;
    const char* parent;
  } cases[] = {{"C:\\WORK\\OLD", "C:\\WORK"}, {"C:\\OLD", "C:\\"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    Open(c.dir);
    t.ui().ExpectMsgBox(std::string("Current directory \r") + c.dir + "\rwill be deleted!", kOkCancelExclamation, "",
                        mb::kOk);
    form->RunCommand(Command::PopKillDir);
    t.ui().VerifyDone();
    EXPECT_FALSE(t.exists(c.dir));
    EXPECT_EQ(probe().Dir1->path(), c.parent);
  }
}

TEST_F(DirectoryCommandsTest, DeleteDirectoryCancelledLeavesEverything) {
  // OLD has no file of its own here: the subfolder alone brings up the question with the count,
  // which is 1 for SUB.
  t.file("C:\\WORK\\OLD\\SUB\\A.TXT");
  Open("C:\\WORK\\OLD");
  const std::string status = probe().lblStatus->caption();
  t.ui().ExpectMsgBox("C:\\WORK\\OLD\rand  1 sub directories will be deleted!\rProceed ?", kOkCancelExclamation, "",
                      mb::kCancel);
  form->RunCommand(Command::KillDir);
  EXPECT_TRUE(t.exists("C:\\WORK\\OLD\\SUB\\A.TXT"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK\\OLD");
  EXPECT_EQ(probe().lblStatus->caption(), status) << "the walk's last directory does not stay on the status line";
}

TEST_F(DirectoryCommandsTest, DeleteTreeGoesFromTheLastDirectoryToTheFirst) {
  for (const char* f : {"C:\\A\\A.TXT", "C:\\A\\B\\B.TXT", "C:\\A\\B\\D\\D.TXT", "C:\\A\\C\\C.TXT"}) t.file(f);
  // Puts the current directory at the deepest point of the tree, so the deletion has to move it
  // out before it can remove that folder.
  t.platform().ChDir("C:\\A\\B\\D");
  // Parents stand before their children, the order a walk from the top gives. Taken backwards,
  // each folder's subfolders are gone by the time its own turn comes.
  const std::vector<std::string> list{"C:\\A", "C:\\A\\B", "C:\\A\\B\\D", "C:\\A\\C"};
  std::vector<std::string> order;
  // The second argument counts the directories below the first entry, so it is one less than the
  // list's size: 3 for these four entries. The callback receives each directory as its turn comes,
  // which is how the order is recorded.
  const TreeLeft left = DeleteTree(list, 3, [&](const std::string& dir) { order.push_back(dir); });
  EXPECT_FALSE(left.any()) << left.firstPath << ": " << left.reason;
  EXPECT_EQ(order, (std::vector<std::string>{"C:\\A\\C", "C:\\A\\B\\D", "C:\\A\\B", "C:\\A"}));
  EXPECT_FALSE(t.exists("C:\\A"));
  EXPECT_EQ(t.platform().CurDir(), "C:\\") << "the current directory was inside: the parent became current";
  // At least one yield for each of the four directories, so the window can stay responsive during
  // a long deletion.
  EXPECT_GE(t.ui().yields(), 4);
}

TEST_F(DirectoryCommandsTest, ADirectoryGoneDuringTheDeletionIsNoLeftover) {
  for (const char* f : {"C:\\A\\A.TXT", "C:\\A\\B\\B.TXT", "C:\\A\\C\\C.TXT"}) t.file(f);
  const std::vector<std::string> list{"C:\\A", "C:\\A\\B", "C:\\A\\C"};
  // Another program removes C:\A\B while C:\A\C is being deleted.
  t.ui().OnYield([&] { fs::remove_all(t.host("C:\\A\\B")); });
  const TreeLeft left = DeleteTree(list, 2);
  t.ui().OnYield({});
  EXPECT_FALSE(left.any()) << left.firstPath << ": " << left.reason;
  EXPECT_FALSE(t.exists("C:\\A"));
}

TEST_F(DirectoryCommandsTest, DeleteDirectoryOfADriveRootIsRefusedBeforeAnyWalk) {
  t.file("C:\\KEEP.TXT");
  t.file("C:\\WORK\\KEEP.TXT");
  Open("C:\\");
  // The walk yields once for each directory it visits, so an unchanged counter shows that the
  // refusal came before the walk. The refusal is also the only dialog queued: no question comes
  // before it.
  const int yieldsBefore = t.ui().yields();
  t.ui().ExpectMsgBox("C:\\ is the root of drive C: Dovra does not delete a whole drive.",
                      mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_EQ(t.ui().yields(), yieldsBefore) << "nothing was walked";
  EXPECT_TRUE(t.exists("C:\\KEEP.TXT"));
  EXPECT_TRUE(t.exists("C:\\WORK\\KEEP.TXT"));
}

TEST_F(DirectoryCommandsTest, DeleteDirectoryRemovesLinksAsLinksAndNothingTheyPointTo) {
  testing::TempDir outside;
  testing::WriteHostFile(outside.path() + "/folder/PRECIOUS.TXT", "keep");
  testing::WriteHostFile(outside.path() + "/FILE.TXT", "keep");
  t.file("C:\\WORK\\OLD\\A.TXT");
  t.dir("C:\\WORK\\OLD\\SUB");
  // Three links cover three ways to meet one: to a folder, found deep in the tree; to a file,
  // beside ordinary files; and, as LINKED, a link that is itself the directory shown.
  ASSERT_EQ(symlink((outside.path() + "/folder").c_str(), t.host("C:\\WORK\\OLD\\SUB\\TOFOLDER").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/FILE.TXT").c_str(), t.host("C:\\WORK\\OLD\\TOFILE").c_str()), 0);
  ASSERT_EQ(symlink((outside.path() + "/folder").c_str(), t.host("C:\\WORK\\LINKED").c_str()), 0);

  Open("C:\\WORK\\OLD");
  // Only SUB is counted. Were the link TOFOLDER taken for a directory, the question would say 2.
  t.ui().ExpectMsgBox("C:\\WORK\\OLD\rand  1 sub directories will be deleted!\rProceed ?", kOkCancelExclamation, "",
                      mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\OLD"));

  // The shown directory itself a link: the link goes, not what it points to.
  probe().Dir1->setPath("C:\\WORK\\LINKED");
  ASSERT_EQ(probe().Dir1->path(), "C:\\WORK\\LINKED");
  // The folder behind the link holds PRECIOUS.TXT, yet the question is the one for an empty
  // directory: what lies behind a link is neither counted nor offered for deletion.
  t.ui().ExpectMsgBox("Current directory \rC:\\WORK\\LINKED\rwill be deleted!", kOkCancelExclamation, "", mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  // is_symlink looks at the link itself. A test that follows links would ask about the target,
  // which is meant to survive.
  EXPECT_FALSE(fs::is_symlink(t.host("C:\\WORK\\LINKED")));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");

  EXPECT_EQ(testing::ReadHostFile(outside.path() + "/folder/PRECIOUS.TXT"), "keep");
  EXPECT_EQ(testing::ReadHostFile(outside.path() + "/FILE.TXT"), "keep");
}

// Whether the rest goes for good or into the trash, a read-only file keeps the same part of
// the tree and is told the same way.
TEST_F(DirectoryCommandsTest, APartlyDeletedTreeNamesTheFirstPathThatStayedAndWhatIsLeft) {
  for (const bool trash : {false, true}) {
    SCOPED_TRACE(trash ? "into the trash" : "for good");
    const TrashOption option(t, trash);
    t.file("C:\\WORK\\OLD\\A.TXT");
    t.file("C:\\WORK\\OLD\\GONE\\B.TXT");
    t.file("C:\\WORK\\OLD\\SUB\\RO.TXT");
    t.file("C:\\WORK\\OLD\\SUB\\OTHER.TXT");
    // On POSIX systems the permission of the folder, not of the file, decides whether a file can
    // be removed. The refusal therefore comes from KillMatching, which keeps the DOS rule that a
    // read-only file is not deleted.
    ASSERT_EQ(chmod(t.host("C:\\WORK\\OLD\\SUB\\RO.TXT").c_str(), 0444), 0);
    // Takes the platform's own text from a trial run, so the test does not depend on its wording.
    // The trial has to leave both files in place, because the report below still counts OTHER.TXT.
    const std::string reason = testing::DosErrorOf([] { KillMatching("C:\\WORK\\OLD\\SUB\\*.*"); }).message;
    ASSERT_FALSE(reason.empty());

    Open("C:\\WORK\\OLD");
    t.ui().ExpectMsgBox("C:\\WORK\\OLD\rand  2 sub directories will be deleted!\rProceed ?", kOkCancelExclamation, "",
                        mb::kOk);
    // The 2 files are RO.TXT and OTHER.TXT, the 2 directories SUB and OLD itself. One read-only
    // file keeps its whole folder, while A.TXT and GONE, which lie outside that folder, are still
    // deleted.
    t.ui().ExpectMsgBox("C:\\WORK\\OLD could not be deleted completely.\rThe first that stayed: "
                        "C:\\WORK\\OLD\\SUB\\RO.TXT\r(" + reason + ")\rStill there: 2 file(s) and 2 directories.",
                        mb::kOkOnly | mb::kExclamation, "Delete directory", mb::kOk);
    form->RunCommand(Command::KillDir);
    t.ui().VerifyDone();
    EXPECT_FALSE(t.exists("C:\\WORK\\OLD\\A.TXT"));
    EXPECT_FALSE(t.exists("C:\\WORK\\OLD\\GONE"));
    EXPECT_TRUE(t.exists("C:\\WORK\\OLD\\SUB\\RO.TXT"));
    EXPECT_TRUE(t.exists("C:\\WORK\\OLD\\SUB\\OTHER.TXT"));
    EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
    EXPECT_EQ(Subfolders(), std::vector<std::string>{"OLD"}) << "the tree shows what is left";
    // GONE arrives in the trash as one entry with B.TXT inside it, so the file is not listed
    // separately. With the option off the trash stays empty.
    EXPECT_EQ(option.Trashed(), trash ? (std::vector<std::string>{"A.TXT", "GONE"}) : std::vector<std::string>{});
    // Clears the leftovers from the host side, so the second pass builds its tree from nothing and
    // its counts are the same.
    fs::remove_all(t.host("C:\\WORK\\OLD"));
  }
}

TEST_F(DirectoryCommandsTest, ADirectoryHoldingOnlyHiddenFilesStaysWithAMessage) {
  t.file("C:\\WORK\\OLD\\.secret");
  Open("C:\\WORK\\OLD");
  t.ui().ExpectMsgBox("Current directory \rC:\\WORK\\OLD\rwill be deleted!", kOkCancelExclamation, "", mb::kOk);
  // RmDir fails on a folder that is not empty and changes nothing, so it can be called ahead of
  // the command to learn the reason.
  const std::string reason = testing::DosErrorOf([] { RmDir("C:\\WORK\\OLD"); }).message;
  // The count includes the top folder: 1 file is .secret and 1 directory is OLD.
  t.ui().ExpectMsgBox("C:\\WORK\\OLD could not be deleted completely.\rThe first that stayed: C:\\WORK\\OLD\\.secret\r(" +
                          reason + ")\rStill there: 1 file(s) and 1 directories.",
                      mb::kOkOnly | mb::kExclamation, "Delete directory", mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("C:\\WORK\\OLD\\.secret"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
}

// Neither for good nor into the trash: a mount inside stays, with what is on it. A folder
// bound there from elsewhere is on the same disk; the walk once entered it and the
// deletion emptied the folder it showed.
TEST_F(DirectoryCommandsTest, DeleteDirectoryNeverEntersAMountInside) {
  for (const testing::MountKind& m : testing::kMountKinds) {
    SCOPED_TRACE(m.name);
    testing::ScratchMount mounted;
    t.dir("C:\\ELSEWHERE");
    // Not each machine lets a test mount something. Without that the test is skipped with the
    // reason, because there is nothing to check.
    if (!m.make(mounted, t.host("C:\\WORK\\OLD\\MNT"), t.host("C:\\ELSEWHERE"))) GTEST_SKIP() << mounted.reason();
    // Written after mounting, so that the files land on the mounted place and not in the folder
    // hidden beneath it.
    testing::WriteHostFile(t.host("C:\\WORK\\OLD\\MNT") + "/OTHER.TXT", "another place");
    testing::WriteHostFile(t.host("C:\\WORK\\OLD\\MNT") + "/SUB/DEEP.TXT", "another place");
    for (const bool trash : {false, true}) {
      SCOPED_TRACE(trash ? "into the trash" : "for good");
      const TrashOption option(t, trash);
      // Made anew in each pass, since the pass before deleted it. It shows that the ordinary part
      // of the tree still goes while the mount stays.
      t.file("C:\\WORK\\OLD\\A.TXT");
      Open("C:\\WORK\\OLD");
      // MNT is a directory inside OLD but is left out of the count, because the walk does not
      // enter or list it.
      t.ui().ExpectMsgBox("C:\\WORK\\OLD\rand  0 sub directories will be deleted!\rProceed ?", kOkCancelExclamation,
                          "", mb::kOk);
      const std::string reason = testing::DosErrorOf([] { RmDir("C:\\WORK\\OLD"); }).message;
      // MNT is named as the path that stayed, but neither it nor the files on it are counted: 0
      // files, and 1 directory for OLD.
      t.ui().ExpectMsgBox("C:\\WORK\\OLD could not be deleted completely.\rThe first that stayed: C:\\WORK\\OLD\\MNT\r(" +
                              reason + ")\rStill there: 0 file(s) and 1 directories.",
                          mb::kOkOnly | mb::kExclamation, "Delete directory", mb::kOk);
      form->RunCommand(Command::KillDir);
      t.ui().VerifyDone();
      EXPECT_FALSE(t.exists("C:\\WORK\\OLD\\A.TXT"));
      EXPECT_EQ(testing::ReadHostFile(t.host("C:\\WORK\\OLD\\MNT") + "/OTHER.TXT"), "another place");
      EXPECT_EQ(testing::ReadHostFile(t.host("C:\\WORK\\OLD\\MNT") + "/SUB/DEEP.TXT"), "another place");
      EXPECT_EQ(option.Trashed(), trash ? std::vector<std::string>{"A.TXT"} : std::vector<std::string>{});
    }

    // The mount point itself shown: refused, as a drive root is.
    probe().Dir1->setPath("C:\\WORK\\OLD\\MNT");
    t.ui().ExpectMsgBox("C:\\WORK\\OLD\\MNT is where another file system is mounted: Dovra does not delete it.",
                        mb::kOkOnly | mb::kExclamation, "", mb::kOk);
    form->RunCommand(Command::KillDir);
    t.ui().VerifyDone();
    EXPECT_TRUE(t.exists("C:\\WORK\\OLD\\MNT\\OTHER.TXT"));
  }
}

// Between the walk and a folder's turn another program may put a link where the folder
// was: the deletion once went through it and emptied the folder it points to. The link
// goes as a link, with its parent's files.
TEST_F(DirectoryCommandsTest, AFolderMadeALinkAfterTheWalkGoesAsALink) {
  testing::TempDir outside;
  testing::WriteHostFile(outside.path() + "/PRECIOUS.TXT", "keep");
  for (const char* f : {"C:\\A\\A.TXT", "C:\\A\\B\\B.TXT", "C:\\A\\C\\C.TXT"}) t.file(f);
  // The list as a walk made before the change would give it, so it still names C:\A\B as a folder.
  // DeleteTree has to look again at each entry's turn and cannot rely on what the walk saw.
  const std::vector<std::string> list{"C:\\A", "C:\\A\\B", "C:\\A\\C"};
  fs::remove_all(t.host("C:\\A\\B"));
  ASSERT_EQ(symlink(outside.path().c_str(), t.host("C:\\A\\B").c_str()), 0);
  const TreeLeft left = DeleteTree(list, 2);
  EXPECT_EQ(testing::ReadHostFile(outside.path() + "/PRECIOUS.TXT"), "keep");
  EXPECT_FALSE(left.any()) << left.firstPath << ": " << left.reason;
  EXPECT_FALSE(t.exists("C:\\A"));
}

// --- Rename directory ---

TEST_F(DirectoryCommandsTest, RenameDirectoryTakesOnlyALastName) {
  const std::string prompt = "Please enter new directory name for\rC:\\WORK\\OLD";
  const std::string warning = "Please only last directory name!\r\r";
  struct Case {
    const char* name;
    std::vector<std::string> answers;
  };
  // A backslash inside the answer is refused and the question comes again, while a single leading
  // one is accepted and dropped: \NEW gives C:\WORK\NEW.
  const Case cases[] = {
      {"NEW", {"NEW"}},
      {"SUB\\NEW refused, \\NEW accepted", {"SUB\\NEW", "\\NEW"}},
      {"two refusals grow the warning twice", {"A\\B", "C\\D\\E", "NEW"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.file("C:\\WORK\\OLD\\A.TXT");
    Open("C:\\WORK\\OLD");
    std::string shown = prompt;
    for (const std::string& answer : c.answers) {
      t.ui().ExpectInputBox(shown, "RENAME directory", "OLD", answer);
      // Each refusal puts the warning in front of the text shown last. With A\B, C\D\E and NEW the
      // three prompts carry it zero, one and two times.
      shown = warning + shown;
    }
    form->RunCommand(Command::RenameDir);
    t.ui().VerifyDone();
    EXPECT_TRUE(t.exists("C:\\WORK\\NEW\\A.TXT"));
    EXPECT_FALSE(t.exists("C:\\WORK\\OLD"));
    EXPECT_EQ(probe().Dir1->path(), "C:\\WORK\\NEW");
    EXPECT_EQ(t.platform().CurDir(), "C:\\WORK\\NEW");
    // Puts the old name back for the next case. Otherwise NEW would still exist and the next
    // rename would run into it.
    fs::rename(t.host("C:\\WORK\\NEW"), t.host("C:\\WORK\\OLD"));
  }
}

TEST_F(DirectoryCommandsTest, RenameDirectoryCancelledChangesNothing) {
  Open("C:\\WORK\\OLD");
  // An empty answer is how the input box reports Cancel.
  t.ui().ExpectInputBox("Please enter new directory name for\rC:\\WORK\\OLD", "RENAME directory", "OLD", "");
  form->RunCommand(Command::PopRENDir);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("C:\\WORK\\OLD"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK\\OLD");
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK\\OLD");
}

TEST_F(DirectoryCommandsTest, RenameOntoAnExistingDirectoryShowsThePlatformsMessage) {
  t.file("C:\\WORK\\OLD\\A.TXT");
  t.file("C:\\WORK\\NEW\\B.TXT");
  Open("C:\\WORK\\OLD");
  t.ui().ExpectInputBox("Please enter new directory name for\rC:\\WORK\\OLD", "RENAME directory", "OLD", "NEW");
  // Both folders exist, so this trial rename is refused and moves nothing; only its message is
  // kept. An empty message would mean that it had succeeded, which the assertion below catches.
  const std::string refusal = testing::DosErrorOf([] { Name("C:\\WORK\\OLD", "C:\\WORK\\NEW"); }).message;
  ASSERT_FALSE(refusal.empty());
  t.ui().ExpectMsgBox(refusal, mb::kCritical, "", mb::kOk);
  form->RunCommand(Command::PopRENDir);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.exists("C:\\WORK\\OLD\\A.TXT"));
  EXPECT_TRUE(t.exists("C:\\WORK\\NEW\\B.TXT"));
}

// --- Copy directory ---

class CopyDirectoryTest : public DirectoryCommandsTest {
 protected:
  // The selector answers with `target`, or Cancel when it is empty.
  void Choose(const std::string& target) {
    if (target.empty()) {
      ExpectSelectorCancel();
      return;
    }
    // The selector can only return a directory that exists, so the target is created first. Tests
    // that choose a target need not make it themselves.
    t.dir(target);
    ExpectSelectorOk(target, "COPY Directory ");
  }
  QColor StatusColour() const { return probe().lblStatus->palette().color(QPalette::WindowText); }
};

TEST_F(CopyDirectoryTest, StartsXcopy32HiddenWithTheRedStatusText) {
  t.file("C:\\DATA\\A.TXT");
  t.file("C:\\DATA\\SUB\\B.TXT");
  Open("C:\\DATA");
  const QColor normal = StatusColour();
  Choose("D:\\SAVE");
  form->RunCommand(Command::CopyDir);
  t.ui().VerifyDone();
  // The starter here only records commands, so the target folder must have been made by the
  // command itself. Its name is the chosen folder plus the last name of the source: D:\SAVE and
  // C:\DATA give D:\SAVE\DATA.
  EXPECT_TRUE(fs::is_directory(t.host("D:\\SAVE\\DATA")));
  ASSERT_EQ(t.starter().started.size(), 1u);
  const auto& started = t.starter().started.front();
  EXPECT_EQ(started.windowStyle, kWindowHidden);
  EXPECT_EQ(started.command.argv,
            TranslateCommandLine(t.platform(), "xcopy32 C:\\DATA\\*.*  D:\\SAVE\\DATA /s/e  ").argv);
  // The slash after the source makes rsync copy what is in the folder; without it the files would
  // end up in D:\SAVE\DATA\DATA. The "--" ends the options, so no path can be taken for one.
  EXPECT_EQ(started.command.argv, (std::vector<std::string>{"rsync", "-rt", "--", t.host("C:\\DATA") + "/",
                                                            t.host("D:\\SAVE\\DATA")}));
  EXPECT_EQ(probe().lblStatus->caption(),
            "Copying C:\\DATA\\*.*   to D:\\SAVE\\DATA       (including subdirectories)");
  EXPECT_EQ(StatusColour(), QColor(128, 0, 0));
  // The command returns as soon as the program has started, so the window is usable while the copy
  // runs.
  EXPECT_FALSE(t.ui().busy());
  EXPECT_EQ(probe().Dir1->path(), "C:\\DATA");
  EXPECT_TRUE(probe().Toolbar1->pressed(2)) << "the button of drive C";

  t.starter().FinishAll(ProgramExit{0, ""});
  EXPECT_EQ(StatusColour(), QColor(128, 0, 0)) << "a copy that succeeds changes nothing shown";
  EXPECT_NE(StatusColour(), normal);
}

TEST_F(CopyDirectoryTest, ACopyEndingInFailureNamesTheDirectoryAndTheCause) {
  t.file("C:\\DATA\\A.TXT");
  Open("C:\\DATA");
  const std::string status = probe().lblStatus->caption();
  const QColor normal = StatusColour();
  Choose("D:\\SAVE");
  form->RunCommand(Command::PopCopyDir);
  // The lines rsync writes when the disk fills up. The cause stands in the first one, while the
  // last only tells of the broken pipe that follows from it, so reporting the last line alone
  // would mislead.
  const std::vector<std::string> fullDisk{
      "rsync: [receiver] write failed on \"" + t.host("D:\\SAVE\\DATA\\A.TXT") + "\": No space left on device (28)",
      "rsync error: error in file IO (code 11) at receiver.c(657) [receiver=3.5.0]",
      "rsync: [sender] write error: Broken pipe (32)"};
  const struct {
    ProgramExit exit;
    const char* text;
  } cases[] = {
      {{11, fullDisk.back(), fullDisk},
       "Copying C:\\DATA to D:\\SAVE\\DATA failed:\rDisk full: D:\\SAVE\\DATA\r(No space left on device)"},
      {{23, "rsync: [receiver] mkdir \"" + t.host("D:\\SAVE\\DATA\\SUB") + "\" failed: Permission denied (13)"},
       "Copying C:\\DATA to D:\\SAVE\\DATA failed:\rrsync: [receiver] mkdir \"D:\\SAVE\\DATA\\SUB\" failed: "
       "Permission denied (13)"},
      {{11, ""}, "Copying C:\\DATA to D:\\SAVE\\DATA failed:\rthe copy program ended with code 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyFailedText("C:\\DATA", "D:\\SAVE\\DATA", c.exit), c.text);
  t.ui().ExpectMsgBox(cases[0].text, mb::kOkOnly | mb::kCritical, "Copy directory", mb::kOk);
  t.starter().FinishAll(cases[0].exit);
  t.ui().VerifyDone();
  // The caption still showed the copying text when the failure came, so the earlier caption and
  // colour return. The next test has the case where it no longer does.
  EXPECT_EQ(probe().lblStatus->caption(), status) << "the copying text does not stay after a failure";
  EXPECT_EQ(StatusColour(), normal);
}

// A failure told long after the copy began: the status line shows what the user went on
// to, which the caption saved when the copy began would put out of date.
TEST_F(CopyDirectoryTest, AFailureAfterTheUserMovedOnLeavesTheStatusLineAlone) {
  t.file("C:\\DATA\\A.TXT");
  t.file("C:\\OTHER\\B.TXT");
  // Two files against one in C:\DATA, so the two status captions can differ. The ASSERT_NE below
  // makes sure they do, since with equal captions the last check would prove nothing.
  t.file("C:\\OTHER\\C.TXT");
  Open("C:\\DATA");
  const std::string before = probe().lblStatus->caption();
  Choose("D:\\SAVE");
  form->RunCommand(Command::PopCopyDir);
  probe().Dir1->setPath("C:\\OTHER");
  const std::string now = probe().lblStatus->caption();
  ASSERT_NE(now, before);
  t.ui().ExpectMsgBox("Copying C:\\DATA to D:\\SAVE\\DATA failed:\rthe copy program ended with code 11",
                      mb::kOkOnly | mb::kCritical, "Copy directory", mb::kOk);
  t.starter().FinishAll({11, ""});
  t.ui().VerifyDone();
  EXPECT_EQ(probe().lblStatus->caption(), now);
}

// Through the real rsync onto a disk too small for the tree: rsync's last words are its
// broken pipe, the cause is the full disk.
TEST_F(CopyDirectoryTest, ACopyOntoAFullDiskSaysTheDiskIsFull) {
  if (std::system("rsync --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsync is not installed";
  testing::ScratchMount disk;
  if (!disk.MountTmpfs(t.host("D:\\SAVE"), "size=1m")) GTEST_SKIP() << disk.reason();
  // 3 << 20 is 3 145 728 bytes, three times what the 1 MB file system can hold, so the copy has to
  // fail whatever overhead the file system has.
  t.file("C:\\DATA\\BIG.BIN", std::string(size_t{3} << 20, 'b'));
  t.file("C:\\DATA\\SUB\\SMALL.TXT", "small");
  // Replaces the recording starter with one that really runs programs, on the same drives and
  // dialogs. The new platform has a current directory of its own, so drive and folder are set
  // before Open.
  HostProgramStarter starter;
  Platform real(t.platform().drives(), t.settingsHost(), t.ui(), starter, t.host("C:\\"));
  ScopedPlatform installed(real);
  real.ChDrive('C');
  real.ChDir("C:\\DATA");
  Open("C:\\DATA");
  Choose("D:\\SAVE");
  form->RunCommand(Command::PopCopyDir);
  t.ui().VerifyDone();
  // Queued only now because the failure is told after RunCommand has returned, once the ended
  // program is reaped. The VerifyDone above has already settled the selector's part.
  t.ui().ExpectMsgBox(
      "Copying C:\\DATA to D:\\SAVE\\DATA failed:\rDisk full: D:\\SAVE\\DATA\r(No space left on device)",
      mb::kOkOnly | mb::kCritical, "Copy directory", mb::kOk);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Each Reap lets the starter notice an ended program, which brings up the message. The deadline
  // keeps a hanging copy from blocking the run; if it passes, VerifyDone below reports the missing
  // box.
  while (t.ui().boxes().empty() && std::chrono::steady_clock::now() < deadline) {
    starter.Reap();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  t.ui().VerifyDone();
}

TEST_F(CopyDirectoryTest, AnExistingTargetIsCopiedOntoOnlyAfterYes) {
  t.file("C:\\DATA\\A.TXT");
  t.file("D:\\SAVE\\DATA\\OLD.TXT");
  const std::string question =
      "D:\\SAVE\\DATA already exists ! Existing files will be overwritten without warning!\rDo you want to proceed ?";
  Open("C:\\DATA");
  Choose("D:\\SAVE");
  t.ui().ExpectMsgBox(question, 20, "Copy directory", mb::kNo);
  // After No comes a second box, and the command ends without starting a program.
  t.ui().ExpectMsgBox("Dovra recommands to use BACK UP command !", 64, "Copy directory", mb::kOk);
  form->RunCommand(Command::CopyDir);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_NE(probe().lblStatus->caption().find("file(s)"), std::string::npos) << "the status line untouched";

  Choose("D:\\SAVE");
  t.ui().ExpectMsgBox(question, 20, "Copy directory", mb::kYes);
  form->RunCommand(Command::CopyDir);
  t.ui().VerifyDone();
  EXPECT_EQ(t.starter().started.size(), 1u);
  // The old file is still there after Yes: the command copies onto the existing folder and does
  // not clear it first.
  EXPECT_TRUE(t.exists("D:\\SAVE\\DATA\\OLD.TXT"));
}

TEST_F(CopyDirectoryTest, IntoItselfOrBelowItselfIsRefusedBeforeAnythingStarts) {
  t.file("C:\\DATA\\A.TXT");
  t.dir("C:\\DATA\\SUB");
  t.dir("C:\\DATA2");
  const struct {
    const char* target;
    bool refused;
  } cases[] = {{"C:\\DATA\\SUB", true}, {"C:\\DATA", true}, {"C:\\DATA\\SUB\\DEEP", true}, {"C:\\DATA2", false}};
  // C:\DATA2 begins with the same characters as C:\DATA but lies beside it, so the comparison has
  // to respect whole folder names and not just the start of the text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Open("C:\\DATA");
    t.starter().started.clear();
    Choose(c.target);
    if (c.refused) {
      t.ui().ExpectMsgBox(std::string("C:\\DATA cannot be copied into itself: ") + c.target + " lies in C:\\DATA.",
                          mb::kOkOnly | mb::kExclamation, "Copy directory", mb::kOk);
    }
    form->RunCommand(Command::CopyDir);
    t.ui().VerifyDone();
    EXPECT_EQ(t.starter().started.empty(), c.refused);
    // A refused copy also leaves no empty DATA folder in the target, so the check has to come
    // before the folder is made. Only C:\DATA2 gets one.
    EXPECT_EQ(t.exists(std::string(c.target) + "\\DATA"), !c.refused);
  }
}

TEST_F(CopyDirectoryTest, CancelInTheSelectorOrADriveRootStartsNothing) {
  t.file("C:\\DATA\\A.TXT");
  Open("C:\\DATA");
  Choose("");
  form->RunCommand(Command::CopyDir);
  t.ui().VerifyDone();
  Open("C:\\");
  // The selector is not expected here: a drive root is refused before the user is asked for a
  // target.
  t.ui().ExpectMsgBox("C:\\ is the root of drive C: Dovra does not copy a whole drive.", mb::kOkOnly | mb::kExclamation,
                      "", mb::kOk);
  form->RunCommand(Command::PopCopyDir);
  t.ui().VerifyDone();
  EXPECT_TRUE(t.starter().started.empty());
}

// --- Read directory size ---

TEST_F(DirectoryCommandsTest, ReadDirectorySizeCountsDirectoriesBelowAndAllBytes) {
  struct Case {
    const char* dir;
    std::vector<std::pair<std::string, size_t>> files;
    const char* text;
    std::vector<std::string> walked;  // sorted
  };
  // The shown directory is not counted itself, but its files are. C:\DEEP has X, X\Y and Z below
  // it, and 1 + 10 + 100 + 1 000 000 gives 1 000 111 bytes, the hidden file included; digits are
  // grouped by spaces.
  const Case cases[] = {
      {"C:\\FLAT", {{"A.TXT", 1000}, {"B.TXT", 234}}, "C:\\FLAT\rand 'his'  0 directories have a total size of 1 234 bytes !", {}},
      {"C:\\DEEP",
       {{"A.TXT", 1}, {"X\\B.TXT", 10}, {"X\\Y\\C.TXT", 100}, {"Z\\.hidden", 1000000}},
       "C:\\DEEP\rand 'his'  3 directories have a total size of 1 000 111 bytes !",
       {"C:\\DEEP\\X", "C:\\DEEP\\X\\Y", "C:\\DEEP\\Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    for (const auto& [name, size] : c.files) t.file(std::string(c.dir) + "\\" + name, std::string(size, 'x'));
    Open(c.dir);
    const std::string status = probe().lblStatus->caption();
    std::vector<std::string> shownWhileWalking;
    // Records the status caption at each yield, which shows what the user would see at that
    // moment. For C:\FLAT nothing lies below, so there is no yield and the list stays empty.
    t.ui().OnYield([&] { shownWhileWalking.push_back(probe().lblStatus->caption()); });
    t.ui().ExpectMsgBox(c.text, mb::kOkOnly | mb::kInformation, "Dovra - Directory information", mb::kOk);
    form->RunCommand(Command::ReadDirSize);
    t.ui().VerifyDone();
    // The hook refers to a vector that lives only for this pass, so it must be removed before the
    // pass ends.
    t.ui().OnYield({});
    EXPECT_EQ(probe().lblStatus->caption(), status);
    // Sorted because the order in which the walk meets the directories is not part of what is
    // checked; their names and number are.
    std::sort(shownWhileWalking.begin(), shownWhileWalking.end());
    EXPECT_EQ(shownWhileWalking, c.walked) << "each directory on the status line, one yield each";
  }
}

}  // namespace
}  // namespace dovra
