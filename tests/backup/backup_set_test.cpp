// What a backup copies, decided without a window: candidates, the per-file check, the net
// bytes, the label check, the message texts and the targets of a mirrored tree.

#include "backup/backup_set.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/text_helpers.h"
#include "mainwin/globals.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/listed_selection.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using testing::TestDrives;

// FAT keeps modification times in steps of two seconds, so an even stamp comes back from such a
// disk unchanged. The tests age a target by 10 seconds either way, well clear of that step.
constexpr int64_t kStamp = 1000000000;  // an even second
// Adds no bits to the button flags; written out so that an expected box shows it is meant to have
// no icon.
constexpr int kNoIcon = 0;

class BackupSetTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the settings are reset once the drives exist, and
  // again for each test; an option set by one test does not reach the next.
  BackupSetTest() { testing::ResetSharedSettings(); }
  // The files of C:\WORK as the callers hand them: as its listing describes them.
  static std::vector<DirEntry> FileSet(const std::vector<std::string>& names) {
    // The entries come from a listing of the folder, so the files have to be written before this
    // is called.
    return testing::ListedSelection("C:\\WORK", names).files();
  }
  // `count` more files after `names`, the same on both sides, so that the set is larger.
  static void AddUnchangedFiles(TestDrives& drives, std::vector<std::string>& names, int count) {
    // Equal times keep these files out of the set, so they add no entry and no net bytes: a case
    // expects the same result with 0 or with 40 of them.
    for (int i = 0; i < count; ++i) {
      names.push_back("OTHER" + std::to_string(i) + ".TXT");
      drives.file("C:\\WORK\\" + names.back(), "same", kStamp);
      drives.file("A:\\" + names.back(), "same", kStamp);
    }
  }
  // No value means the user cancelled. A set without entries is a different answer: the building
  // ran to its end and found nothing to copy.
  std::optional<BackupSet> Build(const std::vector<DirEntry>& files, const BackupOptions& options = {}) {
    return BuildBackupSet(files, "C:\\WORK\\", "A:\\", options);
  }
  // Smaller files replace bigger ones without a question.
  static BackupOptions NoSmallerQuestion() {
    BackupOptions options;
    // This takes away the question, not the copy: the smaller file is still kept, with negative
    // net bytes.
    options.noSmallerMsg = true;
    return options;
  }
  TestDrives t;
};

// A kept file's name and net bytes.
using Kept = std::pair<std::string, int64_t>;
// Keeps the order of the set, so that ElementsAre on the result checks the order of the files
// along with their names and sizes.
std::vector<Kept> KeptOf(const BackupSet& set) {
  std::vector<Kept> kept;
  for (const BackupEntry& e : set.entries) kept.emplace_back(e.file.name, e.netBytes);
  return kept;
}

// The set keeps `name` alone with `netBytes` when `kept`, else nothing; its total is `netBytes`.
void ExpectSetOf(const std::optional<BackupSet>& set, const std::string& name, bool kept, int64_t netBytes) {
  // A failed ASSERT leaves this helper only, not the test that called it; the caller goes on with
  // its next case.
  ASSERT_TRUE(set.has_value());
  if (kept) {
    EXPECT_THAT(KeptOf(*set), ElementsAre(Kept{name, netBytes}));
  } else {
    EXPECT_TRUE(set->entries.empty());
  }
  // Checked for a set without entries too, so a case that keeps nothing has to pass 0.
  EXPECT_EQ(set->netTotal, netBytes);
}

// The wording is spelled out here instead of being taken from the backup code, so that a change to
// the text shows up in the tests. Lengths are plain digits, without the grouping used in the
// message about missing space.
std::string BiggerQuestion(const std::string& src, int64_t srcLength, const std::string& dst, int64_t dstLength) {
  return "Existing file on target disk is bigger then new file!\r" + src + " " + std::to_string(srcLength) +
         " bytes\r" + dst + " " + std::to_string(dstLength) + " bytes\r\r       Bac up this file ?";
}

