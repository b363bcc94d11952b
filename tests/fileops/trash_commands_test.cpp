// Delete and Delete directory with "Delete moves files to the trash" on: the same questions
// and read-only rule, what goes into which disk's trash, and a disk without one, where the
// delete is for good.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "fileops/directory_commands.h"
#include "fileops/rename_delete_logic.h"
#include "mainwin/globals.h"
#include "tests/fileops/file_command_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scoped_data_home.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/shared_settings.h"
#include "toolkit/dir_list_box.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

// The buttons and icon of the Delete directory questions; the question for files has kQuestion
// instead.
constexpr int kOkCancelExclamation = mb::kOkCancel | mb::kExclamation;


// A test may first mount a disk, then makes its files, opens the form, sets the expected boxes and
// runs the command. The trash is checked by host path, since it has no DOS path of its own here.
class TrashCommandsTest : public testing::FileCommandTest {
 protected:
  // The option as the user leaves it: on in dovra.conf, which every start-up reads.
  TrashCommandsTest() : dataHome_(data_.path()) {
    // Settings left by an earlier test are dropped first; the option then comes from the file,
    // which must be written before Open.
    testing::ResetSharedSettings();
    testing::WriteHostFile(t.settingsHost() + "/dovra.conf", "delete-to-trash=true\n");
  }
  // The settings are shared by the whole process, so the option must not stay on for the tests
  // that follow.
  ~TrashCommandsTest() override { testing::ResetSharedSettings(); }

  std::string HomeTrash() const { return data_.path() + "/Trash"; }
  // A disk's own trash lies in its top folder and bears the user's number: for user 1000,
  // .Trash-1000.
  std::string DiskTrash(char drive) const { return t.host(std::string(1, drive) + ":\\") + "/.Trash-" + std::to_string(getuid()); }
  // Answers OK every time; the test of Cancel sets its own box.
  void ExpectDeleteQuestion(int n) { t.ui().ExpectMsgBox(DeleteQuestion(n), mb::kOkCancel | mb::kQuestion, "", mb::kOk); }
  // Drive A on a tmpfs of its own, another disk than the home's.
  bool MountDriveA(const std::string& options = "size=1m") {
    // Where mounting fails, the reason is kept so that the test can name it when it skips.
    if (disk_.MountTmpfs(t.host("A:\\"), options)) return true;
    reason_ = disk_.reason();
    return false;
  }

  // Must stay declared before dataHome_: members are built in the order of declaration, and
  // dataHome_ is given this folder's path.
  testing::TempDir data_;
  testing::ScopedDataHome dataHome_;
  testing::ScratchMount disk_;
  std::string reason_;
};

TEST_F(TrashCommandsTest, DeleteAsksAsBeforeAndMovesTheFilesToTheHomeTrash) {
  struct Case {
    const char* name;
    int readOnlyAnswer;
    bool middleStays;
  };
  for (const Case& c : {Case{"OK on the read-only file", mb::kOk, false}, Case{"Cancel on it", mb::kCancel, true}}) {
    SCOPED_TRACE(c.name);
    // Both cases use the same names, so each starts without a trash; entries from the first would
    // spoil the count of the second.
    fs::remove_all(HomeTrash());
    t.file("C:\\WORK\\A.TXT", "a");
    t.file("C:\\WORK\\B.TXT", "b");
    t.file("C:\\WORK\\C*.TXT", "c");
    t.file("C:\\WORK\\CX.TXT", "look-alike");
    SetAttr("C:\\WORK\\B.TXT", kAttrReadOnly);
    Open();
    Select({"A.TXT", "B.TXT", "C*.TXT"});
    ExpectDeleteQuestion(3);
    t.ui().ExpectMsgBox(ReadOnlyQuestion("C:\\WORK\\B.TXT"), mb::kOkCancel | mb::kCritical, "", c.readOnlyAnswer);
    form->RunCommand(Command::Delete);
    t.ui().VerifyDone();
    EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
    EXPECT_EQ(t.exists("C:\\WORK\\B.TXT"), c.middleStays);
    EXPECT_TRUE(t.exists("C:\\WORK\\CX.TXT"));
    // C*.TXT keeps its name in the trash, and CX.TXT, which it would match as a pattern, stays
    // where it was.
    EXPECT_EQ(testing::ReadHostFile(HomeTrash() + "/files/A.TXT"), "a");
    EXPECT_EQ(testing::ReadHostFile(HomeTrash() + "/files/C*.TXT"), "c");
    EXPECT_EQ(fs::exists(HomeTrash() + "/files/B.TXT"), !c.middleStays);
    // Every trashed file has one record in info: three files, or two when Cancel kept B.TXT.
    EXPECT_EQ(testing::HostNamesIn(HomeTrash() + "/info").size(), c.middleStays ? 2u : 3u);
    EXPECT_FALSE(Listed("A.TXT")) << "the list is read anew";
    // Cancel leaves the file read-only; this makes it writable again for whatever follows.
    if (c.middleStays) SetAttr("C:\\WORK\\B.TXT", kAttrNormal);
  }
}

