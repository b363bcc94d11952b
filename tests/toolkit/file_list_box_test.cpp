/*
 * Checks which files of a folder a FileListBox lists, in what order, and when it reads the folder
 * again. The fixture fills C:\DATA with files that differ in extension, case and attributes, plus
 * folders and a hidden file as bait, and points the box there. Tests then change the pattern, path
 * or disk and read the names back. A listing is kept until the path is set, refresh is called or a
 * reading is handed in; a new pattern filters without a call to refresh.
 */
#include "toolkit/file_list_box.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

class FileListBoxTest : public ::testing::Test {
 protected:
  // The folder named folder.txt matches *.txt by name alone, and other.txt lies one level up;
  // neither may appear. The read-only locked.txt must.
  FileListBoxTest() {
    t.file("C:\\DATA\\a.txt");
    t.file("C:\\DATA\\B.TXT");
    t.file("C:\\DATA\\c.doc");
    t.file("C:\\DATA\\d.bin");
    t.file("C:\\DATA\\README");
    t.file("C:\\DATA\\locked.txt");
    chmod(t.host("C:\\DATA\\locked.txt").c_str(), 0444);
    t.file("C:\\DATA\\.hidden.txt");
    t.dir("C:\\DATA\\folder.txt");
    t.dir("C:\\DATA\\SUB");
    t.file("C:\\other.txt");
    box.setPath("C:\\DATA");
  }

  // Sorts by bytes, capitals first, so the pattern tests don't depend on the box's own order.
  std::vector<std::string> Sorted() {
    std::vector<std::string> names = box.names();
    std::sort(names.begin(), names.end());
    return names;
  }

  TestDrives t;
  FileListBox box;
};

// "*." picks names without an extension and "?.*" those with one character before the dot. Blanks
// around a part are ignored in matching, though pattern() returns the text as it was set. An empty
// pattern matches nothing, nor does one with a path, which would otherwise reach other.txt.
TEST_F(FileListBoxTest, PatternsPickFilesNeverFoldersOrHiddenFiles) {
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.*", {"B.TXT", "README", "a.txt", "c.doc", "d.bin", "locked.txt"}},
      {"*.txt", {"B.TXT", "a.txt", "locked.txt"}},
      {"*.TXT", {"B.TXT", "a.txt", "locked.txt"}},
      {"*.txt;*.doc", {"B.TXT", "a.txt", "c.doc", "locked.txt"}},
      {" *.doc ; *.bin ", {"c.doc", "d.bin"}},
      {"*.", {"README"}},
      {"?.*", {"B.TXT", "a.txt", "c.doc", "d.bin"}},
      {"*.exe;*.com;*.bat", {}},
      {"", {}},
      {"..\\*.*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    box.setPattern(c.pattern);
    EXPECT_EQ(box.pattern(), c.pattern);
    EXPECT_EQ(Sorted(), c.names);
    EXPECT_EQ(box.listCount(), static_cast<int>(c.names.size()));
  }
}

// Digits are compared one by one, so file10 precedes file9. Names that differ in case alone still
// have a fixed order: Banana.TXT, then banana.txt.
TEST(FileListBoxOrder, NamesAreSortedWithCaseIgnoredForEveryLetter) {
  TestDrives t;
  // Blanks and punctuation first, then by letter: umlauts among their letters.
  const std::vector<std::string> sorted{" lead.txt",  "_under.txt", "\xc3\x84pfel",  "apple.txt",       "\xc3\xa4rger.txt",
                                        "Banana.TXT", "banana.txt", "cherry", "file10.txt", "file9.txt", "Zulu.doc"};
  t.dir("C:\\MIX");
  // Written in reverse, so the order of creation can't pass for sorting.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) testing::WriteHostFile(t.host("C:\\MIX") + "/" + *it, "x");
  FileListBox box;
  box.setPath("C:\\MIX");
  EXPECT_EQ(box.names(), sorted);
  ASSERT_EQ(box.entries().size(), sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(box.entries()[i].name, sorted[i]);
}

// The flag is cleared by asking and set again by the next reading, including one handed in. That
// reading holds folders and hidden entries as well, which the box must drop itself.
TEST_F(FileListBoxTest, AReadingIsFreshOnceAndAHandedInOneIsFilteredLikeItsOwn) {
  EXPECT_EQ(box.listCount(), 6);
  EXPECT_TRUE(box.takeFreshReading());
  EXPECT_FALSE(box.takeFreshReading());
  FolderListing folder = ListFolder("C:\\DATA\\*.*", kAttrDirectory | kAttrHidden);
  box.setPattern("*.txt");
  box.refreshFrom(folder);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"a.txt", "B.TXT", "locked.txt"}));
  EXPECT_TRUE(box.takeFreshReading());
}