// Time alone decides: a target of the same time stays even if its size differs. The source has 5
// bytes, so a missing target costs 5 and an older one of 2 bytes costs 5 - 2 = 3.
TEST_F(BackupSetTest, CandidatesAreMissingOrOlderTargetsOnly) {
  struct Case {
    const char* name;
    std::optional<int64_t> targetTime;  // none: no target file
    const char* targetBytes;
    bool kept;
    int64_t netBytes;
  } const cases[] = {
      {"no target", std::nullopt, "", true, 5},
      {"older target", kStamp - 10, "ab", true, 3},
      {"same time", kStamp, "ab", false, 0},
      {"same time, different size", kStamp, "abcdefgh", false, 0},
      {"newer target, smaller", kStamp + 10, "a", false, 0},
      {"newer target, bigger", kStamp + 10, "abcdefghij", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives drives;
    drives.file("C:\\WORK\\X.TXT", "12345", kStamp);
    // Without a time no target is written, and targetBytes goes unused.
    if (c.targetTime) drives.file("A:\\X.TXT", c.targetBytes, *c.targetTime);
    const std::optional<BackupSet> set = BuildBackupSet(FileSet({"X.TXT"}), "C:\\WORK\\", "A:\\");
    ExpectSetOf(set, "X.TXT", c.kept, c.netBytes);
  }
}

// A larger set reads each directory once instead of asking per file; either way the
// answers must be NeedsCopy's for every kind of target entry.
TEST_F(BackupSetTest, TargetsAreFoundAsNeedsCopyFindsThem) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<const char*> targets;  // all older than the source
    bool asDirectory;
    // Tells whether the target was found: 5 - 2 = 3 when its 2 bytes are given back by the
    // replacement, the full 5 when it counts as missing.
    int64_t netBytes;
  } const cases[] = {
      {"the same name", "X.TXT", {"X.TXT"}, false, 3},
      {"a name differing in case is another file", "X.TXT", {"x.txt"}, false, 5},
      {"two names differing in case: neither is meant", "X.TXT", {"x.txt", "X.txt"}, false, 5},
      {"a name differing in every letter's case", "ärger.txt", {"ÄRGER.TXT"}, false, 5},
      {"a hidden target is there, as any other", ".X", {".X"}, false, 3},
      {"a folder of that name", "X.TXT", {"X.TXT"}, true, 5},
  };
  // Runs each case with the source alone and again among 40 unchanged files, to cover both ways of
  // looking up targets.
  for (const int others : {0, 40}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (others ? ", in a larger set" : ""));
      TestDrives drives;
      drives.file(std::string("C:\\WORK\\") + c.source, "12345", kStamp);
      std::vector<std::string> names = {c.source};
      AddUnchangedFiles(drives, names, others);
      for (const char* target : c.targets) {
        // By host path: a DOS path would find the twin made before.
        const std::string host = drives.host("A:\\") + "/" + target;
        if (c.asDirectory) {
          // The folder keeps the time it was made, which is later than kStamp. The source is still
          // expected in the set with its full 5 bytes: a folder does not count as a newer target.
          std::filesystem::create_directory(host);
        } else {
          testing::WriteHostFile(host, "ab");
          // A file just written carries the present time and would count as newer than the source,
          // so it is set back by hand to make the source due.
          const struct timespec older[2] = {{kStamp - 10, 0}, {kStamp - 10, 0}};
          ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), older, 0), 0);
        }
      }
      const std::optional<BackupSet> set = BuildBackupSet(FileSet(names), "C:\\WORK\\", "A:\\");
      ASSERT_TRUE(set.has_value());
      EXPECT_THAT(KeptOf(*set), ElementsAre(Kept{c.source, c.netBytes}));
      // Filled in by NeedsCopy. Its return value is 1 in all these cases, so only `exists` tells
      // an older target from a missing one.
      int16_t exists = 0;
      EXPECT_EQ(NeedsCopy(std::string("C:\\WORK\\") + c.source, std::string("A:\\") + c.source, exists), 1);
      EXPECT_EQ(exists == 1, c.netBytes == 3) << "the set and NeedsCopy see the same target";
    }
  }
}

// `dstLength` is the size of the target that stays; the source's length is fixed at 0, the one
// case this message is for.
std::string ZeroLengthMessage(const std::string& src, const std::string& dst, int64_t dstLength) {
  return "Source: " + src + "    0  bytes !\rTarget: " + dst + "    " + std::to_string(dstLength) +
         " bytes\r\rDovra will not bac up this file !";
}