TEST_F(TrashCommandsTest, CancelAndTheOptionOffPutNothingInTheTrash) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  Select({"A.TXT"});
  t.ui().ExpectMsgBox(DeleteQuestion(1), mb::kOkCancel | mb::kQuestion, "", mb::kCancel);
  form->RunCommand(Command::Delete);
  EXPECT_TRUE(t.exists("C:\\WORK\\A.TXT"));
  EXPECT_FALSE(fs::exists(HomeTrash())) << "no trash is made for a delete that was cancelled";

  // The option is switched after Open, so the command must look at it when it runs and not keep
  // the value from the start.
  gDeleteToTrash = false;
  Select({"A.TXT"});
  ExpectDeleteQuestion(1);
  form->RunCommand(Command::Delete);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
  EXPECT_FALSE(fs::exists(HomeTrash())) << "off, Delete deletes for good";
}

TEST_F(TrashCommandsTest, OnATmpfsDiskTheFilesGoToThatDisksTrash) {
  if (!MountDriveA()) GTEST_SKIP() << reason_;
  // The disk is mounted before its files are made; a mount put on later would hide them.
  t.file("A:\\LETTERS\\ANN.TXT", "dear Ann");
  Open("A:\\LETTERS");
  Select({"ANN.TXT"});
  ExpectDeleteQuestion(1);
  form->RunCommand(Command::Delete);
  t.ui().VerifyDone();
  EXPECT_EQ(testing::ReadHostFile(DiskTrash('A') + "/files/ANN.TXT"), "dear Ann");
  EXPECT_EQ(testing::HostNamesIn(DiskTrash('A') + "/info"), std::vector<std::string>{"ANN.TXT.trashinfo"});
  // The file stays on its own disk: going to the home trash would mean copying it to another file
  // system.
  EXPECT_FALSE(fs::exists(HomeTrash()));
}

// A full floppy has no room for a trash: Delete then deletes for good, which makes room.
TEST_F(TrashCommandsTest, ADiskWithoutATrashDeletesForGoodAfterTheSameQuestion) {
  // The top folder, LETTERS and two files fill every inode: no trash folder can be made.
  if (!MountDriveA("size=1m,nr_inodes=4")) GTEST_SKIP() << reason_;
  t.file("A:\\LETTERS\\ANN.TXT");
  t.file("A:\\LETTERS\\BOB.TXT");
  Open("A:\\LETTERS");
  Select({"ANN.TXT", "BOB.TXT"});
  ExpectDeleteQuestion(2);
  form->RunCommand(Command::Delete);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("A:\\LETTERS\\ANN.TXT"));
  EXPECT_FALSE(t.exists("A:\\LETTERS\\BOB.TXT"));
  // Deleting ANN.TXT frees an inode, enough for a trash's top folder but not for files and info as
  // well. Even such a beginning must not be left on the disk.
  EXPECT_EQ(testing::HostNamesIn(t.host("A:\\")), std::vector<std::string>{"LETTERS"}) << "no trash folder on the disk";
  EXPECT_FALSE(fs::exists(HomeTrash())) << "nor anything of it in the home trash";
}

