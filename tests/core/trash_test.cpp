// The trash: where each disk keeps it (the home disk, a tmpfs, FAT, a disk's shared .Trash),
// what a trashed file leaves behind (its info file), and the disks that cannot take it.

#include "core/platform/trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

#include "core/platform/file_ops.h"
#include "tests/support/in_child.h"
#include "tests/support/scoped_data_home.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::ScopedDataHome;
using testing::ScratchMount;
using testing::TempDir;
using testing::WriteHostFile;

// The real user id in decimal. The tests build the expected folder names from it: .Trash-UID at a
// disk's top, or UID inside a shared .Trash.
std::string Uid() { return std::to_string(getuid()); }


// The Path= line of an info file, and whether its DeletionDate has the form the desktops
// read (YYYY-MM-DDThh:mm:ss).
std::string InfoPathOf(const std::string& infoFile) {
  const std::string text = ReadHostFile(infoFile);
  // One expression checks the whole form: the header, one Path line, one date, and a newline at
  // the end. A mismatch is reported with the text, but the function goes on and still returns a
  // path.
  EXPECT_TRUE(std::regex_search(text, std::regex("^\\[Trash Info\\]\nPath=[^\n]*\nDeletionDate="
                                                 "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n$")))
      << text;
  // The 5 is the length of "Path=", so the value starts right after the key and runs up to the
  // line's end: "Path=DIR/F.TXT" gives DIR/F.TXT. It is returned still percent-encoded, so callers
  // compare it with TrashInfoPathText's output or with a name that needs no encoding.
  const size_t start = text.find("Path=") + 5;
  return text.substr(start, text.find('\n', start) - start);
}

// Gives each test a scratch folder with the data home at its data folder, so the real user's trash
// is not used. Files written below the scratch folder count as files of the home disk unless a
// test mounts something over a part of it.
class TrashTest : public ::testing::Test {
 protected:
  TrashTest() : data_(scratch_.path() + "/data") {}
  // Only puts the path together and makes nothing, so a test can use it to check that the home
  // trash is missing.
  std::string Home() const { return scratch_.path() + "/data/Trash"; }
  TempDir scratch_;
  // Must stay below scratch_: members are built in the order they are declared, and this one needs
  // the scratch path. It is also destroyed first, while the folder still exists.
  ScopedDataHome data_;
};

TEST(TrashInfoPathTextTest, EveryByteButTheUnreservedAndSlashIsEncoded) {
  EXPECT_EQ(TrashInfoPathText("/home/ann/a-b_c.d~e/F9"), "/home/ann/a-b_c.d~e/F9");
  EXPECT_EQ(TrashInfoPathText("a b*?%#.txt"), "a%20b%2A%3F%25%23.txt");
  // Encoding works on bytes, not characters: a two-byte UTF-8 letter becomes %C3%A4, and \xff,
  // which is not valid UTF-8, becomes %FF. The newline has to be encoded too, or it would end the
  // Path= line early.
  EXPECT_EQ(TrashInfoPathText("\xc3\xa4\n\xff"), "%C3%A4%0A%FF");
}

TEST_F(TrashTest, OnTheHomeDiskAFileGoesToTheHomeTrashWithItsWholePath) {
  const std::string dir = scratch_.path() + "/work";
  WriteHostFile(dir + "/a b*.txt", "one");
  // This name would match "a b*.txt" read as a pattern, so it shows whether Put takes the star
  // literally.
  WriteHostFile(dir + "/a bX.txt", "stays");
  const std::optional<TrashCan> can = TrashCan::Of(dir);
  ASSERT_TRUE(can) << "the home disk has a trash";
  // canonical throws for a missing path, so this line also proves that Of made the folder. It is
  // needed because folder() gives the path with its links resolved.
  EXPECT_EQ(can->folder(), fs::canonical(Home()).string()) << "made where it was missing";
  // Exactly 0700: the owner may do everything, group and others nothing.
  EXPECT_EQ(fs::status(Home()).permissions() & fs::perms::all, fs::perms::owner_all);

  ASSERT_TRUE(can->Put(dir + "/a b*.txt"));
  EXPECT_FALSE(fs::exists(dir + "/a b*.txt"));
  EXPECT_TRUE(fs::exists(dir + "/a bX.txt")) << "a name is never a pattern";
  EXPECT_EQ(ReadHostFile(Home() + "/files/a b*.txt"), "one");
  // In the home trash the info file holds the absolute path, here ending in a%20b%2A.txt, while
  // the file under files/ keeps its plain name.
  EXPECT_EQ(InfoPathOf(Home() + "/info/a b*.txt.trashinfo"),
            TrashInfoPathText(fs::canonical(dir).string() + "/a b*.txt"));
}