// A hidden target (a dot name) is weighed as any target is: the newer test, the empty and
// smaller rules and its growth in the net bytes, in a set of a few files and in a larger one.
TEST_F(BackupSetTest, AHiddenTargetHasTheChecksOfAnyTarget) {
  const std::string src = "C:\\WORK\\.profile";
  const std::string dst = "A:\\.profile";
  struct Case {
    const char* name;
    const char* sourceBytes;
    int64_t targetTime;  // the source's is kStamp
    // Without a question the buttons and the answer below are not used.
    std::string question;  // empty: none
    int buttons;
    int answer;
    bool kept;
    int64_t netBytes;
  } const cases[] = {
      {"an older target: its growth counts", "12345", kStamp - 10, "", 0, 0, true, 3},
      {"a newer target stays", "12345", kStamp + 10, "", 0, 0, false, 0},
      {"an empty source never replaces it", "", kStamp - 10, ZeroLengthMessage(src, dst, 2),
       mb::kOkOnly | mb::kCritical, mb::kOk, false, 0},
      {"a smaller source asks first: No", "a", kStamp - 10, BiggerQuestion(src, 1, dst, 2), mb::kYesNoCancel, mb::kNo,
       false, 0},
      {"a smaller source asks first: Yes", "a", kStamp - 10, BiggerQuestion(src, 1, dst, 2), mb::kYesNoCancel,
       mb::kYes, true, -1},
  };
  for (const int others : {0, 40}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (others ? ", in a larger set" : ""));
      TestDrives drives;
      drives.file(src, c.sourceBytes, kStamp);
      drives.file(dst, "ab", c.targetTime);
      std::vector<std::string> names = {".profile"};
      AddUnchangedFiles(drives, names, others);
      // Has to be set up before the building starts, since the question comes up while the set is
      // being built.
      if (!c.question.empty()) drives.ui().ExpectMsgBox(c.question, c.buttons, "", c.answer);
      const std::optional<BackupSet> set = BuildBackupSet(FileSet(names), "C:\\WORK\\", "A:\\");
      // Asked inside the loop because each case has its own drives: a question that never came is
      // then reported under the case that expected it.
      drives.ui().VerifyDone();
      ExpectSetOf(set, ".profile", c.kept, c.netBytes);
    }
  }
}

// On FAT a file is hidden by its bit, whatever its name.
TEST_F(BackupSetTest, ATargetHiddenByItsFatBitIsWeighed) {
  testing::ScratchMount fat;
  // Mounted before A.TXT is written to A:, as a mount hides whatever its folder held before.
  if (!fat.MountKernelFat(t.root() + "/fat.img", t.host("A:\\"), 1440)) {
    GTEST_SKIP() << fat.reason() << " (fusefat keeps no attribute bits)";
  }
  t.file("C:\\WORK\\A.TXT", "", kStamp);
  t.file("A:\\A.TXT", "old", kStamp - 10);
  SetAttr("A:\\A.TXT", kAttrHidden | kAttrArchive);
  // Makes sure the disk really kept the bit; otherwise the rest would pass with an ordinary target
  // and prove nothing about hidden ones.
  ASSERT_NE(GetAttr("A:\\A.TXT") & kAttrHidden, 0);
  t.ui().ExpectMsgBox(ZeroLengthMessage("C:\\WORK\\A.TXT", "A:\\A.TXT", 3), mb::kOkOnly | mb::kCritical, "", mb::kOk);
  const std::vector<DirEntry> files = FileSet({"A.TXT"});
  const std::optional<BackupSet> set = Build(files);
  ASSERT_TRUE(set.has_value());
  EXPECT_TRUE(set->entries.empty());
  EXPECT_EQ(t.read("A:\\A.TXT"), "old");
}

// NEW.TXT has no target and is kept at 0 bytes, EMPTY.TXT would wipe out 8 bytes and is left out,
// NEXT.TXT brings 4: the total is 0 + 4 = 4.
TEST_F(BackupSetTest, EmptySourceIsBackedUpWhereNoTargetIsButNeverReplacesOne) {
  t.file("C:\\WORK\\NEW.TXT", "", kStamp);
  t.file("C:\\WORK\\EMPTY.TXT", "", kStamp);
  t.file("A:\\EMPTY.TXT", "old text", kStamp - 10);
  t.file("C:\\WORK\\NEXT.TXT", "next", kStamp);
  t.ui().ExpectMsgBox(
      "Source: C:\\WORK\\EMPTY.TXT    0  bytes !\rTarget: A:\\EMPTY.TXT    8 bytes\r\rDovra will not bac up this file !",
      mb::kOkOnly | mb::kCritical, "", mb::kOk);
  const std::vector<DirEntry> files = FileSet({"NEW.TXT", "EMPTY.TXT", "NEXT.TXT"});
  const std::optional<BackupSet> set = Build(files);
  ASSERT_TRUE(set.has_value());
  EXPECT_THAT(KeptOf(*set), ElementsAre(Kept{"NEW.TXT", 0}, Kept{"NEXT.TXT", 4}));
  // Index 1 in the set is index 2 in the listing, because EMPTY.TXT between them was dropped.
  EXPECT_EQ(set->entries[1].file, files[2]) << "a kept file is handed back as its listing described it";
  EXPECT_EQ(set->netTotal, 4);
}