TEST(TrashPlanTest, WhatARedOnlyFileOrAMountHoldsStaysAndTheRestGoesAsWholeAsItCan) {
  using enum TrashHold;
  using enum TrashStep;
  // The three lists run in parallel: holds and steps have one entry for each directory of the
  // list, in the same order.
  struct Case {
    const char* name;
    std::vector<std::string> list;
    std::vector<TrashHold> holds;
    std::vector<TrashStep> steps;
  };
  // Parents come before what is in them: A holds B, C and CC, and B holds D. A hold works upwards,
  // so with D read-only, B and A cannot go whole either, while C and CC still can. It does not
  // work downwards: with A read-only, B goes whole and takes D along as kInside.
  const std::vector<std::string> tree = {"C:\\A", "C:\\A\\B", "C:\\A\\B\\D", "C:\\A\\C", "C:\\A\\CC"};
  const Case cases[] = {
      {"nothing holds: the top goes whole", tree, {kNothing, kNothing, kNothing, kNothing, kNothing},
       {kWhole, kInside, kInside, kInside, kInside}},
      {"a read-only file deep down", tree, {kNothing, kNothing, kReadOnly, kNothing, kNothing},
       {kFilesOnly, kFilesOnly, kKeep, kWhole, kWhole}},
      {"a mount in B", tree, {kNothing, kMount, kNothing, kNothing, kNothing},
       {kFilesOnly, kFilesOnly, kWhole, kWhole, kWhole}},
      {"a read-only file at the top", tree, {kReadOnly, kNothing, kNothing, kNothing, kNothing},
       {kKeep, kWhole, kInside, kWhole, kWhole}},
      // C:\A\C is no parent of C:\A\CC, though its name is a part of it.
      {"a name that starts another", tree, {kNothing, kNothing, kNothing, kReadOnly, kNothing},
       {kFilesOnly, kWhole, kInside, kKeep, kWhole}},
      {"one directory", {"C:\\OLD"}, {kNothing}, {kWhole}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is the index of the last entry, not the count: 4 for the tree, 0 for the
    // single directory.
    EXPECT_EQ(TrashPlan(c.list, static_cast<int>(c.list.size()) - 1, c.holds), c.steps);
  }
}

TEST_F(TrashCommandsTest, DeleteDirectoryMovesTheTreeWholeAndShowsTheParent) {
  t.file("C:\\WORK\\OLD\\A.TXT", "a");
  t.file("C:\\WORK\\OLD\\.hidden", "h");
  t.file("C:\\WORK\\OLD\\SUB\\DEEP\\B.TXT", "b");
  Open("C:\\WORK\\OLD");
  // SUB and SUB\DEEP make the 2; OLD itself is not counted. The two blanks before the number are
  // part of the text.
  t.ui().ExpectMsgBox("C:\\WORK\\OLD\rand  2 sub directories will be deleted!\rProceed ?", kOkCancelExclamation, "",
                      mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\OLD"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
  // The current directory must leave OLD along with the shown one, since OLD is no longer there.
  EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
  EXPECT_EQ(testing::HostNamesIn(HomeTrash() + "/files"), std::vector<std::string>{"OLD"}) << "one entry the desktop can put back";
  EXPECT_EQ(testing::ReadHostFile(HomeTrash() + "/files/OLD/SUB/DEEP/B.TXT"), "b");
  // Hidden files go along because the directory is moved as one piece, not file by file.
  EXPECT_EQ(testing::ReadHostFile(HomeTrash() + "/files/OLD/.hidden"), "h");

  // An empty directory asks its own question and goes too.
  t.dir("C:\\WORK\\EMPTY");
  // EMPTY was made after the list box had read C:\WORK, so the box is read anew before its path is
  // set.
  probe().Dir1->refresh();
  probe().Dir1->setPath("C:\\WORK\\EMPTY");
  t.ui().ExpectMsgBox("Current directory \rC:\\WORK\\EMPTY\rwill be deleted!", kOkCancelExclamation, "", mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_FALSE(t.exists("C:\\WORK\\EMPTY"));
  EXPECT_TRUE(fs::is_directory(HomeTrash() + "/files/EMPTY"));
  EXPECT_EQ(probe().Dir1->path(), "C:\\WORK");
}

TEST_F(TrashCommandsTest, ADirectoryLinkGoesToTheTrashAsALink) {
  // The link's target lies in a temporary folder of its own, outside the fixture's drives.
  testing::TempDir outside;
  testing::WriteHostFile(outside.path() + "/folder/PRECIOUS.TXT", "keep");
  t.dir("C:\\WORK");
  ASSERT_EQ(symlink((outside.path() + "/folder").c_str(), t.host("C:\\WORK\\LINKED").c_str()), 0);
  Open("C:\\WORK\\LINKED");
  t.ui().ExpectMsgBox("Current directory \rC:\\WORK\\LINKED\rwill be deleted!", kOkCancelExclamation, "", mb::kOk);
  form->RunCommand(Command::KillDir);
  t.ui().VerifyDone();
  EXPECT_FALSE(fs::is_symlink(t.host("C:\\WORK\\LINKED")));
  // The entry in the trash must still be a link. Had the command followed it, a real folder would
  // be here and PRECIOUS.TXT might be gone from its place.
  EXPECT_TRUE(fs::is_symlink(HomeTrash() + "/files/LINKED"));
  EXPECT_EQ(testing::ReadHostFile(outside.path() + "/folder/PRECIOUS.TXT"), "keep");
}

}  // namespace
}  // namespace dovra
