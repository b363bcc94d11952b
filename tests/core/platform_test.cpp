/*
 * Checks how DOS paths become host paths and back, how drives keep their current directories, when
 * a drive counts as ready, and which DOS error number an errno turns into. The path, directory and
 * drive tests build a TestDrives, whose drives are host folders below t.root() (C: is drive-C
 * there), and put their questions to the Platform it holds. Most checks are rows of a table run in
 * one loop, with SCOPED_TRACE naming the row that fails. Rows share the disk and the platform of
 * their test, so where a row changes something the order of rows matters. Tests that need a real
 * mount skip themselves when it cannot be made.
 */
#include "core/platform/platform.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::TestDrives;

// Asks the kernel for the process's own working directory, which is a separate thing from the
// folder CurDir reports. If getcwd fails the result is empty, so a comparison with "/" fails
// instead of reading an unfilled buffer.
std::string HostCwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// The rows are pure path arithmetic: names such as X.TXT, Y and Z are not on the disk, so Absolute
// has to give an answer without needing the file to exist.
TEST(DosPaths, AbsoluteResolvesAgainstTheCurrentDirectoriesOfEachDrive) {
  TestDrives t;
  t.dir("C:\\WORK\\SUB");
  // Gives C: a current folder other than its root. "X.TXT" and "C:X.TXT" then both resolve below
  // C:\WORK, while A:, where no ChDir was made, resolves "A:X.TXT" at its root.
  t.platform().ChDir("C:\\WORK");
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"bare name", "X.TXT", "C:\\WORK\\X.TXT"},
      {"drive-relative", "C:X.TXT", "C:\\WORK\\X.TXT"},
      {"root-relative", "\\X.TXT", "C:\\X.TXT"},
      {"other drive keeps its own directory", "A:X.TXT", "A:\\X.TXT"},
      {"lower-case letter", "c:\\a", "C:\\a"},
      {"dots folded", "C:\\WORK\\SUB\\..\\.\\Y", "C:\\WORK\\Y"},
      {"dot-dot at the root stays there", "C:\\..\\..\\Z", "C:\\Z"},
      {"doubled and trailing backslashes", "C:\\\\WORK\\\\SUB\\", "C:\\WORK\\SUB"},
      {"slash as separator", "C:/WORK/SUB", "C:\\WORK\\SUB"},
      {"root", "C:\\", "C:\\"},
      {"already absolute stays as it is", "C:\\WORK\\SUB\\X.TXT", "C:\\WORK\\SUB\\X.TXT"},
      {"three dots are a name", "C:\\...\\..x", "C:\\...\\..x"},
      {"a last dot-dot folded", "C:\\WORK\\SUB\\..", "C:\\WORK"},
      {"a last dot folded", "C:\\WORK\\.", "C:\\WORK"},
      {"a slash after the root", "C:\\WORK/SUB", "C:\\WORK\\SUB"},
      {"a drive and a slash", "C:/", "C:\\"},
      {"empty is the current directory", "", "C:\\WORK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An example of the folding: in C:\WORK\SUB\..\.\Y the ".." takes SUB away and the "."
    // vanishes, leaving C:\WORK\Y. A part counts as dots only when it is exactly "." or "..", so
    // "..." and "..x" come through unchanged.
    EXPECT_EQ(t.platform().Absolute(c.in), c.out);
  }
}