// The No for A.TXT must not carry over to B.TXT, which is asked about separately. B.TXT shrinks
// from 11 bytes to 5, hence -6 for the file and for the total.
TEST_F(BackupSetTest, EachFileStartsFromItsOwnDecision) {
  for (const char* name : {"A.TXT", "B.TXT"}) {
    t.file(std::string("C:\\WORK\\") + name, "small", kStamp);
    t.file(std::string("A:\\") + name, "much bigger", kStamp - 10);
  }
  t.ui().ExpectMsgBox(BiggerQuestion("C:\\WORK\\A.TXT", 5, "A:\\A.TXT", 11), mb::kYesNoCancel, "", mb::kNo);
  t.ui().ExpectMsgBox(BiggerQuestion("C:\\WORK\\B.TXT", 5, "A:\\B.TXT", 11), mb::kYesNoCancel, "", mb::kYes);
  const std::vector<DirEntry> files = FileSet({"A.TXT", "B.TXT"});
  const std::optional<BackupSet> set = Build(files);
  ASSERT_TRUE(set.has_value());
  EXPECT_THAT(KeptOf(*set), ElementsAre(Kept{"B.TXT", -6}));
  EXPECT_EQ(set->netTotal, -6);
}

// No leaves out one file, Cancel gives up the whole set: A.TXT, already accepted without a
// question, is lost with it, and no set comes back at all.
TEST_F(BackupSetTest, CancelOnTheBiggerTargetQuestionDropsTheWholeSet) {
  t.file("C:\\WORK\\A.TXT", "new file", kStamp);
  t.file("C:\\WORK\\B.TXT", "small", kStamp);
  t.file("A:\\B.TXT", "much bigger", kStamp - 10);
  t.file("C:\\WORK\\C.TXT", "never asked", kStamp);
  t.ui().ExpectMsgBox(BiggerQuestion("C:\\WORK\\B.TXT", 5, "A:\\B.TXT", 11), mb::kYesNoCancel, "", mb::kCancel);
  const std::vector<DirEntry> files = FileSet({"A.TXT", "B.TXT", "C.TXT"});
  EXPECT_FALSE(Build(files).has_value());
}

// No box is expected here, and the file is kept with 5 - 11 = -6 net bytes.
TEST_F(BackupSetTest, NoQuestionWhenSmallerFilesMayReplaceBiggerOnes) {
  t.file("C:\\WORK\\A.TXT", "small", kStamp);
  t.file("A:\\A.TXT", "much bigger", kStamp - 10);
  const std::vector<DirEntry> files = FileSet({"A.TXT"});
  const std::optional<BackupSet> set = Build(files, NoSmallerQuestion());
  ASSERT_TRUE(set.has_value());
  EXPECT_THAT(KeptOf(*set), ElementsAre(Kept{"A.TXT", -6}));
}

// Net bytes are signed and are added up without clamping: +50 and -30 give 20, +10 and -100 give
// -90. A negative total means that the target disk ends up with more room than before.
TEST_F(BackupSetTest, GrowingAndShrinkingFilesGiveTheirSum) {
  struct Case {
    const char* name;
    size_t grownFrom, grownTo, shrunkFrom, shrunkTo;
    int64_t total;
  } const cases[] = {
      {"smaller than either file", 100, 150, 200, 170, 20},
      {"negative", 100, 110, 300, 200, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives drives;
    drives.file("A:\\GROW.BIN", std::string(c.grownFrom, 'o'), kStamp - 10);
    drives.file("C:\\WORK\\GROW.BIN", std::string(c.grownTo, 'n'), kStamp);
    drives.file("A:\\SHRINK.BIN", std::string(c.shrunkFrom, 'o'), kStamp - 10);
    drives.file("C:\\WORK\\SHRINK.BIN", std::string(c.shrunkTo, 'n'), kStamp);
    const std::vector<DirEntry> files = FileSet({"GROW.BIN", "SHRINK.BIN"});
    const std::optional<BackupSet> set = Build(files, NoSmallerQuestion());
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->netTotal, c.total);
    ASSERT_EQ(set->entries.size(), 2u);
    EXPECT_EQ(set->entries[0].netBytes + set->entries[1].netBytes, c.total);
  }
}

// An unreadable drive must come out as a DOS error, not as an empty set or as the missing value
// that stands for Cancel.
TEST_F(BackupSetTest, ATargetDriveThatCannotBeReadEndsTheBuildingWithItsError) {
  t.ejectDisk('A');
  t.file("C:\\WORK\\A.TXT", "abc", kStamp);
  const std::vector<DirEntry> files = FileSet({"A.TXT"});
  EXPECT_EQ(testing::DosErrorNumberOf([&] { Build(files); }), kErrDiskNotReady);
}