TEST_F(TrashTest, ATakenNameGetsANumberAndFoldersAndLinksGoWhole) {
  const std::string dir = scratch_.path() + "/work";
  const std::optional<TrashCan> can = TrashCan::Of(scratch_.path());
  ASSERT_TRUE(can);
  // Each Put moves the file away, so the same path can be written again. The texts tell the three
  // apart: the first keeps its name, and the numbers start at 2, not 1.
  for (const char* text : {"first", "second", "third"}) {
    WriteHostFile(dir + "/NOTE.TXT", text);
    ASSERT_TRUE(can->Put(dir + "/NOTE.TXT")) << text;
  }
  EXPECT_EQ(ReadHostFile(Home() + "/files/NOTE.TXT"), "first");
  EXPECT_EQ(ReadHostFile(Home() + "/files/NOTE.TXT.2"), "second");
  EXPECT_EQ(ReadHostFile(Home() + "/files/NOTE.TXT.3"), "third");
  // Every numbered file needs an info file with the same number, or its old path could not be
  // found. In byte order the digits come before the t of .trashinfo.
  EXPECT_EQ(testing::HostNamesIn(Home() + "/info"),
            (std::vector<std::string>{"NOTE.TXT.2.trashinfo", "NOTE.TXT.3.trashinfo", "NOTE.TXT.trashinfo"}));
  // A file left in files/ without its info file (another program's half work) is not replaced.
  WriteHostFile(Home() + "/files/ORPHAN", "orphan");
  WriteHostFile(dir + "/ORPHAN", "new");
  ASSERT_TRUE(can->Put(dir + "/ORPHAN"));
  EXPECT_EQ(ReadHostFile(Home() + "/files/ORPHAN"), "orphan");
  EXPECT_EQ(ReadHostFile(Home() + "/files/ORPHAN.2"), "new");
  // An info file left under this name would give the orphan the old path of the new file.
  EXPECT_FALSE(fs::exists(Home() + "/info/ORPHAN.trashinfo"));

  // The folder goes in one Put, and what lies below it keeps its place under files/TREE.
  WriteHostFile(dir + "/TREE/SUB/IN.TXT", "in");
  ASSERT_TRUE(can->Put(dir + "/TREE"));
  EXPECT_EQ(ReadHostFile(Home() + "/files/TREE/SUB/IN.TXT"), "in");
  WriteHostFile(dir + "/TARGET.TXT", "target");
  fs::create_symlink(dir + "/TARGET.TXT", dir + "/LINK");
  ASSERT_TRUE(can->Put(dir + "/LINK"));
  // is_symlink looks at the entry itself. A Put that followed the link would leave a regular file
  // here and take TARGET.TXT out of the work folder.
  EXPECT_TRUE(fs::is_symlink(Home() + "/files/LINK"));
  EXPECT_EQ(ReadHostFile(dir + "/TARGET.TXT"), "target") << "a link goes, never what it points to";
}