// Files whose names a DOS path cannot carry are not listed; the box says which they are,
// filtered as the names it lists: by its pattern, without hidden files or folders.
TEST_F(FileListBoxTest, TellsWhichFilesItCannotList) {
  const std::string data = t.host("C:\\DATA");
  for (const char* name : {"z\nline.txt", "cr\rname.doc", "back\\slash.txt", ".hid\nden.txt"}) {
    testing::WriteHostFile(data + "/" + name, "x");
  }
  // A folder with such a name is not reported, as it wouldn't be listed under a good name either.
  std::filesystem::create_directory(data + "/dir\nname.txt");
  struct Case {
    const char* pattern;
    std::vector<std::string> leftOut;
  } const cases[] = {{"*.*", {"back\\slash.txt", "cr\rname.doc", "z\nline.txt"}},
                     {"*.txt", {"back\\slash.txt", "z\nline.txt"}},
                     {"*.bin", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    box.setPattern(c.pattern);
    EXPECT_EQ(box.leftOut(), c.leftOut);
    box.refreshFrom(ListFolder("C:\\DATA\\*.*", kAttrDirectory | kAttrHidden));
    EXPECT_EQ(box.leftOut(), c.leftOut) << "a handed-in reading the same";
  }
  EXPECT_EQ(box.listCount(), 1) << "d.bin; the names are not among the listed";
}

TEST_F(FileListBoxTest, StartsWithStarDotStar) {
  FileListBox fresh;
  EXPECT_EQ(fresh.pattern(), "*.*");
}

// Setting the same path again still reads the folder, which takes the count from 7 to 8.
TEST_F(FileListBoxTest, NamesAreReadAgainOnlyWhenAskedOrChanged) {
  EXPECT_EQ(box.listCount(), 6);
  t.file("C:\\DATA\\new.txt");
  EXPECT_EQ(box.listCount(), 6) << "a listing is kept until refresh";
  box.refresh();
  EXPECT_EQ(box.listCount(), 7);
  t.file("C:\\DATA\\newer.txt");
  box.setPath("C:\\DATA");
  EXPECT_EQ(box.listCount(), 8) << "setting the path reads the folder again";
}

// A missing folder is an empty list, not an error; only asking for an entry throws.
TEST_F(FileListBoxTest, OtherFoldersAndMissingOnes) {
  box.setPath("C:\\");
  EXPECT_EQ(Sorted(), std::vector<std::string>{"other.txt"});
  box.setPath("C:\\DATA\\SUB");
  EXPECT_EQ(box.listCount(), 0);
  box.setPath("C:\\NOWHERE");
  EXPECT_EQ(box.listCount(), 0);
  EXPECT_THROW(box.list(0), std::out_of_range);
}

// This box is never given a path, so the platform's current directory decides.
TEST_F(FileListBoxTest, EmptyPathListsTheCurrentDirectory) {
  t.platform().ChDir("C:\\DATA");
  FileListBox current;
  current.setPattern("*.doc");
  EXPECT_EQ(current.names(), std::vector<std::string>{"c.doc"});
}

// An unready drive does throw, unlike a missing folder, and the old names must not stay behind.
TEST_F(FileListBoxTest, DriveNotReadyThrows71AndLeavesAnEmptyList) {
  t.file("A:\\X.TXT");
  box.setPath("A:\\");
  EXPECT_EQ(box.listCount(), 1);
  t.ejectDisk('A');
  try {
    box.refresh();
    // Returns from the test at once, so the check of the empty list runs only after the error was
    // caught.
    FAIL() << "no error for a drive without its disk";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kErrDiskNotReady);
  }
  EXPECT_EQ(box.listCount(), 0);
}

}  // namespace
}  // namespace dovra