// The check applies from a hard disk to drive A or B only, whatever the case of the letters.
// Floppy to floppy, floppy to hard disk and hard disk to hard disk go without it.
TEST(LabelCheck, OnlyAHardDiskToAFloppyIsChecked) {
  struct Case {
    const char* source;
    const char* target;
    bool checked;
  } const cases[] = {
      {"C:\\WORK\\LETTERS", "A:\\", true},   {"c:\\work\\letters", "b:\\", true},
      {"A:\\", "C:\\WORK\\LETTERS", false},  {"C:\\WORK", "D:\\BACKUP", false},
      {"C:\\WORK", "E:\\WORK", false},       {"A:\\", "B:\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    EXPECT_EQ(NeedsLabelCheck(c.source, c.target), c.checked);
  }
}

// The label is compared with the last folder of the path, so the parent's name WORK does not fit,
// and a closing backslash is ignored. Case is folded beyond ASCII, for umlauts and Greek too, but
// accents count: MULL is not MÜLL. An empty label does not fit.
TEST(LabelCheck, TheLabelNamesTheDirectoryWhateverItsCase) {
  struct Case {
    const char* label;
    const char* source;
    bool fits;
  } const cases[] = {
      {"LETTERS", "C:\\WORK\\LETTERS", true}, {"letters", "C:\\WORK\\LETTERS", true},
      {"LETTERS", "C:\\work\\Letters\\", true}, {"LETTERS2", "C:\\WORK\\LETTERS", false},
      {"", "C:\\WORK\\LETTERS", false},       {"WORK", "C:\\WORK\\LETTERS", false},
      {"Müll", "C:\\WORK\\MÜLL", true},       {"ÄRGER", "C:\\Ärger", true},
      {"ΑΡΧΕΙΑ", "C:\\αρχεια", true},          {"MULL", "C:\\WORK\\MÜLL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " for " + c.source);
    EXPECT_EQ(LabelFitsSource(c.label, c.source), c.fits);
  }
}

// Only the drive letter changes in a mirrored path. The ancestors run from the top down and leave
// out both the root and the folder itself, an order in which missing parents can be created one
// after the other.
TEST(Paths, MirroredTargets) {
  EXPECT_EQ(MirrorTarget('D', "C:\\WORK\\LETTERS"), "D:\\WORK\\LETTERS");
  EXPECT_EQ(MirrorTarget('D', "C:\\"), "D:\\");
  EXPECT_THAT(AncestorsBelowRoot("D:\\A\\B\\C"), ElementsAre("D:\\A", "D:\\A\\B"));
  EXPECT_THAT(AncestorsBelowRoot("D:\\A"), ::testing::IsEmpty());
}

// A need equal to the free space still fits. A negative need fits on a full disk, and a total of 0
// means the size is unknown, which lets the set through instead of blocking it.
TEST(SetFits, SignedNeedsAndDrivesThatTellNoSize) {
  struct Case {
    const char* name;
    int64_t total, free, needed;
    bool fits;
  } const cases[] = {
      {"room to spare", 1000, 500, 499, true},   {"exactly the room", 1000, 500, 500, true},
      {"one byte short", 1000, 500, 501, false}, {"negative need on a full disk", 1000, 0, -10, true},
      {"a drive that tells no size", 0, 0, 1 << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetFits(c.total, c.free, c.needed), c.fits);
  }
}

TEST(Messages, NotEnoughSpaceAndNoFiles) {
  EXPECT_EQ(NotEnoughSpaceText(1234567, 2000),
            "Not enough space on target disk!\rPlease deselect some more files!\r\r"
            "Targetdisk:  1 234 567 bytes \rYou need   :  2 000 bytes ");
  EXPECT_EQ(NoFilesText("C:\\WORK\\", "A:\\"), "There is no files to backup from\r\rC:\\WORK\rto\rA:");
}

TEST_F(BackupSetTest, NoFilesMessageOnlyWhenAsked) {
  t.ui().ExpectMsgBox("There is no files to backup from\r\rC:\\WORK\rto\rA:", mb::kOkOnly | kNoIcon, "", mb::kOk);
  TellNoFiles("C:\\WORK\\", "A:\\", BackupOptions{});
  BackupOptions silent;
  silent.msgNoFiles = false;
  TellNoFiles("C:\\WORK\\", "A:\\", silent);
  // Both calls are counted together: one box in all shows that the second, with msgNoFiles off,
  // stayed silent.
  EXPECT_EQ(t.ui().boxes().size(), 1u);
}

}  // namespace
}  // namespace dovra