TEST_F(TrashTest, ALongNameIsCutSoThatItsInfoFileFits) {
  const std::string dir = scratch_.path() + "/work";
  const std::string name = std::string(250, 'n') + ".txt";  // 254 bytes: the info file's would be 264
  WriteHostFile(dir + "/" + name, "long");
  const std::optional<TrashCan> can = TrashCan::Of(dir);
  ASSERT_TRUE(can);
  ASSERT_TRUE(can->Put(dir + "/" + name));
  // Fatal on failure, because the next line reads the first element.
  ASSERT_EQ(testing::HostNamesIn(Home() + "/files").size(), 1u);
  const std::string trashed = testing::HostNamesIn(Home() + "/files")[0];
  // A file name may have 255 bytes. The suffix .trashinfo takes 10 of them, so the trashed name is
  // cut from 254 to 245 bytes, no shorter than needed.
  EXPECT_EQ(trashed.size() + std::string(".trashinfo").size(), 255u);
  EXPECT_EQ(InfoPathOf(Home() + "/info/" + trashed + ".trashinfo"),
            TrashInfoPathText(fs::canonical(dir).string() + "/" + name))
      << "the info file keeps the whole name";
}

TEST_F(TrashTest, WhatTheTrashCannotTakeStaysWhereItIs) {
  const std::string dir = scratch_.path() + "/work";
  WriteHostFile(dir + "/KEEP.TXT", "keep");
  const std::optional<TrashCan> can = TrashCan::Of(scratch_.path());
  ASSERT_TRUE(can);
  EXPECT_FALSE(can->Put(dir + "/MISSING.TXT"));
  // Written straight into files/, so it has no info file, and the check below can expect info/ to
  // be empty.
  WriteHostFile(Home() + "/files/INSIDE.TXT", "inside");
  EXPECT_FALSE(can->Put(Home() + "/files/INSIDE.TXT")) << "nothing of the trash goes into itself";
  // The trash lies at data/Trash, so this move would put a folder inside itself.
  EXPECT_FALSE(can->Put(scratch_.path() + "/data")) << "nor a folder that holds the trash";
  EXPECT_TRUE(fs::exists(Home() + "/files/INSIDE.TXT"));
  // None of the three refused calls may leave an info file behind, as it would name a file that
  // was never trashed.
  EXPECT_EQ(testing::HostNamesIn(Home() + "/info"), std::vector<std::string>{});
  EXPECT_FALSE(TrashCan::Of(dir + "/KEEP.TXT")) << "a file is no folder";
  EXPECT_FALSE(TrashCan::Of(dir + "/NOWHERE"));
}

// A tmpfs of its own is another disk: its trash is .Trash-UID at its top, and the info file
// names the path from there.
TEST_F(TrashTest, OnATmpfsDiskTheTrashIsAtTheDisksTop) {
  ScratchMount disk;
  const std::string top = scratch_.path() + "/tmpfs";
  // Mounting needs rights that a test run may not have. The test is then skipped with the reason,
  // not failed.
  if (!disk.MountTmpfs(top, "size=1m")) GTEST_SKIP() << disk.reason();
  WriteHostFile(top + "/DIR/F.TXT", "f");
  const std::optional<TrashCan> can = TrashCan::Of(top + "/DIR");
  ASSERT_TRUE(can);
  // Of was asked about DIR, but the trash belongs to the whole disk and so lies at the mount's
  // top, not in DIR.
  EXPECT_EQ(can->folder(), top + "/.Trash-" + Uid());
  ASSERT_TRUE(can->Put(top + "/DIR/F.TXT"));
  EXPECT_EQ(ReadHostFile(can->folder() + "/files/F.TXT"), "f");
  // No leading slash and no mount point: the path stays right when the disk is mounted somewhere
  // else.
  EXPECT_EQ(InfoPathOf(can->folder() + "/info/F.TXT.trashinfo"), "DIR/F.TXT");
  EXPECT_FALSE(fs::exists(Home())) << "the home trash is not touched";

  // A file of the home disk cannot go into another disk's trash.
  WriteHostFile(scratch_.path() + "/HOME.TXT", "home");
  EXPECT_FALSE(can->Put(scratch_.path() + "/HOME.TXT"));
  EXPECT_TRUE(fs::exists(scratch_.path() + "/HOME.TXT"));
  // The refused file leaves no info file; only the one from the first Put is there.
  EXPECT_EQ(testing::HostNamesIn(can->folder() + "/info"), std::vector<std::string>{"F.TXT.trashinfo"});
}