// Only a typed path may stand for the disk's names in another case; a name from a listing
// or of a target is that name (README and readme are two files).
TEST(DosPaths, ATypedPathFindsTheDiskCaseOfEveryNameAListedOneIsTakenAsItIs) {
  TestDrives t;
  t.file("C:\\Work\\Letters\\Note.txt");
  // Begins with a letter past ASCII, so folding only A to Z would leave the typed "ärger.TXT"
  // without its match.
  t.file("C:\\Work\\Ärger.txt");
  struct Case {
    const char* path;
    NameFrom from;
    const char* host;  // below the drive's root
  } const cases[] = {
      {"C:\\WORK\\LETTERS\\NOTE.TXT", NameFrom::kTyped, "Work/Letters/Note.txt"},
      {"c:\\work\\letters\\note.txt", NameFrom::kTyped, "Work/Letters/Note.txt"},
      {"C:\\work\\ärger.TXT", NameFrom::kTyped, "Work/Ärger.txt"},
      {"C:\\WORK\\New.Txt", NameFrom::kTyped, "Work/New.Txt"},  // a name not there keeps its case
      {"C:\\Work\\Letters\\Note.txt", NameFrom::kListing, "Work/Letters/Note.txt"},
      {"C:\\WORK\\LETTERS\\NOTE.TXT", NameFrom::kListing, "WORK/LETTERS/NOTE.TXT"},
      {"C:\\Work\\ärger.txt", NameFrom::kListing, "Work/ärger.txt"},
      {"C:\\Work\\letters\\Note.txt", NameFrom::kTarget, "Work/letters/Note.txt"},
      {"C:\\Work\\ärger.txt", NameFrom::kTarget, "Work/ärger.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The expected path is joined by hand from the root and the row's own text, so the comparison
    // is about exact case, also for the rows whose path does not exist on the disk in that
    // spelling.
    EXPECT_EQ(t.platform().ToHost(c.path, c.from), t.root() + "/drive-C/" + c.host);
  }
}

// Parts that exist take the disk's case, while a last part not found keeps the case typed. The
// trailing backslash goes, except at the root, where it is part of the path: "C:\WORK\MÜLL\New\"
// gives "C:\Work\Müll\New", but "C:\" stays "C:\".
TEST(DosPaths, DiskSpellingIsTheTypedPathAsTheDiskSpellsIt) {
  TestDrives t;
  t.dir("C:\\Work\\Müll");
  EXPECT_EQ(t.platform().DiskSpelling("c:\\WORK\\müll"), "C:\\Work\\Müll");
  EXPECT_EQ(t.platform().DiskSpelling("C:\\WORK\\MÜLL\\New\\"), "C:\\Work\\Müll\\New");
  EXPECT_EQ(t.platform().DiskSpelling("C:\\"), "C:\\");
}

// What LookUpHost says it saw spares its callers a second look: a wrong kMissing would hide
// a file, a wrong kFound would describe another.
TEST(DosPaths, LookUpHostTellsWhatItSawOnTheWay) {
  TestDrives t;
  t.file("C:\\Work\\Note.txt", "twelve bytes");
  t.file("C:\\Work\\twin.txt");
  t.file("C:\\Work\\TWIN.TXT");
  // The link leads to a regular file, yet its rows expect S_IFLNK. A lookup that followed links
  // would report S_IFREG here and describe Note.txt in place of the link.
  ASSERT_EQ(symlink("Note.txt", t.host("C:\\Work\\LINK.TXT").c_str()), 0);
  using Seen = HostLookup::Seen;
  struct Case {
    const char* path;
    NameFrom from;
    std::string host;  // below the drive's root
    // kMissing is expected only where the path exactly as asked was looked at and was not there.
    // Typed C:\Work\NEW.TXT is kMissing, but typed C:\WORK\NEW.TXT is kUnknown, since its folder
    // was reached in another case. A path that runs through a file, Note.txt\X, is kUnknown too,
    // so the caller still has to look for itself.
    Seen seen;
    mode_t type;  // kFound: the file type of its lstat
  } const cases[] = {
      {"C:\\Work\\Note.txt", NameFrom::kTyped, "Work/Note.txt", Seen::kFound, S_IFREG},
      {"C:\\Work\\LINK.TXT", NameFrom::kTyped, "Work/LINK.TXT", Seen::kFound, S_IFLNK},
      {"C:\\Work", NameFrom::kTyped, "Work", Seen::kFound, S_IFDIR},
      {"C:\\WORK\\NOTE.TXT", NameFrom::kTyped, "Work/Note.txt", Seen::kUnknown, 0},
      {"C:\\Work\\NEW.TXT", NameFrom::kTyped, "Work/NEW.TXT", Seen::kMissing, 0},
      {"C:\\WORK\\NEW.TXT", NameFrom::kTyped, "Work/NEW.TXT", Seen::kUnknown, 0},
      {"C:\\Gone\\NEW.TXT", NameFrom::kTyped, "Gone/NEW.TXT", Seen::kUnknown, 0},
      {"C:\\Work\\Note.txt", NameFrom::kListing, "Work/Note.txt", Seen::kFound, S_IFREG},
      {"C:\\Work\\LINK.TXT", NameFrom::kListing, "Work/LINK.TXT", Seen::kFound, S_IFLNK},
      {"C:\\WORK\\NOTE.TXT", NameFrom::kListing, "WORK/NOTE.TXT", Seen::kMissing, 0},
      {"C:\\Work\\NOTE.TXT", NameFrom::kTarget, "Work/NOTE.TXT", Seen::kMissing, 0},
      {"C:\\Gone\\NEW.TXT", NameFrom::kTarget, "Gone/NEW.TXT", Seen::kMissing, 0},
      {"C:\\Work\\Note.txt\\X", NameFrom::kTarget, "Work/Note.txt/X", Seen::kUnknown, 0},
      {"C:\\Work\\twin.txt", NameFrom::kTarget, "Work/twin.txt", Seen::kFound, S_IFREG},
      {"C:\\Work\\TWIN.TXT", NameFrom::kTarget, "Work/TWIN.TXT", Seen::kFound, S_IFREG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const HostLookup look = t.platform().LookUpHost(c.path, c.from);
    EXPECT_EQ(look.host, t.root() + "/drive-C/" + c.host);
    EXPECT_EQ(look.seen, c.seen);
    // The stat data is compared for kFound alone; the other rows carry a type of 0 that is not
    // checked.
    if (c.seen == Seen::kFound) {
      EXPECT_EQ(look.st.st_mode & S_IFMT, c.type);
    }
  }
  // The size ties the stat data to this very file: the text "twelve bytes" is 12 characters long,
  // while the two twin files were given no contents of their own here.
  EXPECT_EQ(t.platform().LookUpHost("C:\\Work\\Note.txt", NameFrom::kListing).st.st_size, 12);
}

// The disk's names are remembered between questions, and every change made since by any
// program counts at the next one.
TEST(DosPaths, ToHostKeepsNothingStale) {
  TestDrives t;
  t.dir("C:\\T");
  const std::string dir = t.host("C:\\T");
  // Together with letter.doc the folder holds 301 names, so the lookup has to pick its answer out
  // of a long listing.
  for (int i = 0; i < 300; ++i) testing::WriteHostFile(dir + "/file" + std::to_string(i), "");
  testing::WriteHostFile(dir + "/letter.doc", "");
  // Asks in a spelling that no step puts on the disk. One case twin is answered with that twin's
  // spelling; none, or two at once, give LETTER.DOC back as typed, so the three situations can be
  // told apart by the result.
  const auto seen = [&] { return t.platform().ToHost("C:\\T\\LETTER.DOC", NameFrom::kTyped); };
  struct Step {
    const char* name;
    std::function<void()> change;
    std::string expected;  // the name below C:\T
  };
  // The steps build on each other and must stay in this order: the second twin is added beside
  // Letter.Doc, deleting Letter.Doc leaves lETTER.doc as the one match, and the last step deletes
  // the file that the replaced folder was given.
  const Step steps[] = {
      {"the one twin", [] {}, "letter.doc"},
      {"renamed by another program", [&] { fs::rename(dir + "/letter.doc", dir + "/Letter.Doc"); }, "Letter.Doc"},
      {"a second twin beside it", [&] { testing::WriteHostFile(dir + "/lETTER.doc", ""); }, "LETTER.DOC"},
      {"the first twin deleted", [&] { fs::remove(dir + "/Letter.Doc"); }, "lETTER.doc"},
      {"the folder replaced by another at its path",
       [&] {
         // The path stays the same while the folder behind it becomes another. Names remembered by
         // path alone would still answer lETTER.doc, which now lies in the folder renamed to
         // ".old".
         fs::rename(dir, dir + ".old");
         fs::create_directory(dir);
         testing::WriteHostFile(dir + "/Letter.doc", "");
       },
       "Letter.doc"},
      {"the last twin deleted", [&] { fs::remove(dir + "/Letter.doc"); }, "LETTER.DOC"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(seen(), dir + "/" + step.expected);
  }
}

TEST(DosPaths, ToHostOfAnUnknownDriveIsPathNotFound) {
  TestDrives t;
  EXPECT_EQ(testing::DosErrorNumberOf([&] { t.platform().ToHost("Q:\\X", NameFrom::kListing); }), kErrPathNotFound);
}

TEST(DosPaths, APathHoldingAZeroByteNamesNoFile) {
  // A text file may hold zero bytes; the host would stop reading the name there and act
  // on another file.
  TestDrives t;
  // Both the file and the folder exist under the names that would remain if the paths below were
  // cut at the zero byte, so a cut name would find something and the test would see no error.
  t.file("C:\\WORK\\A.TXT");
  t.dir("C:\\WORK\\LETTERS");
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length; as plain C strings both paths would already end
  // at the zero byte. In the second one a ".." follows the part with the zero byte, so folding
  // alone would drop that part and leave an ordinary C:\work. The refusal is expected all the
  // same.
  for (const std::string& path : {"C:\\WORK\\A.TXT\0.BAK"s, "c:\\work\\letters\0\\.."s}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { t.platform().ToHost(path, NameFrom::kTyped); }), kErrPathNotFound);
  }
}

TEST(DosPaths, ToDosTakesTheDriveWithTheLongestRootAndSkipsNamesADosPathCannotCarry) {
  TestDrives t;
  const std::string c = t.root() + "/drive-C";
  EXPECT_EQ(t.platform().ToDos(c), "C:\\");
  EXPECT_EQ(t.platform().ToDos(c + "/a/b/"), "C:\\a\\b");
  EXPECT_EQ(t.platform().ToDos(t.root() + "/drive-A/x"), "A:\\x");
  // A backslash would split the name; CR or LF would split every line the path is kept in.
  for (const char* name : {"/we\\ird", "/a\nb", "/a\rb", "/a\tb", "/dir\n/x"}) {
    SCOPED_TRACE(name);
    // A name that cannot be carried gives no path at all, rather than one with the character
    // replaced, which would stand for a different file.
    EXPECT_EQ(t.platform().ToDos(c + name), std::nullopt);
  }
  EXPECT_EQ(t.platform().ToDos("/nowhere/at/all"), std::nullopt);
  EXPECT_EQ(t.platform().ToDos(c + "-other/x"), std::nullopt) << "a root is a folder, not a prefix";
}

// The process itself stays at the root: a working directory inside a drive would keep its
// disk busy, so it could not be taken out.
TEST(CurrentDirectory, EachDriveKeepsItsOwnAndTheProcessStaysOutsideEveryDrive) {
  TestDrives t;
  t.dir("C:\\WORK");
  t.dir("A:\\SAVE");
  Platform& p = t.platform();
  p.ChDir("C:\\work");
  EXPECT_EQ(p.CurDir(), "C:\\WORK") << "the disk's case is kept";
  EXPECT_EQ(HostCwd(), "/");

  // The change is stored for A: while C: stays current. It shows only after ChDrive('a') below,
  // when CurDir without a letter answers A:\SAVE and CurDir('C') still gives C:\WORK.
  p.ChDir("A:\\SAVE");
  EXPECT_EQ(p.CurrentDrive(), 'C') << "ChDir on another drive does not change the current drive";

  p.ChDrive('a');
  EXPECT_EQ(p.CurDir(), "A:\\SAVE");
  EXPECT_EQ(p.CurDir('C'), "C:\\WORK");
  EXPECT_EQ(HostCwd(), "/");
}

TEST(CurrentDirectory, APlatformStartedInsideADriveLeavesIt) {
  TestDrives t;
  t.dir("C:\\WORK");
  // Puts the test process itself inside the drive, so that the new Platform has a folder to leave.
  // Without this move the check for "/" at the end would show nothing about the constructor.
  ASSERT_EQ(chdir(t.host("C:\\WORK").c_str()), 0);
  Platform started(t.platform().drives(), t.settingsHost(), t.ui(), t.starter(), t.host("C:\\WORK"));
  EXPECT_EQ(started.CurDir(), "C:\\WORK") << "the folder started in is still the current directory";
  EXPECT_EQ(HostCwd(), "/");
}

// A removable disk on view, current drive and directory, can be unmounted at once.
TEST(CurrentDirectory, ADiskOnViewCanBeUnmounted) {
  TestDrives t;
  testing::ScratchMount mount;
  // The mount comes before SAVE is made, so SAVE lies on the mounted disk and not in the folder
  // beneath it.
  if (!mount.MountTmpfs(t.host("A:\\"), "size=1m")) GTEST_SKIP() << mount.reason();
  t.dir("A:\\SAVE");
  Platform& p = t.platform();
  p.ChDrive('A');
  p.ChDir("A:\\SAVE");
  ASSERT_EQ(p.CurDir(), "A:\\SAVE");
  // A name in another case makes Dovra watch the folder for changes; that keeps no disk busy.
  EXPECT_EQ(p.ToHost("A:\\save", NameFrom::kTyped), t.host("A:\\SAVE"));
  // NEW.TXT is not in the folder, so the lookup has to search A:\SAVE for a case twin as well, the
  // second place where a handle on the disk could stay open.
  EXPECT_EQ(p.ToHost("A:\\SAVE\\NEW.TXT", NameFrom::kTyped), t.host("A:\\SAVE") + "/NEW.TXT");
  // Without flags, umount2 refuses with EBUSY while a file is open or a working directory lies on
  // the disk, so its success shows that the Platform holds neither there.
  EXPECT_EQ(umount2(t.host("A:\\").c_str(), 0), 0) << "the disk is busy: " << std::strerror(errno);
}

TEST(CurrentDirectory, FailuresLeaveTheCurrentDirectoryAlone) {
  TestDrives t;
  t.dir("C:\\WORK");
  Platform& p = t.platform();
  p.ChDir("C:\\WORK");
  // The rows act on one Platform, and the last one ejects the disk of A:, so a row that needs A:
  // ready has to stand before it.
  struct Case {
    const char* name;
    std::function<void()> act;
    int number;
  } cases[] = {
      {"missing folder", [&] { p.ChDir("C:\\NOPE"); }, kErrPathNotFound},
      {"a file is no folder", [&] { t.file("C:\\F.TXT"); p.ChDir("C:\\F.TXT"); }, kErrPathNotFound},
      {"no such drive", [&] { p.ChDrive('Q'); }, kErrPathNotFound},
      {"disk taken out", [&] { t.ejectDisk('A'); p.ChDrive('A'); }, kErrDiskNotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::DosErrorNumberOf([&] { c.act(); }), c.number);
    // Checked after each failure: a ChDir or ChDrive that throws must do so before it has stored
    // anything.
    EXPECT_EQ(p.CurDir(), "C:\\WORK");
  }
}

TEST(CurrentDirectory, StartsOnTheDriveOfTheHostFolderGiven) {
  TestDrives t;
  t.dir("A:\\SAVE");
  // A second Platform built on the drives of the first. Its start folder is given as a host path,
  // from which it has to work out both the current drive and the folder on it.
  Platform p(t.platform().drives(), t.settingsHost(), t.ui(), t.starter(), t.host("A:\\SAVE"));
  EXPECT_EQ(p.CurrentDrive(), 'A');
  EXPECT_EQ(p.CurDir(), "A:\\SAVE");
}

TEST(DriveTableReadiness, SwappedAndEjectedDisks) {
  TestDrives t;
  DriveTable& d = t.platform().drives();
  EXPECT_TRUE(d.isReady('A'));
  t.ejectDisk('A');
  EXPECT_FALSE(d.isReady('A'));
  t.swapDisk('A', "OTHER");
  EXPECT_TRUE(d.isReady('a'));
  EXPECT_EQ(d.find('A')->mapLabel, "OTHER");
  // A letter that is not in the table is answered with a type of its own, not with an error.
  EXPECT_EQ(d.typeOf('Q'), kDriveNoRoot);

  // The entry is copied, changed and put back under the same letter, which replaces the old one.
  // The folder itself is untouched, so the change in readiness comes from the flag.
  Drive mounted = *d.find('A');
  mounted.mustBeMounted = true;
  d.put(mounted);
  EXPECT_FALSE(d.isReady('A')) << "a folder with nothing mounted on it is an empty floppy drive";
}

// A disk or share found as a mount leaves its bare folder behind when it goes: the drive is
// then not ready, while the same folder as a plain folder drive stays ready.
TEST(DriveTableReadiness, ADriveFoundAsAMountIsReadyOnlyWhileSomethingIsMountedThere) {
  using MountAt = std::function<bool(testing::ScratchMount&, const std::string& dir, const std::string& spare)>;
  struct Case {
    const char* name;
    int type;
    // Mounts something at dir and tells whether it could. The bind row uses spare as its source;
    // both folders lie on one file system, so comparing device numbers of the folder and its
    // parent would not reveal that mount.
    MountAt mountAt;
  } const cases[] = {
      {"RAM disk", kDriveRamDisk,
       [](testing::ScratchMount& m, const std::string& dir, const std::string&) { return m.MountTmpfs(dir, "size=64k"); }},
      {"share as a bind mount of the same disk", kDriveRemote,
       [](testing::ScratchMount& m, const std::string& dir, const std::string& spare) {
         fs::create_directories(spare);
         return m.MountBind(spare, dir);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t;
    const std::string folder = t.root() + "/mnt/data";
    fs::create_directories(folder);
    Drive mounted{'F', c.type, folder, "", "", std::nullopt, false};
    mounted.foundAsMount = true;
    // G: is F: with another letter and without foundAsMount, on the same folder. Any difference in
    // readiness between the two can therefore come only from that flag.
    Drive plain = mounted;
    plain.letter = 'G';
    plain.foundAsMount = false;
    DriveTable& drives = t.platform().drives();
    drives.put(mounted);
    drives.put(plain);
    EXPECT_FALSE(drives.isReady('F')) << "nothing mounted yet";

    testing::ScratchMount m;
    if (!c.mountAt(m, folder, t.root() + "/spare")) GTEST_SKIP() << m.reason();
    EXPECT_TRUE(drives.isReady('F'));
    EXPECT_EQ(testing::DosErrorNumberOf([&] { t.platform().RequireReady("F:\\A.TXT"); }), 0);

    m.Unmount();
    // Makes sure the folder outlived the unmount. Were it gone, F: would be unready for a
    // different reason and the next check would prove nothing.
    ASSERT_TRUE(fs::is_directory(folder)) << "the mount point stays behind";
    EXPECT_FALSE(drives.isReady('F'));
    const testing::ThrownDosError e = testing::DosErrorOf([&] { t.platform().RequireReady("F:\\A.TXT"); });
    EXPECT_EQ(e.number, kErrDiskNotReady);
    EXPECT_EQ(e.message, "Disk not ready: drive F:");
    EXPECT_TRUE(drives.isReady('G')) << "a plain folder drive needs no mount";

    // A failure is an error here and no reason to skip, since the same mount already worked in
    // this round.
    ASSERT_TRUE(c.mountAt(m, folder, t.root() + "/spare")) << m.reason();
    EXPECT_TRUE(drives.isReady('F')) << "mounted again";
  }
}

// Several errnos share a number, so callers test one value per situation: a full disk and an
// exceeded quota are both 61, a refused access and a read-only disk both 70.
TEST(DosErrors, ErrnoMapsToTheNumbersCallersTest) {
  struct Case {
    int err;
    int number;
  } cases[] = {{ENOENT, 53}, {EEXIST, 58}, {ENOSPC, 61}, {EDQUOT, 61}, {EACCES, 70}, {EROFS, 70},
               {ENOMEDIUM, 71}, {EIO, 71}, {ENOTEMPTY, 75}, {ENOTDIR, 76}, {EOVERFLOW, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosErrorNumberFromErrno(c.err), c.number);
  }
}

TEST(DosErrors, FileNotFoundBecomesPathNotFoundWhenTheFolderIsMissingToo) {
  testing::TempDir d;
  // Gives the number thrown, or 0 when nothing was thrown, which matches neither expected value.
  // The DOS path is there for the message; the host path decides the number, as its folder is what
  // gets looked for.
  auto numberFor = [](const std::string& host) {
    try {
      ThrowFromErrno(ENOENT, "C:\\X", host);
    } catch (const DosError& e) {
      EXPECT_NE(std::string(e.what()).find("C:\\X"), std::string::npos) << "the message names the path";
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(numberFor(d.path() + "/missing.txt"), kErrFileNotFound);
  // The errno is ENOENT in both calls. Here the folder "nofolder" is missing as well, so file not
  // found turns into path not found.
  EXPECT_EQ(numberFor(d.path() + "/nofolder/missing.txt"), kErrPathNotFound);
}

}  // namespace
}  // namespace dovra