TEST_F(TrashTest, ADisksSharedTrashWithTheStickyBitHoldsAFolderPerUser) {
  ScratchMount disk;
  const std::string top = scratch_.path() + "/tmpfs";
  if (!disk.MountTmpfs(top, "size=1m")) GTEST_SKIP() << disk.reason();
  fs::create_directory(top + "/.Trash");
  // 01777 is the sticky bit plus full rights for everyone. It is set with chmod because the umask
  // can take bits from a newly made folder but does not touch chmod.
  ASSERT_EQ(chmod((top + "/.Trash").c_str(), 01777), 0);
  std::optional<TrashCan> can = TrashCan::Of(top);
  ASSERT_TRUE(can);
  EXPECT_EQ(can->folder(), top + "/.Trash/" + Uid());
  // Without the sticky bit anyone could remove another's files: the user's own folder then.
  ASSERT_EQ(chmod((top + "/.Trash").c_str(), 0777), 0);
  // Asked again after the change of mode, since the first answer was given for the sticky folder.
  can = TrashCan::Of(top);
  ASSERT_TRUE(can);
  EXPECT_EQ(can->folder(), top + "/.Trash-" + Uid());
}

TEST_F(TrashTest, AReadOnlyDiskHasNoTrashAndLeavesEverythingAsItWas) {
  ScratchMount disk;
  const std::string top = scratch_.path() + "/tmpfs";
  if (!disk.MountTmpfs(top, "size=1m")) GTEST_SKIP() << disk.reason();
  WriteHostFile(top + "/F.TXT", "f");
  WriteHostFile(top + "/OLD/G.TXT", "g");
  // This call makes the trash, so it has to come before the remount. Its file and F.TXT lie on the
  // same disk, which is why it can be asked to take F.TXT below.
  const std::optional<TrashCan> before = TrashCan::Of(top + "/OLD");  // made while writable
  ASSERT_TRUE(before);
  if (!disk.RemountReadOnly()) GTEST_SKIP() << disk.reason();
  EXPECT_TRUE(TrashCan::Of(top)) << "a trash made before is still found";
  EXPECT_FALSE(before->Put(top + "/F.TXT"));
  EXPECT_EQ(ReadHostFile(top + "/F.TXT"), "f");
  EXPECT_EQ(testing::HostNamesIn(before->folder() + "/info"), std::vector<std::string>{});

  // A second disk is needed, because the first already got its trash while it was writable.
  ScratchMount bare;
  const std::string other = scratch_.path() + "/bare";
  if (!bare.MountTmpfs(other, "size=1m")) GTEST_SKIP() << bare.reason();
  if (!bare.RemountReadOnly()) GTEST_SKIP() << bare.reason();
  EXPECT_FALSE(TrashCan::Of(other)) << "a read-only disk without a trash gets none";
}

// Regression: QFile::moveToTrash (Qt 6.4) loops for ever when the info file cannot be made.
// A disk with no room for one more file refuses at once, and the file stays.
TEST_F(TrashTest, AFullDiskRefusesAtOnceInsteadOfHanging) {
  ScratchMount disk;
  const std::string top = scratch_.path() + "/tmpfs";
  // Room for the top folder, the trash with files and info, and one file: no inode left.
  if (!disk.MountTmpfs(top, "size=1m,nr_inodes=5")) GTEST_SKIP() << disk.reason();
  // Of has to run before F.TXT is written. The top folder, the trash, files and info take four of
  // the five inodes, and F.TXT takes the last, leaving none for an info file.
  const std::optional<TrashCan> can = TrashCan::Of(top);
  ASSERT_TRUE(can);
  WriteHostFile(top + "/F.TXT", "f");
  // Tries to make one more file. Without this check the test could pass or fail for a reason other
  // than the missing inode.
  ASSERT_FALSE(std::ofstream(top + "/MORE.TXT")) << "the disk should be full of files";
  // Run in a child process so that a Put that never returns cannot hang the whole test run. The
  // child's code is 1 when the file was taken and 0 when it was refused.
  const testing::ChildOutcome outcome = testing::RunInChild([&] { return can->Put(top + "/F.TXT") ? 1 : 0; }, 5);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  EXPECT_EQ(outcome.code, 0) << "the full disk's trash took the file";
  EXPECT_EQ(ReadHostFile(top + "/F.TXT"), "f");
}

TEST_F(TrashTest, OnAFatDiskTheTrashIsAtItsTop) {
  ScratchMount disk;
  const std::string top = scratch_.path() + "/fat";
  if (!disk.MountAnyFat(scratch_.path() + "/fat.img", top, 1440)) GTEST_SKIP() << disk.reason();
  WriteHostFile(top + "/LETTERS/A.TXT", "a");
  const std::optional<TrashCan> can = TrashCan::Of(top + "/LETTERS");
  ASSERT_TRUE(can);
  EXPECT_EQ(can->folder(), top + "/.Trash-" + Uid());
  ASSERT_TRUE(can->Put(top + "/LETTERS/A.TXT"));
  EXPECT_EQ(ReadHostFile(can->folder() + "/files/A.TXT"), "a");
  EXPECT_EQ(InfoPathOf(can->folder() + "/info/A.TXT.trashinfo"), "LETTERS/A.TXT");
  // FAT folds case: a.txt takes the next number, as A.TXT's info file is there.
  WriteHostFile(top + "/LETTERS/a.txt", "b");
  ASSERT_TRUE(can->Put(top + "/LETTERS/a.txt"));
  // The number follows the whole name, extension included, and the file keeps its own lower case:
  // a.txt.2, not A.TXT.2.
  EXPECT_EQ(ReadHostFile(can->folder() + "/files/a.txt.2"), "b");
}

// The DOS side: one named file, never a pattern; a read-only file is left to DeleteFile's
// question; folders go whole.
TEST_F(TrashTest, TheDosCallsTakeOneFileOrOneFolder) {
  testing::TestDrives t;
  // As a DOS pattern this name would also match AB.TXT, which must still be there after the move.
  t.file("C:\\WORK\\A*.TXT", "star");
  t.file("C:\\WORK\\AB.TXT", "ab");
  t.file("C:\\WORK\\RO.TXT", "ro");
  t.file("C:\\WORK\\OLD\\IN.TXT", "in");
  SetAttr("C:\\WORK\\RO.TXT", kAttrReadOnly);
  const std::optional<TrashCan> can = TrashCanOf("C:\\WORK");
  ASSERT_TRUE(can);
  EXPECT_TRUE(MoveFileToTrash(*can, "C:\\WORK\\A*.TXT"));
  EXPECT_FALSE(t.exists("C:\\WORK\\A*.TXT"));
  EXPECT_TRUE(t.exists("C:\\WORK\\AB.TXT"));
  EXPECT_FALSE(MoveFileToTrash(*can, "C:\\WORK\\RO.TXT")) << "read-only: DeleteFile asks first";
  EXPECT_TRUE(t.exists("C:\\WORK\\RO.TXT"));
  EXPECT_FALSE(MoveFileToTrash(*can, "C:\\WORK\\OLD")) << "a folder is no file";
  EXPECT_FALSE(MoveFileToTrash(*can, "C:\\WORK\\GONE.TXT"));
  EXPECT_FALSE(MoveFolderToTrash(*can, "C:\\WORK\\AB.TXT")) << "a file is no folder";
  // The folder and file calls each refuse the other's kind, so OLD, refused by MoveFileToTrash
  // above, is taken only here.
  EXPECT_TRUE(MoveFolderToTrash(*can, "C:\\WORK\\OLD"));
  EXPECT_FALSE(t.exists("C:\\WORK\\OLD"));
  EXPECT_EQ(ReadHostFile(can->folder() + "/files/OLD/IN.TXT"), "in");
  EXPECT_FALSE(TrashCanOf("Q:\\NOWHERE")) << "no drive holds it";
}

}  // namespace
}  // namespace dovra
