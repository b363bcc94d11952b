/*
 * Follows a DOS command line from its text to the end of the host program it stands for.
 * TranslateCommandLine turns the line into a HostCommand, which holds an argument vector, a
 * function to run in process or a request to a disk label service; StartProgram passes it to a
 * starter, and HostProgramStarter runs it and tells the caller of its end from Reap. The first
 * tests compare the translated command without running it, the starter tests run small shell
 * scripts, and the last group runs the real zip, unzip and rsync, skipping where one is not
 * installed. A translated PKZIP line leaves a copy of its list in the settings folder, which the
 * starter, or the test when nothing runs, has to remove.
 */
#include "core/platform/programs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/drive_map.h"
#include "core/platform/platform.h"
#include "core/platform/volume_label.h"
#include "core/platform/zip_directory.h"
#include "tests/dialogs/zip_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TempDir;
using testing::TestDrives;
using testing::WriteHostFile;
using Argv = std::vector<std::string>;

// Writes the file and sets its mode with chmod, so the umask has no say in it. ASSERT needs a
// function returning void, and a failure ends only this helper; the calling test goes on.
void MakeExecutable(const std::string& hostPath, const std::string& bytes) {
  WriteHostFile(hostPath, bytes);
  ASSERT_EQ(chmod(hostPath.c_str(), 0755), 0);
}

// A shell script as a test's own tiny program.
std::string Script(const std::string& folder, const std::string& name, const std::string& body) {
  // The body runs under /bin/sh, and the arguments after the script's path in argv reach it as $1,
  // $2 and so on.
  const std::string path = folder + "/" + name;
  MakeExecutable(path, "#!/bin/sh\n" + body);
  return path;
}

// Points PATH at one folder for the life of the object.
class ScopedPath {
 public:
  // old_ stays empty when PATH was not set, which the destructor needs in order to tell "unset"
  // from "set to nothing".
  explicit ScopedPath(const std::string& path) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  // Objects may be nested as long as they end in reverse order: a test inside TranslateTest that
  // sets a PATH of its own gets the fixture's PATH back when the inner object goes.
  ~ScopedPath() {
    if (old_) {
      setenv("PATH", old_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

// Finds list copies by the start of their name. The order is whatever the folder gives, so the
// result suits a comparison with an empty list but not with a fixed one of several names.
std::vector<std::string> ZipListCopiesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("zip-list.")) found.push_back(name);
  }
  return found;
}

// The list copy a translated PKZIP leaves for the program, removed when none runs.
void RemoveZipListCopy(const HostCommand& command) {
  // fs::remove takes a file that is already gone without an error, so this can be called on a
  // command that made no copy, too.
  for (const std::string& file : command.deleteAfterExit) fs::remove(file);
}

// C: and D: fixed, A: removable; C:\WORK is current. PATH holds one fake text editor.
class TranslateTest : public ::testing::Test {
 protected:
  // Builds the disk that the command lines speak of. Several names are there to mislead a
  // translator: folders that end in a blank, hold a quote and a switch, or end in "*.*". PATH is
  // cut down to one folder, so the editor chosen does not depend on what the machine has
  // installed.
  TranslateTest()
      : t({{'C', kDriveFixed, std::nullopt}, {'D', kDriveFixed, std::nullopt}, {'A', kDriveRemovable, "BACKUP"}}),
        path(editors.path()) {
    t.file("C:\\WORK\\LETTER.DOC");
    t.file("C:\\WORK\\NOTE.TXT");
    t.file("C:\\WORK\\MY LETTER.TXT");
    // A second LETTER.DOC in another folder. The list below names both, so a copy of the list that
    // kept only file names would show.
    t.file("C:\\LETTER.DOC");
    t.file("C:\\WORK\\$temp.tmp",
           "C:\\WORK\\LETTER.DOC\r\nC:\\WORK\\NOTE.TXT\r\nC:\\WORK\\MY LETTER.TXT\r\nC:\\LETTER.DOC\r\n");
    // The first line is good and the second names a drive that does not exist, so the failure
    // comes after part of the list has been read.
    t.file("C:\\WORK\\BAD.TMP", "C:\\WORK\\NOTE.TXT\r\nQ:\\NOWHERE.TXT\r\n");
    t.file("C:\\WORK\\A.ZIP");
    t.file("C:\\MY ZIPS\\OLD  FILES.ZIP");
    t.file("C:\\WORK\\README.TXT");
    t.file("C:\\DATA\\SUB\\X.TXT");
    t.file("C:\\MY DATA\\X.TXT");
    t.dir("C:\\trail ");
    t.dir("C:\\say \"hi /e");
    t.dir("C:\\all *.*");
    t.dir("D:\\SAVE");
    t.dir("D:\\NEW DIR");
    MakeExecutable(H("C:\\TOOLS\\RUN.EXE"), "#!/bin/sh\n");
    MakeExecutable(H("C:\\MY PROGS\\RUN.EXE"), "#!/bin/sh\n");
    MakeExecutable(editors.path() + "/mousepad", "#!/bin/sh\n");
    // Relative names such as $temp.tmp and ..\TOOLS\RUN.EXE resolve from here, and each command is
    // expected to have this folder as its workDir.
    t.platform().ChDir("C:\\WORK");
  }

  // The host path of a DOS path by the fixture's layout, independent of the translator.
  std::string H(const std::string& dos) const {
    std::string rest = dos.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return t.root() + "/drive-" + dos[0] + (rest.empty() ? "" : "/" + rest);
  }

  // Expected argv: "X:\..." entries are host paths (a trailing "/" stays), "{editor}" the
  // fake editor.
  std::vector<std::string> Expected(const std::vector<std::string>& argv) const {
    std::vector<std::string> out;
    for (const std::string& a : argv) {
      if (a == "{editor}") {
        out.push_back(editors.path() + "/mousepad");
      } else if (a.size() >= 3 && a[1] == ':' && a[2] == '\\') {
        // The slash is taken off before H and put back after it. For the root, "C:\/" gives
        // drive-C plus one slash; handed to H whole, it would come out with two.
        out.push_back(a.ends_with('/') ? H(a.substr(0, a.size() - 1)) + "/" : H(a));
      } else {
        out.push_back(a);
      }
    }
    return out;
  }

  // The order of these three matters. path is built from editors.path(), so editors must come
  // before it, and at the end path goes first and restores PATH before the folder it points to is
  // removed.
  TestDrives t;
  TempDir editors;
  ScopedPath path;
};

// Translates without running anything and compares the whole argument vector, so an extra, missing
// or wrongly split argument shows.
TEST_F(TranslateTest, CommandLinesBecomeHostArgumentVectors) {
  struct Case {
    const char* name;
    const char* line;
    std::vector<std::string> argv;
    bool stdoutToNull;
  };
  // Blanks decide several rows. In "D:\SAVE\trail  /s/e" one of the two blanks separates the
  // switches and the other belongs to the folder, giving "D:\SAVE\trail ". The slash after an
  // rsync source asks for the folder's contents; without it the copy would land in
  // D:\SAVE\DATA\DATA.
  const Case cases[] = {
      {"PKZIP with a list file relative to the current folder", "PKZIP C:\\WORK\\LETTER.zip @$temp.tmp >nul",
       {"zip", "-j", "-q", "C:\\WORK\\LETTER.zip", "-@"}, true},
      {"pkzip.exe in small letters, list by full path", "pkzip.exe C:\\WORK\\LETTER.zip @C:\\WORK\\$temp.tmp",
       {"zip", "-j", "-q", "C:\\WORK\\LETTER.zip", "-@"}, false},
      {"PKUNZIP never overwrites", "PKUNZIP C:\\WORK\\A.ZIP D:\\SAVE",
       {"unzip", "-q", "-n", kPassedFdPath, "-d", "D:\\SAVE"}, false},
      {"PKUNZIP archive and target with blanks", "PKUNZIP C:\\MY ZIPS\\OLD  FILES.ZIP D:\\NEW DIR",
       {"unzip", "-q", "-n", kPassedFdPath, "-d", "D:\\NEW DIR"}, false},
      {"PKUNZIP into a folder still to be made", "PKUNZIP C:\\WORK\\A.ZIP D:\\SAVE\\NEW",
       {"unzip", "-q", "-n", kPassedFdPath, "-d", "D:\\SAVE\\NEW"}, false},
      {"xcopy32 copies the source's contents", "xcopy32 C:\\DATA\\*.*  D:\\SAVE\\DATA /s/e  ",
       {"rsync", "-rt", "--", "C:\\DATA/", "D:\\SAVE\\DATA"}, false},
      {"xcopy32 with blanks in both folders", "XCOPY32 C:\\MY DATA\\*.*  D:\\SAVE\\MY DATA /S /E",
       {"rsync", "-rt", "--", "C:\\MY DATA/", "D:\\SAVE\\MY DATA"}, false},
      {"xcopy32 of a root: one slash", "xcopy32 C:\\*.*  D:\\SAVE\\C /s/e  ",
       {"rsync", "-rt", "--", "C:\\/", "D:\\SAVE\\C"}, false},
      {"xcopy32 of a folder ending in a blank", "xcopy32 C:\\trail \\*.*  D:\\SAVE\\trail  /s/e  ",
       {"rsync", "-rt", "--", "C:\\trail /", "D:\\SAVE\\trail "}, false},
      {"xcopy32 of a folder whose name holds a quote and a switch",
       "xcopy32 C:\\say \"hi /e\\*.*  D:\\SAVE\\say \"hi /e /s/e  ",
       {"rsync", "-rt", "--", "C:\\say \"hi /e/", "D:\\SAVE\\say \"hi /e"}, false},
      {"xcopy32 of a folder whose name ends in *.*", "xcopy32 C:\\all *.*\\*.*  D:\\SAVE\\all *.* /s/e  ",
       {"rsync", "-rt", "--", "C:\\all *.*/", "D:\\SAVE\\all *.*"}, false},
      {"notepad.exe takes the rest of the line as one path", "notepad.exe C:\\WORK\\MY LETTER.TXT",
       {"{editor}", "C:\\WORK\\MY LETTER.TXT"}, false},
      {"notepad.exe: >nul inside a file name is part of the name", "NOTEPAD.EXE C:\\WORK\\odd >nul name.txt",
       {"{editor}", "C:\\WORK\\odd >nul name.txt"}, false},
      {"program by path: DOS paths among its arguments translated", "C:\\TOOLS\\RUN.EXE C:\\WORK\\NOTE.TXT /Q",
       {"C:\\TOOLS\\RUN.EXE", "C:\\WORK\\NOTE.TXT", "/Q"}, false},
      {"program whose folder holds a blank", "C:\\MY PROGS\\RUN.EXE", {"C:\\MY PROGS\\RUN.EXE"}, false},
      {"program relative to the current folder", "..\\TOOLS\\RUN.EXE", {"C:\\TOOLS\\RUN.EXE"}, false},
      {"shell text stays plain arguments", "C:\\TOOLS\\RUN.EXE $(x) ; rm -rf / >nul",
       {"C:\\TOOLS\\RUN.EXE", "$(x)", ";", "rm", "-rf", "/"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostCommand command = TranslateCommandLine(t.platform(), c.line);
    EXPECT_EQ(command.argv, Expected(c.argv));
    // A closing >nul becomes this flag and leaves the arguments, while the notepad row keeps
    // ">nul" as part of a file name, because there the rest of the line is one path.
    EXPECT_EQ(command.stdoutToNull, c.stdoutToNull);
    EXPECT_EQ(command.workDir, H("C:\\WORK"));
    EXPECT_FALSE(command.inProcess);
  }
}

// The words after a program's name: at blanks and tabs, double quotes grouping them.
TEST_F(TranslateTest, ArgumentsSplitAtBlanksAndQuotesGroupThem) {
  struct Case {
    const char* name;
    const char* arguments;
    std::vector<std::string> words;
  };
  // In a"b c"d e the quotes disappear but protect the blank between them, so the words are "ab cd"
  // and "e". A pair of quotes with nothing inside still makes a word, while blanks alone make
  // none.
  const Case cases[] = {
      {"runs of blanks and tabs", "  a \tb  c  ", {"a", "b", "c"}},
      {"quotes group blanks", "\"MY FILE\" x", {"MY FILE", "x"}},
      {"quotes inside a word", "a\"b c\"d e", {"ab cd", "e"}},
      {"unclosed quote runs to the end", "a \"b c", {"a", "b c"}},
      {"empty quotes are an empty word", "a \"\" b", {"a", "", "b"}},
      {"none", "   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program's own path is the first element, so a row with no words expects a vector of one.
    std::vector<std::string> argv{H("C:\\TOOLS\\RUN.EXE")};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(TranslateCommandLine(t.platform(), std::string("C:\\TOOLS\\RUN.EXE ") + c.arguments).argv, argv);
  }
}

// unzip reads its archive argument as a pattern: it gets the archive open instead, by a
// name without pattern characters. A target that ends the line keeps its trailing blanks
// when a folder of that name exists.
TEST_F(TranslateTest, UnzipGetsItsArchiveOpenAndTheTargetAsNamed) {
  // Each awkward name gets a neighbour that a careless reading would reach: "A.ZIP " beside A.ZIP,
  // it"s.zip beside its.zip, "old" beside "old copy.zip", and the folder "OUT " beside OUT. What
  // exists on the disk decides where the line is cut.
  t.file("C:\\WORK\\star*.zip");
  t.file("C:\\WORK\\a[1].zip");
  t.file("C:\\WORK\\A.ZIP ");
  t.file("C:\\WORK\\it\"s.zip");
  t.file("C:\\WORK\\its.zip");
  t.file("C:\\WORK\\old");
  t.file("C:\\WORK\\old copy.zip");
  t.dir("D:\\OUT ");
  t.dir("D:\\OUT");
  struct Case {
    const char* name;
    const char* line;
    const char* archive;
    const char* target;
  };
  // In "A.ZIP  D:\OUT" one blank separates and the other is part of "A.ZIP ", which exists. The
  // blanks after D:\SAVE are dropped because no folder has such a name, and the blank before >nul
  // is a separator even though "OUT " exists. For "old copy.zip" a cut after "old" would find a
  // file as well, but leave a senseless target.
  const Case cases[] = {
      {"a star in the archive's name", "PKUNZIP C:\\WORK\\star*.zip D:\\SAVE", "C:\\WORK\\star*.zip", "D:\\SAVE"},
      {"brackets in the archive's name", "PKUNZIP C:\\WORK\\a[1].zip D:\\SAVE", "C:\\WORK\\a[1].zip", "D:\\SAVE"},
      {"a target ending in a blank", "PKUNZIP C:\\WORK\\A.ZIP D:\\OUT ", "C:\\WORK\\A.ZIP", "D:\\OUT "},
      {"a quoted target ending in a blank", "PKUNZIP C:\\WORK\\A.ZIP \"D:\\OUT \"", "C:\\WORK\\A.ZIP", "D:\\OUT "},
      {"blanks after a target that has none", "PKUNZIP C:\\WORK\\A.ZIP D:\\SAVE  ", "C:\\WORK\\A.ZIP", "D:\\SAVE"},
      {"blanks before >nul are no part of the target", "PKUNZIP C:\\WORK\\A.ZIP D:\\OUT >nul", "C:\\WORK\\A.ZIP",
       "D:\\OUT"},
      {"an archive ending in a blank beside one without", "PKUNZIP C:\\WORK\\A.ZIP  D:\\OUT", "C:\\WORK\\A.ZIP ",
       "D:\\OUT"},
      {"an archive and a target both ending in a blank", "PKUNZIP C:\\WORK\\A.ZIP  D:\\OUT ", "C:\\WORK\\A.ZIP ",
       "D:\\OUT "},
      {"one quote in the archive's name", "PKUNZIP C:\\WORK\\it\"s.zip D:\\OUT", "C:\\WORK\\it\"s.zip", "D:\\OUT"},
      {"words of the archive's name that are a file too", "PKUNZIP C:\\WORK\\old copy.zip D:\\OUT",
       "C:\\WORK\\old copy.zip", "D:\\OUT"},
      {"the same, into a folder still to be made", "PKUNZIP C:\\WORK\\old copy.zip D:\\NEW",
       "C:\\WORK\\old copy.zip", "D:\\NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostCommand command = TranslateCommandLine(t.platform(), c.line);
    // The argument vector is the same for every archive and differs in the target alone; which
    // archive was meant shows only in passedFile, the file to be handed over open.
    EXPECT_EQ(command.argv, Expected({"unzip", "-q", "-n", kPassedFdPath, "-d", c.target}));
    EXPECT_EQ(command.passedFile, H(c.archive));
  }
}

// Entries that would land outside the target folder, among names that stay inside; some
// hold unzip's wildcard characters, so a careless exclusion would also take a good name
// ("[/../]x" read as a pattern matches ".x"), or an option ("-d/../z").
// A name made on DOS past ASCII ("../ä.txt" in code page 437) is matched by unzip only once
// it has turned it into another character set.
const std::vector<testing::ZipEntry>& ClimbingArchive() {
  // A part climbs only if it is exactly "..", so "a..b/c" and "..." stay inside despite their
  // dots. The absolute /etc/x and the backslash in ..\w count as leading outside. In the last
  // entry the byte 0x84 is ä in code page 437, and the first argument of MadeOn marks the entry as
  // made on DOS.
  static const std::vector<testing::ZipEntry> entries{
      {"../x"}, {"a/../../x"}, {"/etc/x"}, {"..\\w"},   {"[/../]x"}, {"-d/../z"}, {"sub/.."},
      {".x"},   {"st*r"},      {"a..b/c"}, {"ok/fine"}, {"..."},     testing::MadeOn(0, "../\x84.txt"),
  };
  return entries;
}

TEST_F(TranslateTest, UnzipLeavesOutEveryEntryThatWouldLandOutsideTheTarget) {
  WriteHostFile(H("C:\\WORK\\CLIMB.ZIP"), testing::BuildZip(ClimbingArchive()));
  const HostCommand command = TranslateCommandLine(t.platform(), "PKUNZIP C:\\WORK\\CLIMB.ZIP D:\\SAVE");
  // The names after -x are patterns, so their special characters are escaped: [/../]x becomes
  // \[/../\]x, the backslash of ..\w is doubled, and the leading dash of -d/../z gets a backslash
  // so it is not read as an option. The ä is given as "?", which matches one character whatever
  // unzip has turned it into.
  EXPECT_EQ(command.argv, Expected({"unzip", "-q", "-n", kPassedFdPath, "-d", "D:\\SAVE", "-x", "../x", "a/../../x",
                                    "/etc/x", "..\\\\w", "\\[/../\\]x", "\\-d/../z", "sub/..", "../?.txt"}));
  // What the user is told: the names as they stand in the archive, without escapes, and with the
  // DOS byte turned into a readable ä.
  EXPECT_EQ(command.leftOut, (std::vector<std::string>{"../x", "a/../../x", "/etc/x", "..\\w", "[/../]x", "-d/../z",
                                                       "sub/..", "../ä.txt"}));
}

// A link unzip would make to a place outside the target, through which a later entry, or a
// later archive, would write outside.
TEST_F(TranslateTest, UnzipLeavesOutLinksThatLeadOutsideTheTarget) {
  t.dir("D:\\SAVE\\HERE");
  // "here" leads back to D:\SAVE itself. The archive's link up -> here/.. looks harmless as text,
  // since "here" and ".." seem to cancel out, but followed on the disk it ends in D:\, outside the
  // target. The folder HERE differs in case and must not be mistaken for it.
  ASSERT_EQ(symlink(".", H("D:\\SAVE\\here").c_str()), 0) << "a link a former archive made";
  // lib/l -> ../lib64/l.so is counted from lib, so it ends in lib64 below the target and is kept.
  // The entry slnk/r.txt is kept as well: once the link slnk is left out, it lands in an ordinary
  // folder of that name.
  WriteHostFile(H("C:\\WORK\\LINKS.ZIP"),
                testing::BuildZip({testing::LinkEntry("slnk", "../OUTSIDE"), {"slnk/r.txt"},
                                   testing::LinkEntry("lib/l", "../lib64/l.so"), testing::LinkEntry("up", "here/.."),
                                   testing::LinkEntry("[x]", "/etc")}));
  const HostCommand command = TranslateCommandLine(t.platform(), "PKUNZIP C:\\WORK\\LINKS.ZIP D:\\SAVE");
  EXPECT_EQ(command.argv,
            Expected({"unzip", "-q", "-n", kPassedFdPath, "-d", "D:\\SAVE", "-x", "slnk", "up", "\\[x\\]"}));
  // For a link the report adds where it leads, so the user can see why it was left out; the
  // pattern after -x is the entry's name alone.
  EXPECT_EQ(command.leftOut, (std::vector<std::string>{"slnk -> ../OUTSIDE", "up -> here/..", "[x] -> /etc"}));
}

// The archive PKZIP writes has the name the line gives it, or the command fails saying why.
TEST_F(TranslateTest, ZipWritesTheArchiveNamedOrRefuses) {
  struct Case {
    const char* name;
    const char* line;
    const char* archive;  // nullptr: refused with 75
    const char* inMessage;
  };
  // In C:\WORK.D\BACKUP the dot belongs to the folder, so the name has no extension; zip would add
  // one and write BACKUP.zip, and the line is refused instead. "draft." has its dot in the last
  // part and passes. With two blanks before "@", one is the separator and the other ends the
  // archive's name.
  const Case cases[] = {
      {"a quote in the name is part of it", "PKZIP C:\\WORK\\say \"hi\".zip @$temp.tmp", "C:\\WORK\\say \"hi\".zip",
       ""},
      {"a name in quotes", "PKZIP \"C:\\WORK\\MY LETTERS.zip\" @$temp.tmp", "C:\\WORK\\MY LETTERS.zip", ""},
      {"quotes that enclose no one name", "PKZIP \"C:\\WORK\\a\" \"b\".zip @$temp.tmp", nullptr,
       "cannot tell the archive's name"},
      {"a name without extension, which zip would change", "PKZIP C:\\WORK.D\\BACKUP @$temp.tmp", nullptr,
       "C:\\WORK.D\\BACKUP"},
      {"a trailing dot is an extension zip keeps", "PKZIP C:\\WORK\\draft. @$temp.tmp", "C:\\WORK\\draft.", ""},
      {"a blank at the end of the name", "PKZIP C:\\WORK\\a.zip  @$temp.tmp >nul", "C:\\WORK\\a.zip ", ""},
      {"blanks at both ends of the last name", "PKZIP C:\\WORK\\  a.zip  @$temp.tmp", "C:\\WORK\\  a.zip ", ""},
      {"one quote in the name", "PKZIP C:\\WORK\\it\"s.zip @$temp.tmp >nul", "C:\\WORK\\it\"s.zip", ""},
      {">nul inside the name", "PKZIP C:\\WORK\\a >nul b.zip @$temp.tmp >nul", "C:\\WORK\\a >nul b.zip", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ThrownDosError e = testing::DosErrorOf([&] {
      const HostCommand command = TranslateCommandLine(t.platform(), c.line);
      // Not reached in the refused rows, as the translation throws first. If one of them were
      // translated after all, the empty name expected here would fail to match.
      EXPECT_EQ(command.argv, Expected({"zip", "-j", "-q", c.archive ? c.archive : "", "-@"}));
      // Nothing is started here, so no starter deletes the list copy.
      RemoveZipListCopy(command);
    });
    // A number of 0 stands for "nothing thrown", which lets one comparison serve both the rows
    // that succeed and those that are refused.
    EXPECT_EQ(e.number, c.archive ? 0 : kErrPathFileAccess) << e.message;
    EXPECT_THAT(e.message, ::testing::HasSubstr(c.inMessage));
  }
}

TEST_F(TranslateTest, ZipListFileIsHandedOverWithHostPaths) {
  const HostCommand command = TranslateCommandLine(t.platform(), "PKZIP C:\\WORK\\LETTER.zip @$temp.tmp >nul");
  // Stops here if no list was made, as the checks below would otherwise read a file without a
  // name.
  ASSERT_FALSE(command.stdinFile.empty());
  EXPECT_EQ(fs::path(command.stdinFile).parent_path(), fs::path(t.settingsHost()));
  // zip reads one host path per line from standard input. The DOS list ends its lines with CR LF;
  // the copy must have LF alone, or the CR would become part of each file name. Blanks need no
  // quoting, as a line is one name.
  EXPECT_EQ(ReadHostFile(command.stdinFile), H("C:\\WORK\\LETTER.DOC") + "\n" + H("C:\\WORK\\NOTE.TXT") + "\n" +
                                                 H("C:\\WORK\\MY LETTER.TXT") + "\n" + H("C:\\LETTER.DOC") + "\n");
  // The copy is both the program's input and the one file to delete, so cleaning up falls to
  // whoever runs the command.
  EXPECT_EQ(command.deleteAfterExit, std::vector<std::string>{command.stdinFile});
  // The caller's own list file is left for the caller to delete.
  EXPECT_TRUE(t.exists("C:\\WORK\\$temp.tmp"));
}

TEST_F(TranslateTest, BadCommandLinesFailWithTheirNumber) {
  struct Case {
    const char* name;
    const char* line;
    int number;
    const char* inMessage;
  };
  // Each row expects a number and a piece of the message, so the user learns which part of the
  // line was wrong. xcopy32 is refused whenever rsync would do something else than asked: a filter
  // such as *.TXT, an unknown switch, a missing /s. The target c:\DATA differs from the source in
  // the drive letter's case alone and still counts as the same folder.
  const Case cases[] = {
      {"missing program", "C:\\TOOLS\\NONE.EXE", kErrFileNotFound, "C:\\TOOLS\\NONE.EXE"},
      {"missing program in a folder with a blank", "C:\\MY PROGS\\NONE.EXE", kErrFileNotFound,
       "C:\\MY PROGS\\NONE.EXE"},
      {"unknown word", "FROBNICATE now", kErrFileNotFound, "FROBNICATE"},
      {"empty line", "   ", kErrFileNotFound, ""},
      {"file that is no program", "C:\\WORK\\README.TXT", kErrPathFileAccess,
       "C:\\WORK\\README.TXT is not a program Dovra can start"},
      {"folder as program", "C:\\WORK", kErrPathFileAccess, "is not a program Dovra can start"},
      {"unknown drive", "Q:\\RUN.EXE", kErrPathNotFound, "Q:"},
      {"xcopy32 into a folder below its source", "xcopy32 C:\\DATA\\*.*  C:\\DATA\\SUB\\DATA /s/e  ",
       kErrPathFileAccess, "cannot be copied into itself"},
      {"xcopy32 onto itself", "xcopy32 C:\\DATA\\*.*  c:\\DATA /s/e  ", kErrPathFileAccess,
       "cannot be copied into itself"},
      {"xcopy32 of some files only", "xcopy32 C:\\DATA\\*.TXT  D:\\SAVE /s/e", kErrPathFileAccess, "*.TXT"},
      {"xcopy32 with an unknown switch", "xcopy32 C:\\DATA\\*.*  D:\\SAVE /s/e/y", kErrPathFileAccess, "/y"},
      {"xcopy32 without /s", "xcopy32 C:\\DATA\\*.*  D:\\SAVE", kErrPathFileAccess, "/s"},
      {"xcopy32 of a missing folder", "xcopy32 C:\\NODATA\\*.*  D:\\SAVE /s/e", kErrPathNotFound, "C:\\NODATA"},
      {"PKZIP with a missing list file", "PKZIP C:\\WORK\\LETTER.zip @NOLIST.TMP", kErrFileNotFound, "NOLIST.TMP"},
      {"PKZIP with a list naming an unknown drive", "PKZIP C:\\WORK\\LETTER.zip @BAD.TMP", kErrPathNotFound, "Q:"},
      {"PKZIP without a list file", "PKZIP C:\\WORK\\LETTER.zip", kErrPathFileAccess, "list file"},
      {"PKUNZIP of a missing archive", "PKUNZIP C:\\WORK\\NONE.ZIP D:\\SAVE", kErrFileNotFound,
       "C:\\WORK\\NONE.ZIP"},
      {"PKUNZIP without archive", "PKUNZIP", kErrPathFileAccess, "archive"},
      {"PKUNZIP whose line cuts two ways", "PKUNZIP x.zip y z", kErrPathFileAccess,
       "cannot tell the archive from the target folder"},
  };
  // Makes "PKUNZIP x.zip y z" ambiguous from the current folder C:\WORK: x.zip into "y z" and
  // "x.zip y" into "z" both name an existing archive and an existing folder. Neither is preferred;
  // the line is refused.
  t.file("C:\\WORK\\x.zip");
  t.file("C:\\WORK\\x.zip y");
  t.dir("C:\\WORK\\y z");
  t.dir("C:\\WORK\\z");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ThrownDosError e = testing::DosErrorOf([&] { TranslateCommandLine(t.platform(), c.line); });
    EXPECT_EQ(e.number, c.number) << e.message;
    EXPECT_THAT(e.message, ::testing::HasSubstr(c.inMessage));
    // A failing translation hands no command back, so nobody could delete a list copy left behind.
    // It must be gone already, also for BAD.TMP, which fails at its second line.
    EXPECT_EQ(ZipListCopiesIn(t.settingsHost()), std::vector<std::string>{});
  }
}

// Drive D: found as a mount, with nothing mounted at its folder any more: the bare folder
// a disk or share leaves behind is never handed to a program to write into or copy from.
TEST_F(TranslateTest, NoProgramGetsTheBareFolderOfADriveWhoseMountWent) {
  // The folder of D:, with SAVE in it, is still there and nothing is mounted on it. Setting the
  // flag is enough to make the drive unready, although each path in the lines below could be
  // opened.
  Drive gone = *t.platform().drives().find('D');
  gone.foundAsMount = true;
  t.platform().drives().put(gone);
  // D: stands once as the unzip target, once as the copy's target, once as its source and once as
  // the place of a new archive, since each of these is a path to check of its own.
  const char* const lines[] = {
      "PKUNZIP C:\\WORK\\A.ZIP D:\\SAVE",
      "xcopy32 C:\\DATA\\*.*  D:\\SAVE /s/e  ",
      "xcopy32 D:\\SAVE\\*.*  C:\\COPY /s/e  ",
      "PKZIP D:\\SAVE\\LETTER.zip @$temp.tmp >nul",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const testing::ThrownDosError e = testing::DosErrorOf([&] { TranslateCommandLine(t.platform(), line); });
    EXPECT_EQ(e.number, kErrDiskNotReady) << e.message;
    EXPECT_EQ(e.message, "Disk not ready: drive D:");
    EXPECT_EQ(ZipListCopiesIn(t.settingsHost()), std::vector<std::string>{});
  }
}

TEST_F(TranslateTest, NotepadOpensTheFirstGraphicalEditorOnPath) {
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    std::optional<std::string> chosen;  // nullopt: none fits, 53
  };
  // The second row lists its programs with gnome-text-editor last and still expects it, so the
  // order of preference is the translator's and not that of the folder or the row.
  const Case cases[] = {
      {"an editor before the desktop's opener", {"xdg-open", "kate", "pluma"}, "kate"},
      {"first of the list wins", {"mousepad", "gedit", "gnome-text-editor"}, "gnome-text-editor"},
      {"the desktop's opener is no editor: it may open a browser", {"xdg-open"}, std::nullopt},
      {"terminal editors are no choice", {"vim", "nano"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per row, with PATH pointing at it alone. Both end with the round, so no editor
    // of one row is seen by the next, and the fixture's PATH comes back.
    TempDir bin;
    ScopedPath onlyBin(bin.path());
    for (const std::string& name : c.installed) MakeExecutable(bin.path() + "/" + name, "#!/bin/sh\n");
    // A file without execute permission, which must be passed over: no row expects it, and the
    // rows without a graphical editor must still end in the error.
    WriteHostFile(bin.path() + "/featherpad", "not executable");
    try {
      const HostCommand command = TranslateCommandLine(t.platform(), "notepad.exe C:\\WORK\\NOTE.TXT");
      // Getting here means that an editor was found, which is wrong in the rows that expect none.
      // The opposite mistake, an error where an editor was expected, is caught below.
      ASSERT_TRUE(c.chosen);
      EXPECT_EQ(command.argv, (std::vector<std::string>{bin.path() + "/" + *c.chosen, H("C:\\WORK\\NOTE.TXT")}));
    } catch (const DosError& e) {
      EXPECT_FALSE(c.chosen) << e.what();
      EXPECT_EQ(e.number(), kErrFileNotFound);
      EXPECT_STREQ(e.what(), "No text editor found (install gedit, kate, mousepad ...)");
    }
  }
}

// Uses the recording starter of TestDrives, so no process runs and the test decides when and how
// the program ends.
TEST_F(TranslateTest, StartProgramHandsTheTranslatedCommandToTheStarter) {
  std::optional<ProgramExit> exit;
  StartProgram("C:\\TOOLS\\RUN.EXE C:\\WORK\\NOTE.TXT", kWindowNormal, [&](const ProgramExit& e) { exit = e; });
  ASSERT_EQ(t.starter().started.size(), 1u);
  EXPECT_EQ(t.starter().started[0].command.argv, Expected({"C:\\TOOLS\\RUN.EXE", "C:\\WORK\\NOTE.TXT"}));
  EXPECT_EQ(t.starter().started[0].windowStyle, kWindowNormal);
  // Ends the recorded program with exit code 2. The handler given to StartProgram must pass both
  // the code and the error line on unchanged.
  t.starter().FinishAll({2, "run: disk full"});
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->exitCode, 2);
  EXPECT_EQ(exit->lastErrorLine, "run: disk full");
  EXPECT_THROW(StartProgram("C:\\TOOLS\\NONE.EXE"), DosError);
  // Still one: a line that cannot be translated throws before the starter hears of it.
  EXPECT_EQ(t.starter().started.size(), 1u);
}

// unzip is handed the archive as /dev/fd/3; its messages name the archive the user chose.
TEST(ProgramReasonsTest, UnzipsLastMessageNamesTheArchive) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string reason;
  };
  // unzip spreads its first message over several lines and names the look-alikes it tried. The
  // reason starts at the line beginning with "unzip:", joins what follows with single blanks, and
  // puts the user's archive in place of the whole group /dev/fd/3, /dev/fd/3.zip and
  // /dev/fd/3.ZIP.
  const Case cases[] = {
      {"no archive at all (unzip tries look-alikes)",
       {"[/dev/fd/3]", "  End-of-central-directory signature not found.  Either this file is not",
        "  a zipfile, or it constitutes one disk of a multi-part archive.  In the",
        "  latter case the central directory and zipfile comment will be found on",
        "  the last disk(s) of this archive.", "unzip:  cannot find zipfile directory in one of /dev/fd/3 or",
        "        /dev/fd/3.zip, and cannot find /dev/fd/3.ZIP, period."},
       "unzip:  cannot find zipfile directory in C:\\Z\\my [1].zip."},
      {"no file to open", {"unzip:  cannot find or open /dev/fd/3, /dev/fd/3.zip or /dev/fd/3.ZIP."},
       "unzip:  cannot find or open C:\\Z\\my [1].zip."},
      {"an empty archive", {"warning [/dev/fd/3]:  zipfile is empty"},
       "warning [C:\\Z\\my [1].zip]:  zipfile is empty"},
      {"a message of two lines", {"checkdir:  cannot create extraction directory: /x", "           Permission denied"},
       "checkdir:  cannot create extraction directory: /x Permission denied"},
      {"nothing written", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled the way a starter would report it: the last line on its own, empty if nothing was
    // written, and the full list of lines beside it.
    ProgramExit exit{9, c.lines.empty() ? "" : c.lines.back(), c.lines};
    EXPECT_EQ(PkunzipFailureReason(exit, "C:\\Z\\my [1].zip"), c.reason);
  }
  // No list of lines is given here, so the reason has to come from the last line by itself.
  EXPECT_EQ(PkunzipFailureReason({1, "warning [/dev/fd/3]:  zipfile is empty"}, "C:\\A.ZIP"),
            "warning [C:\\A.ZIP]:  zipfile is empty")
      << "the last line alone, where only that is known";
}

TEST_F(TranslateTest, RsyncsFirstComplaintIsTheCause) {
  const std::string file = H("D:\\SAVE\\DATA\\BIG.BIN");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string reason;
  };
  // The last line of the first row, "Broken pipe", is only a result of the full disk, so taking
  // the last line would mislead. A full disk or a used-up quota is reported with the target folder
  // and the system's words; in other complaints the host path is replaced by its DOS path, and
  // /proc/1/x, which lies on no drive, stays as it is.
  const Case cases[] = {
      {"a full disk, then the broken pipe it leads to",
       {"rsync: [receiver] write failed on \"" + file + "\": No space left on device (28)",
        "rsync error: error in file IO (code 11) at receiver.c(657) [receiver=3.5.0]",
        "rsync: [sender] write error: Broken pipe (32)"},
       "Disk full: D:\\SAVE\\DATA\r(No space left on device)"},
      {"a quota", {"rsync: [receiver] write failed on \"" + file + "\": Disk quota exceeded (122)"},
       "Disk full: D:\\SAVE\\DATA\r(Disk quota exceeded)"},
      {"another cause, its path as the user knows it",
       {"rsync: [receiver] mkstemp \"" + file + "\" failed: Permission denied (13)",
        "rsync error: some files could not be transferred (code 23)"},
       "rsync: [receiver] mkstemp \"D:\\SAVE\\DATA\\BIG.BIN\" failed: Permission denied (13)"},
      {"a path on no drive stays", {"rsync: [sender] opendir \"/proc/1/x\" failed: Permission denied (13)"},
       "rsync: [sender] opendir \"/proc/1/x\" failed: Permission denied (13)"},
      {"no complaint of rsync's own", {"something else went wrong", "and more"}, "something else went wrong"},
      {"nothing written", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramExit exit{11, c.lines.empty() ? "" : c.lines.back(), c.lines};
    EXPECT_EQ(XcopyFailureReason(t.platform(), exit, "D:\\SAVE\\DATA"), c.reason);
  }
}

// The label of a folder-backed drive: the drive table and the drive map file.
class LabelTest : public TranslateTest {
 protected:
  std::string MapPath() const { return t.settingsHost() + "/" + kDriveMapFileName; }
  std::string MapWithA() const {
    // One path is in quotes and the other is not, with a comment line above and a second drive
    // below, so a rewrite that disturbed anything besides the label of A: would show.
    return "# Dovra's drives\nA: removable \"" + H("A:\\") + "\" label=BACKUP\nD: fixed " + H("D:\\") + "\n";
  }
  // Reads the file back through the parser, as a later reader of the map would. An empty result
  // means either that A: is not declared or that it has no label.
  std::optional<std::string> LabelOfAInMap() const {
    for (const DriveMapLine& line : ParseDriveMap(ReadHostFile(MapPath())).lines) {
      if (line.drive.letter == 'A') return line.drive.mapLabel;
    }
    return std::nullopt;
  }
};

TEST_F(LabelTest, FolderDriveLabelGoesToTableAndMapAsOneText) {
  struct Case {
    const char* name;
    const char* typed;
    const char* label;
  };
  // The words after "label" are taken as one text: blanks inside stay, blanks at the ends go, and
  // quotes or ">nul" are ordinary characters. ">nul" therefore ends up in the label here, where
  // other commands take it as a redirection.
  const Case cases[] = {
      {"plain", "NEWDISK", "NEWDISK"},
      {"blanks", "MY DISK", "MY DISK"},
      {"outer blanks dropped", "  LETTERS  ", "LETTERS"},
      {"shell command text", "; rm -rf /", "; rm -rf /"},
      {"command substitution", "$(x)", "$(x)"},
      {"quotes", "a \"quoted\" label", "a \"quoted\" label"},
      {"redirection text", "DISK >nul", "DISK >nul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file and the table are both set back to BACKUP in each round; otherwise a label left by
    // the row before could pass for the result of this one.
    WriteHostFile(MapPath(), MapWithA());
    t.platform().drives().setMapLabel('A', "BACKUP");
    t.platform().ChDrive('A');
    const HostCommand command = TranslateCommandLine(t.platform(), std::string("label ") + c.typed);
    EXPECT_TRUE(command.argv.empty());
    // Stops the round if the function is missing, since calling an empty std::function below would
    // throw.
    ASSERT_TRUE(command.inProcess);
    EXPECT_EQ(t.platform().drives().find('A')->mapLabel, "BACKUP") << "translating must not label yet";
    command.inProcess();
    EXPECT_EQ(t.platform().drives().find('A')->mapLabel, c.label);
    EXPECT_EQ(LabelOfAInMap(), c.label);
    // Compares the whole text, not just the label, so the comment line and the line for D: must
    // come through unchanged.
    EXPECT_EQ(ReadHostFile(MapPath()), SetLabelInDriveMapText(MapWithA(), 'A', c.label));
    EXPECT_EQ(t.leftoverTemporaries("C:\\DOVRA"), std::vector<std::string>{});
  }
}

TEST_F(LabelTest, MapThatDoesNotDeclareTheDriveStaysAsItIs) {
  // Declares D: alone. The label still goes into the drive table, but no line for A: may be added
  // to the file.
  const std::string map = "D: fixed " + H("D:\\") + "\n";
  WriteHostFile(MapPath(), map);
  t.platform().ChDrive('A');
  TranslateCommandLine(t.platform(), "label LETTERS").inProcess();
  EXPECT_EQ(t.platform().drives().find('A')->mapLabel, "LETTERS");
  EXPECT_EQ(ReadHostFile(MapPath()), map);
}

TEST_F(LabelTest, NoMapFileIsMadeForALabel) {
  t.platform().ChDrive('A');
  TranslateCommandLine(t.platform(), "LABEL LETTERS").inProcess();
  EXPECT_EQ(t.platform().drives().find('A')->mapLabel, "LETTERS");
  EXPECT_FALSE(fs::exists(MapPath()));
}

TEST_F(LabelTest, MapThatCannotBeWrittenLeavesTheLabelAsItWas) {
  testing::ScratchMount settings;
  // The settings folder becomes a small disk of its own, so it can be made read-only without
  // touching the rest. The map has to be written between the two steps: after the mount, or it
  // would be hidden beneath it, and before the switch to read-only.
  if (!settings.MountTmpfs(t.settingsHost(), "size=64k")) GTEST_SKIP() << settings.reason();
  WriteHostFile(MapPath(), MapWithA());
  if (!settings.RemountReadOnly()) GTEST_SKIP() << settings.reason();
  t.platform().ChDrive('A');
  const HostCommand command = TranslateCommandLine(t.platform(), "label LETTERS");
  EXPECT_THROW(command.inProcess(), DosError);
  // The table may not run ahead of the file: if the map cannot be written, the drive must still
  // show its old label, so that both agree.
  EXPECT_EQ(t.platform().drives().find('A')->mapLabel, "BACKUP");
  EXPECT_EQ(ReadHostFile(MapPath()), MapWithA());
}

TEST_F(LabelTest, BlockDeviceLabelIsOneArgumentOfTheLabelTool) {
  Drive stick;
  stick.letter = 'F';
  stick.type = kDriveRemovable;
  stick.hostRoot = t.root() + "/stick";
  // A drive with a device is labelled on the disk itself by a tool, not in the drive table. This
  // node does not exist, which is no hindrance, as the command is only translated and not run.
  stick.device = "/dev/dovra-test-no-such-device";
  stick.fsType = "vfat";
  fs::create_directories(stick.hostRoot);
  t.platform().drives().put(stick);
  t.platform().ChDrive('F');
  // These labels would be taken apart by a shell, split at a blank or read as an option if they
  // were pasted into a command line.
  for (const std::string label : {"; rm -rf /", "$(x)", "-r", "TWO WORDS"}) {
    SCOPED_TRACE(label);
    const HostCommand command = TranslateCommandLine(t.platform(), "label " + label);
    EXPECT_FALSE(command.inProcess);
    EXPECT_EQ(command.argv, LabelCommandFor(stick, label));
    // The label must appear as one whole argument exactly once; "TWO WORDS" split in two would
    // count 0.
    EXPECT_EQ(std::count(command.argv.begin(), command.argv.end(), label), 1);
  }
}

TEST_F(LabelTest, DriveWithoutLabelToolFailsWith75) {
  Drive odd;
  odd.letter = 'F';
  odd.type = kDriveFixed;
  odd.hostRoot = t.root() + "/odd";
  odd.device = "/dev/dovra-test-no-such-device";
  // A file system for which no label tool is known. The command is refused, and the message has to
  // name the file system so the user can see the cause.
  odd.fsType = "dovrafs";
  fs::create_directories(odd.hostRoot);
  t.platform().drives().put(odd);
  t.platform().ChDrive('F');
  const testing::ThrownDosError e = testing::DosErrorOf([&] { TranslateCommandLine(t.platform(), "label X"); });
  EXPECT_EQ(e.number, kErrPathFileAccess) << e.message;
  EXPECT_THAT(e.message, ::testing::HasSubstr("dovrafs"));
}

// A drive that is ready only while a disk is mounted carries the disk's own label: it must
// never get one in the drive table instead.
TEST_F(LabelTest, MountPointDriveIsNeverLabelledInTheTable) {
  // Comes before the flag is set, while A: still counts as ready; with the flag and nothing
  // mounted, the drive is an empty one.
  t.platform().ChDrive('A');
  Drive a = *t.platform().drives().find('A');
  a.mustBeMounted = true;
  t.platform().drives().put(a);
  EXPECT_EQ(testing::DosErrorNumberOf([&] { TranslateCommandLine(t.platform(), "label LETTERS"); }), kErrPathFileAccess);
  EXPECT_EQ(t.platform().drives().find('A')->mapLabel, "BACKUP");
}

// Stands for udisks: records every request; the test answers them.
class RecordingLabelService : public DiskLabelService {
 public:
  struct Request {
    std::string objectPath;
    std::string label;
    // Kept and not called, so a test can see that a request was made without the disk ever being
    // reported as labelled.
    ExitHandler done;
  };
  bool available = true;
  std::vector<Request> requests;

  bool Available() override { return available; }
  void SetLabel(const std::string& objectPath, const std::string& label, ExitHandler done) override {
    requests.push_back({objectPath, label, std::move(done)});
  }
};

// Drive F on a block device node of its own; the platform has a disk label service.
class DiskLabelTest : public LabelTest {
 protected:
  void SetUp() override {
    // No kernel device behind 240:77, so udisks would name the object after the node.
    node_ = nodes_.path() + "/dovra-stick";
    // Making a device node takes privileges the test may not have. A skip in SetUp also keeps the
    // test's body from running.
    if (mknod(node_.c_str(), S_IFBLK | 0600, makedev(240, 77)) != 0) GTEST_SKIP() << "cannot make a block device node here";
    PutStick(node_, "vfat");
    t.platform().setDiskLabelService(&service);
  }
  // Puts the drive in again under the same letter, so a test can change the device or the file
  // system from row to row. F: is made current because the label command names no drive and works
  // on the current one.
  void PutStick(const std::string& device, const std::string& fsType) {
    Drive stick;
    stick.letter = 'F';
    stick.type = kDriveRemovable;
    stick.hostRoot = t.root() + "/stick";
    stick.device = device;
    stick.fsType = fsType;
    fs::create_directories(stick.hostRoot);
    t.platform().drives().put(stick);
    t.platform().ChDrive('F');
  }
  const std::string& node() const { return node_; }

  RecordingLabelService service;

 private:
  TempDir nodes_;
  std::string node_;
};

// udisks object names keep letters and digits and write other characters as "_" and two hex
// digits. The dash is 0x2d, so the node dovra-stick becomes dovra_2dstick.
constexpr const char* kStickObject = "/org/freedesktop/UDisks2/block_devices/dovra_2dstick";

TEST_F(DiskLabelTest, ADiskIsLabelledByTheServiceWithTheLabelExactlyAsTyped) {
  // Quotes, backslashes, a leading dash, two blanks in a row, text that looks like a D-Bus value
  // and an ü in UTF-8: the label travels as a string of its own, so none of these may be escaped,
  // shortened or joined.
  for (const std::string label : {"BACKUP", "it's a\\b", "x'; rm -rf ~; echo '", "-r", "M\xc3\xbcll", "TWO  WORDS",
                                  "say \"hi\"", "@a{sv} {}"}) {
    SCOPED_TRACE(label);
    service.requests.clear();
    const HostCommand command = TranslateCommandLine(t.platform(), "label " + label);
    EXPECT_TRUE(command.argv.empty());
    EXPECT_FALSE(command.inProcess);
    ASSERT_TRUE(command.viaService);
    EXPECT_TRUE(service.requests.empty()) << "translating must not label yet";
    // This call sends the request, where the translation only prepared it. The answer does not
    // matter here, so the handler does nothing.
    command.viaService([](const ProgramExit&) {});
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].objectPath, kStickObject);
    EXPECT_EQ(service.requests[0].label, label);
  }
}

// udisks labels what it has a tool for, so a file system Dovra knows no tool for is asked
// of it too; without it, such a disk cannot be labelled.
TEST_F(DiskLabelTest, WithoutTheServiceTheFileSystemsToolLabels) {
  // installed says whether the platform has a service at all, available whether that service
  // answers on the bus. Without either, the command falls back on the tool for the file system,
  // and where there is none, as for btrfs, the line is refused.
  struct Case {
    const char* name;
    bool installed;
    bool available;
    std::string fsType;
    bool viaService;
    Argv argv;  // empty with !viaService: refused with 75
  } cases[] = {
      {"service there", true, true, "vfat", true, {}},
      {"service not on the bus", true, false, "vfat", false, {"fatlabel", "--", node(), "NEW"}},
      {"no service at all", false, false, "vfat", false, {"fatlabel", "--", node(), "NEW"}},
      {"ext4 without service", true, false, "ext4", false, {"e2label", node(), "NEW"}},
      {"btrfs by the service", true, true, "btrfs", true, {}},
      {"btrfs without service", true, false, "btrfs", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutStick(node(), c.fsType);
    service.available = c.available;
    // Set anew in each round, as a row without a service passes nullptr and the next may need the
    // service back.
    t.platform().setDiskLabelService(c.installed ? &service : nullptr);
    if (!c.viaService && c.argv.empty()) {
      EXPECT_EQ(testing::DosErrorNumberOf([&] { TranslateCommandLine(t.platform(), "label NEW"); }), kErrPathFileAccess);
      continue;
    }
    const HostCommand command = TranslateCommandLine(t.platform(), "label NEW");
    EXPECT_EQ(static_cast<bool>(command.viaService), c.viaService);
    EXPECT_EQ(command.argv, c.argv);
  }
  // Checked once for the whole table: choosing the service for a row must not send anything yet.
  EXPECT_TRUE(service.requests.empty());
}

TEST_F(DiskLabelTest, ADiskImageInAFileGetsTheToolEvenWithTheService) {
  const std::string image = t.root() + "/floppy.img";
  WriteHostFile(image, "");
  // The image is a regular file and no block device. Even though the service is there and
  // available, the command goes to the tool, which can work on a file.
  PutStick(image, "vfat");
  const HostCommand command = TranslateCommandLine(t.platform(), "label NEW");
  EXPECT_FALSE(command.viaService);
  EXPECT_EQ(command.argv, (Argv{"fatlabel", "--", image, "NEW"}));
}

// Runs Reap until `done` or a generous deadline (a guard against a hang, not a timing).
void ReapUntil(ProgramStarter& starter, const bool& done) {
  // done is a reference to the caller's own flag, which the exit handler sets from within Reap; a
  // copy would never change. The pause of 5 ms keeps the loop from spinning. When the deadline
  // passes, the ASSERT ends only this helper, so callers check their own result afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    starter.Reap();
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(done) << "the program did not end";
}

TEST(HostProgramStarterTest, ProgramRunsInItsFolderReadsTheListAndTheListGoesAfterExit) {
  TempDir tmp;
  const std::string work = tmp.path() + "/work folder";
  fs::create_directories(work);
  const std::string out = tmp.path() + "/out.txt";
  const std::string list = tmp.path() + "/list";
  WriteHostFile(list, "one\ntwo\n");
  HostCommand command;
  // The script writes the folder it runs in to $1 and then adds its standard input, so one file
  // shows both workDir and stdinFile.
  command.argv = {Script(tmp.path(), "probe", "pwd > \"$1\"\ncat >> \"$1\"\n"), out};
  command.stdinFile = list;
  command.deleteAfterExit = {list};
  command.workDir = work;
  HostProgramStarter starter;
  bool exited = false;
  starter.Start(command, kWindowHidden, [&](const ProgramExit&) { exited = true; });
  // Checked before the first Reap. The script may already have finished by now, but the list is
  // deleted when its end is reaped, not earlier.
  EXPECT_TRUE(fs::exists(list)) << "deleted before the program ended";
  ReapUntil(starter, exited);
  // The folder, a newline from pwd, and then the two lines of the list. The blank in the folder's
  // name must come through unharmed.
  EXPECT_EQ(ReadHostFile(out), work + "\none\ntwo\n");
  EXPECT_FALSE(fs::exists(list));
}

// What a program leaves for its caller: the shell's exit code and its last words on
// standard error, however much it wrote before them.
TEST(HostProgramStarterTest, ExitHandsOverTheExitCodeAndTheLastErrorLine) {
  struct Case {
    const char* name;
    const char* body;
    int windowStyle;
    int exitCode;
    const char* lastErrorLine;
  };
  // In the row with blank lines, "why" is followed by an empty line, one of two blanks and one
  // with a lone CR; all three are passed over. A program killed by a signal is reported as a shell
  // does it, as 128 plus the signal's number: 137 for SIGKILL.
  const Case cases[] = {
      {"success, silent", "exit 0\n", kWindowHidden, 0, ""},
      {"failure code and last line", "echo first >&2\necho 'zip error: disk full' >&2\nexit 3\n", kWindowHidden, 3,
       "zip error: disk full"},
      {"blank lines after the last words", "printf 'why\\n\\n  \\n\\r\\n' >&2\nexit 1\n", kWindowNormal, 1, "why"},
      {"line without newline, CRLF before", "printf 'a\\r\\nlast' >&2\nexit 0\n", kWindowHidden, 0, "last"},
      {"stdout is not stderr", "echo out\necho err >&2\necho more-out\n", kWindowHidden, 0, "err"},
      {"much output before the end (no pipe to fill)",
       "i=0\nwhile [ $i -lt 3000 ]; do echo \"line $i of a long log that fills any pipe\" >&2; i=$((i+1)); done\n"
       "echo done >&2\n",
       kWindowHidden, 0, "done"},
      {"killed by a signal", "echo dying >&2\nkill -KILL $$\n", kWindowHidden, 128 + SIGKILL, "dying"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    HostCommand command;
    command.argv = {Script(tmp.path(), "probe", c.body)};
    command.workDir = tmp.path();
    HostProgramStarter starter;
    std::optional<ProgramExit> exit;
    bool exited = false;
    starter.Start(command, c.windowStyle, [&](const ProgramExit& e) {
      exit = e;
      exited = true;
    });
    ReapUntil(starter, exited);
    // The handler must have run; if ReapUntil gave up, the checks below would read an empty
    // optional.
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->exitCode, c.exitCode);
    EXPECT_EQ(exit->lastErrorLine, c.lastErrorLine);
  }
}

// The first cause of a failure stands at the start of a long log, its last words at the end.
TEST(HostProgramStarterTest, ExitHandsOverTheFirstAndTheLastErrorLinesOfALongLog) {
  TempDir tmp;
  HostCommand command;
  // Writes 4002 lines, about 99 kB, with the cause first and the last words at the end. Both must
  // be reported although the middle is left out.
  command.argv = {Script(tmp.path(), "probe",
                         "echo 'the first cause' >&2\ni=0\n"
                         "while [ $i -lt 4000 ]; do echo \"consequence $i of many\" >&2; i=$((i+1)); done\n"
                         "echo 'the last words' >&2\n")};
  command.workDir = tmp.path();
  HostProgramStarter starter;
  std::optional<ProgramExit> exit;
  bool exited = false;
  starter.Start(command, kWindowHidden, [&](const ProgramExit& e) {
    exit = e;
    exited = true;
  });
  ReapUntil(starter, exited);
  ASSERT_TRUE(exit);
  // Both ends have to come from a list of several lines, with something of the log between them.
  ASSERT_GT(exit->errorLines.size(), 2u);
  EXPECT_EQ(exit->errorLines.front(), "the first cause");
  EXPECT_EQ(exit->errorLines.back(), "the last words");
  EXPECT_EQ(exit->lastErrorLine, "the last words");
  EXPECT_LT(exit->errorLines.size(), 4002u) << "the middle of a long log is not read";
  // The lines come from two pieces of the log. Where a piece starts or stops in the middle of a
  // line, the fragment must be dropped, so each line has to be whole from "consequence" to "of
  // many".
  for (const std::string& line : exit->errorLines) {
    EXPECT_TRUE(line == "the first cause" || line == "the last words" ||
                (line.starts_with("consequence ") && line.ends_with(" of many")))
        << "a line cut at the seam: " << line;
  }
}

TEST(HostProgramStarterTest, StandardHandlesSessionAndNoLeakedDescriptors) {
  struct Case {
    const char* name;
    int windowStyle;
    bool stdoutToNull;
    bool checkInput;  // a normal window keeps Dovra's own standard input
  };
  const Case cases[] = {
      {"hidden", kWindowHidden, false, true},
      {"normal with >nul", kWindowNormal, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string out = tmp.path() + "/out.txt";
    // A descriptor opened this way is passed on to a child unless the starter sees to it. Its
    // number goes to the script as $2, which looks for it among its own.
    const int leaked = open(tmp.path().c_str(), O_RDONLY);  // no O_CLOEXEC
    ASSERT_GE(leaked, 0);
    HostCommand command;
    // The script looks at /proc/$$, the shell itself, because the readlink inside $(...) has a
    // pipe as its own standard output. The sixth field of stat is the session, which equals the
    // process's own number only if it leads a new one. The closing "true" keeps a failed last test
    // from becoming the exit code.
    command.argv = {Script(tmp.path(), "probe",
                           "echo \"in $(readlink /proc/$$/fd/0)\" >> \"$1\"\n"
                           "echo \"out $(readlink /proc/$$/fd/1)\" >> \"$1\"\n"
                           "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat\n"
                           "[ \"$sid\" = \"$$\" ] && echo own-session >> \"$1\"\n"
                           "[ -e /proc/$$/fd/$2 ] && echo leaked >> \"$1\"\n"
                           "true\n"),
                    out, std::to_string(leaked)};
    command.stdoutToNull = c.stdoutToNull;
    command.workDir = tmp.path();
    HostProgramStarter starter;
    bool exited = false;
    starter.Start(command, c.windowStyle, [&](const ProgramExit&) { exited = true; });
    // Closed only after Start, so the descriptor was open at the moment the child was made.
    close(leaked);
    ReapUntil(starter, exited);
    const std::string seen = ReadHostFile(out);
    if (c.checkInput) {
      EXPECT_NE(seen.find("in /dev/null\n"), std::string::npos) << seen;
    }
    // Expected in both rows for different reasons: a hidden program gets no standard output, and
    // the normal one was started with >nul.
    EXPECT_NE(seen.find("out /dev/null\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("own-session"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("leaked"), std::string::npos) << seen;
  }
}

TEST(HostProgramStarterTest, ProgramThatCannotStartThrowsAndLeavesNoListBehind) {
  TempDir tmp;
  const std::string notExecutable = tmp.path() + "/data.exe";
  WriteHostFile(notExecutable, "MZ");
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string stdinFile;
    std::string workDir;
  };
  // Each row has a single thing wrong. The two rows about the input file and the folder use
  // "true", which does exist, so the failure cannot come from the program.
  const Case cases[] = {
      {"missing on PATH", {"dovra-test-no-such-program"}, "", ""},
      {"missing by path", {tmp.path() + "/none/prog"}, "", ""},
      {"not executable", {notExecutable}, "", ""},
      {"missing input file", {"true"}, tmp.path() + "/no-list", ""},
      {"missing folder to start in", {"true"}, "", tmp.path() + "/gone"},
      {"no program at all", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = tmp.path() + "/list";
    // Written again for each row, because the failed start of the row before has deleted it.
    WriteHostFile(list, "x\n");
    HostCommand command;
    command.argv = c.argv;
    command.stdinFile = c.stdinFile;
    command.workDir = c.workDir;
    command.deleteAfterExit = {list};
    HostProgramStarter starter;
    bool exited = false;
    // The failure is reported by the exception alone. The handler must stay silent, now and at the
    // Reap below, or the caller would hear of one failure twice.
    EXPECT_THROW(starter.Start(command, kWindowHidden, [&](const ProgramExit&) { exited = true; }), DosError);
    // No program will end, so nothing would trigger the deletion later: Start has to remove the
    // files itself before it throws.
    EXPECT_FALSE(fs::exists(list));
    starter.Reap();
    EXPECT_FALSE(exited);
  }
}

TEST(HostProgramStarterTest, InProcessCommandRunsAtStartAndItsOnExitAtReap) {
  HostProgramStarter starter;
  int steps = 0;
  bool exited = false;
  HostCommand command;
  command.inProcess = [&] { ++steps; };
  std::optional<ProgramExit> exit;
  starter.Start(command, kWindowHidden, [&](const ProgramExit& e) {
    exit = e;
    exited = true;
  });
  // The function runs inside Start, but its end is reported at the next Reap. A caller therefore
  // gets the same order as with a real program, and its handler does not run before Start has
  // returned.
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(exited);
  starter.Reap();
  EXPECT_TRUE(exited);
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->exitCode, 0);
  EXPECT_EQ(exit->lastErrorLine, "");
  starter.Reap();
  // A further Reap must not run the function a second time.
  EXPECT_EQ(steps, 1);
}

TEST(HostProgramStarterTest, FailingInProcessCommandPassesItsErrorAndCleansUp) {
  TempDir tmp;
  const std::string list = tmp.path() + "/list";
  WriteHostFile(list, "x\n");
  HostProgramStarter starter;
  HostCommand command;
  // Stands for work that fails part-way. The error comes out of Start unchanged, and the list goes
  // as it does when a program cannot be started.
  command.inProcess = [] { ThrowDosError(kErrPermissionDenied, "A:\\"); };
  command.deleteAfterExit = {list};
  bool exited = false;
  EXPECT_THROW(starter.Start(command, kWindowHidden, [&](const ProgramExit&) { exited = true; }), DosError);
  EXPECT_FALSE(fs::exists(list));
  starter.Reap();
  EXPECT_FALSE(exited);
}

// The service's answer comes from the event loop; the caller hears it at Reap, as it
// hears of a program's end, with the service's message as the error line.
TEST(HostProgramStarterTest, AServicesAnswerReachesOnExitAtReap) {
  HostProgramStarter starter;
  ExitHandler answer;
  HostCommand command;
  // Keeps the handler that the starter passes to the service, so the test can give the answer at a
  // moment of its choosing.
  command.viaService = [&](ExitHandler done) { answer = std::move(done); };
  std::optional<ProgramExit> exit;
  starter.Start(command, kWindowHidden, [&](const ProgramExit& e) { exit = e; });
  ASSERT_TRUE(answer) << "the request was not sent";
  starter.Reap();
  EXPECT_FALSE(exit) << "told before the service answered";
  // The answer arrives between two calls of Reap, as it would from an event loop. The starter may
  // only note it; the caller's handler waits for the next Reap.
  answer(ProgramExit{1, "Not authorized to perform operation"});
  EXPECT_FALSE(exit) << "told outside Reap";
  starter.Reap();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->exitCode, 1);
  EXPECT_EQ(exit->lastErrorLine, "Not authorized to perform operation");
  // Emptied so that a second report would be seen. The entry must have been dropped once the
  // caller was told.
  exit.reset();
  starter.Reap();
  EXPECT_FALSE(exit) << "told twice";
}

TEST(HostProgramStarterTest, OnExitMayStartTheNextProgram) {
  HostProgramStarter starter;
  std::vector<int> order;
  HostCommand first;
  first.argv = {"true"};
  HostCommand second;
  second.inProcess = [] {};
  bool done = false;
  // The inner Start is called from a handler, while Reap is still busy with the programs it found
  // ended. Reap must cope with an entry added at that moment, neither losing the new one nor
  // reporting the first twice.
  starter.Start(first, kWindowHidden, [&](const ProgramExit&) {
    order.push_back(1);
    starter.Start(second, kWindowHidden, [&](const ProgramExit&) {
      order.push_back(2);
      done = true;
    });
  });
  ReapUntil(starter, done);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

bool IsOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  // Goes through the parts between the colons. With "/bin::/usr/bin" it tries 0 to 4, skips the
  // empty part at 5 and goes on at 6. Taking the smaller of find's result and the length makes the
  // last part end at the string's end, and an empty PATH gives false after one round.
  for (size_t begin = 0; begin <= folders.size();) {
    const size_t end = std::min(folders.find(':', begin), folders.size());
    if (end > begin && access((folders.substr(begin, end - begin) + "/" + program).c_str(), X_OK) == 0) return true;
    begin = end + 1;
  }
  return false;
}

// The command lines run through the real zip, unzip and rsync.
class RealToolsTest : public ::testing::Test {
 protected:
  RealToolsTest()
      : t({{'C', kDriveFixed, std::nullopt}, {'D', kDriveFixed, std::nullopt}}),
        real(t.platform().drives(), t.settingsHost(), t.ui(), starter, t.root() + "/drive-C"),
        installed(real) {}

  // The first of `tools` that is not installed, or empty.
  static std::string Missing(std::initializer_list<const char*> tools) {
    // Names the first tool that is absent, so the skip message can tell which one to install; an
    // empty result means that the test can run.
    for (const char* tool : tools) {
      if (!IsOnPath(tool)) return tool;
    }
    return {};
  }

  // Starts the line and waits for its end, so the handler can write to these local variables. A
  // line that cannot be translated throws from StartProgram before there is anything to wait for.
  ProgramExit Run(const std::string& line, int windowStyle) {
    bool exited = false;
    ProgramExit ended;
    StartProgram(line, windowStyle, [&](const ProgramExit& exit) {
      ended = exit;
      exited = true;
    });
    ReapUntil(starter, exited);
    return ended;
  }

  // The names in a host folder.
  static std::vector<std::string> NamesIn(const std::string& hostFolder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(hostFolder)) names.push_back(e.path().filename());
    // A folder's listing has no fixed order, so the names are sorted to make them comparable with
    // a written list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Built in this order because each needs the one before: real takes the drives of t and the
  // starter, and installed makes real the platform that StartProgram uses, which is given none
  // itself. They go in the reverse order.
  TestDrives t;
  HostProgramStarter starter;
  Platform real;
  ScopedPlatform installed;
};

TEST_F(RealToolsTest, ZipPacksTheListAndUnzipKeepsExistingFiles) {
  if (const std::string tool = Missing({"zip", "unzip"}); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  t.file("C:\\WORK\\LETTER.DOC", "letter");
  t.file("C:\\WORK\\MY NOTE.TXT", "note");
  t.file("C:\\WORK\\$temp.tmp", "C:\\WORK\\LETTER.DOC\r\nC:\\WORK\\MY NOTE.TXT\r\n");
  // The list is named without a folder, as @$temp.tmp, and is looked for in the current one.
  real.ChDir("C:\\WORK");
  Run("PKZIP C:\\WORK\\LETTER.zip @$temp.tmp >nul", kWindowNormal);
  ASSERT_TRUE(t.exists("C:\\WORK\\LETTER.zip"));
  EXPECT_EQ(ZipListCopiesIn(t.settingsHost()), std::vector<std::string>{});

  // Has the name of a file in the archive but other contents, so it shows whether unzip left it
  // alone.
  t.file("D:\\OUT\\LETTER.DOC", "kept");
  Run("PKUNZIP C:\\WORK\\LETTER.zip D:\\OUT", kWindowHidden);
  EXPECT_EQ(t.read("D:\\OUT\\MY NOTE.TXT"), "note");
  EXPECT_EQ(t.read("D:\\OUT\\LETTER.DOC"), "kept") << "an existing file was replaced";
}

// Archives and targets named like patterns, with blanks at their ends or a quote, each
// beside the look-alike a pattern or a dropped blank would also take; the command lines
// are those of the ZIP commands.
TEST_F(RealToolsTest, ArchivesAndTargetsAreTheOnesNamedNeverTheirLookAlikes) {
  if (const std::string tool = Missing({"zip", "unzip"}); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  struct Archive {
    const char* name;
    const char* holds;
    const char* target;  // below D:\, beside the next archive's
  };
  // The archives come in pairs: "star*.zip" read as a pattern also matches starX.zip, and
  // "a[1].zip" matches a1.zip instead of itself. Each holds one file with a name of its own, so
  // the contents of a target folder tell which archive was really opened.
  const Archive archives[] = {
      {"star*.zip", "STAR.TXT", "st*r"},          {"starX.zip", "X.TXT", "star"},
      {"a[1].zip", "BRACKET.TXT", "b[1]"},        {"a1.zip", "ONE.TXT", "b1"},
      {"q?.zip", "QMARK.TXT", "wh?t"},            {"qx.zip", "QX.TXT", "what"},
      {"say \"hi\".zip", "QUOTES.TXT", "say \"hi\""}, {"say hi.zip", "NOQUOTES.TXT", "say hi"},
      {"it\"s.zip", "QUOTE.TXT", "it\"s"},         {"its.zip", "NOQUOTE.TXT", "its"},
      {"a.zip ", "TRAIL.TXT", "trail "},          {"a.zip", "PLAIN.TXT", "trail"},
      {" lead.zip", "LEAD.TXT", " lead"},         {"lead.zip", "NOLEAD.TXT", "lead"},
  };
  t.dir("C:\\Z");
  real.ChDir("C:\\Z");
  for (const Archive& a : archives) {
    SCOPED_TRACE(std::string("zip of \"") + a.name + "\"");
    t.file(std::string("C:\\Z\\") + a.holds, a.holds);
    // Written anew each round with a single file, under the same name. In the line below, an
    // archive ending in a blank is followed by two blanks, of which one belongs to its name.
    t.file("C:\\Z\\LIST.TMP", std::string("C:\\Z\\") + a.holds + "\r\n");
    EXPECT_EQ(Run(std::string("PKZIP C:\\Z\\") + a.name + " @LIST.TMP >nul", kWindowHidden).exitCode, 0);
    // The target folders are made before any unzip runs. For "trail " this is what lets the blank
    // at the end of the line count as part of the name.
    t.dir(std::string("D:\\") + a.target);
  }
  // A loop of its own, run after the last archive and folder exist, so that each wrong match has
  // something to hit.
  for (const Archive& a : archives) {
    SCOPED_TRACE(std::string("unzip of \"") + a.name + "\" into \"" + a.target + "\"");
    ASSERT_TRUE(fs::exists(t.host("C:\\Z") + "/" + a.name));
    EXPECT_EQ(ZipNamesLastFirstOfFile(std::string("C:\\Z\\") + a.name), std::vector<std::string>{a.holds});
    Run(std::string("PKUNZIP C:\\Z\\") + a.name + " D:\\" + a.target, kWindowNormal);
  }
  for (const Archive& a : archives) {
    SCOPED_TRACE(a.target);
    // Compares the full contents of the folder: an extra file from a look-alike fails the test
    // just as a missing one does.
    EXPECT_EQ(NamesIn(t.host("D:\\") + "/" + a.target), std::vector<std::string>{a.holds});
  }
}

// Folders named like patterns, with blanks at their ends or a quote, each beside its
// look-alike; the command line is that of Copy directory.
TEST_F(RealToolsTest, XcopyCopiesTheFolderNamedNeverItsLookAlike) {
  if (!Missing({"rsync"}).empty()) GTEST_SKIP() << "rsync is not installed";
  struct Folder {
    const char* name;
    const char* holds;
  };
  const Folder folders[] = {
      {"trail ", "TRAIL.TXT"}, {"trail", "PLAIN.TXT"},  {" lead", "LEAD.TXT"}, {"lead", "NOLEAD.TXT"},
      {"q\"uote", "QUOTE.TXT"}, {"quote", "NOQUOTE.TXT"}, {"st*r", "STAR.TXT"}, {"star", "NOSTAR.TXT"},
      {"a[1]", "BRACKET.TXT"}, {"a1", "ONE.TXT"},       {"wh?t", "QMARK.TXT"}, {"what", "NOQMARK.TXT"},
  };
  // The sources and targets of all the pairs exist before the first copy, so a pattern or a lost
  // blank would find the neighbour and leave its file in the wrong folder.
  for (const Folder& f : folders) {
    t.file(std::string("C:\\SRC\\") + f.name + "\\" + f.holds, f.holds);
    t.dir(std::string("D:\\SAVE\\") + f.name);
  }
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.name);
    // Two blanks stand before the target and one before the switches. For "trail " this gives two
    // blanks before /s/e, the first of them part of the folder's name.
    const std::string line =
        std::string("xcopy32 C:\\SRC\\") + f.name + "\\*.*  D:\\SAVE\\" + f.name + " /s/e  ";
    EXPECT_EQ(Run(line, kWindowHidden).exitCode, 0);
  }
  // Looked at only after the last copy, as a later copy could also have written into an earlier
  // folder.
  for (const Folder& f : folders) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(NamesIn(t.host("D:\\SAVE") + "/" + f.name), std::vector<std::string>{f.holds});
  }
}

// A link an archive makes to a place outside the target; a later archive's entry through it
// would write there.
TEST_F(RealToolsTest, UnzipMakesNoLinkLeadingOutsideTheTarget) {
  if (const std::string tool = Missing({"unzip"}); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  // Seen from D:\OUT\IN, slnk leads to D:\OUT\OUTSIDE, while s and lib/l stay inside the target.
  t.file("C:\\Z\\LINKS.ZIP", testing::BuildZip({testing::LinkEntry("slnk", "../OUTSIDE"), testing::LinkEntry("s", "."),
                                                  testing::LinkEntry("lib/l", "../lib64/l.so"), {"lib64/l.so", "so"}}));
  // The second archive builds on the first. slnk/r.txt would be written through slnk if that link
  // had been made, and x -> s/.. uses the link s already on the disk: s is D:\OUT\IN itself, so
  // s/.. is D:\OUT.
  t.file("C:\\Z\\LATER.ZIP", testing::BuildZip({{"slnk/r.txt", "through the link"}, testing::LinkEntry("x", "s/.."),
                                                  {"x/y.txt", "through the other"}}));
  t.dir("D:\\OUT\\OUTSIDE");
  t.dir("D:\\OUT\\IN");
  Run("PKUNZIP C:\\Z\\LINKS.ZIP D:\\OUT\\IN", kWindowHidden);
  Run("PKUNZIP C:\\Z\\LATER.ZIP D:\\OUT\\IN", kWindowHidden);
  EXPECT_EQ(NamesIn(t.host("D:\\OUT\\OUTSIDE")), std::vector<std::string>{}) << "written through a link";
  // Had the link x been made, y.txt would have appeared here beside IN and OUTSIDE.
  EXPECT_EQ(NamesIn(t.host("D:\\OUT")), (std::vector<std::string>{"IN", "OUTSIDE"}));
  EXPECT_FALSE(fs::is_symlink(t.host("D:\\OUT\\IN") + "/slnk"));
  // With the link left out, unzip makes an ordinary folder slnk, and the entry is kept inside the
  // target rather than lost.
  EXPECT_EQ(t.read("D:\\OUT\\IN\\slnk\\r.txt"), "through the link");
  EXPECT_FALSE(fs::is_symlink(t.host("D:\\OUT\\IN") + "/x"));
  EXPECT_TRUE(fs::is_symlink(t.host("D:\\OUT\\IN") + "/s")) << "a link that stays inside is made";
  // Read through the link lib/l, which leads to lib64/l.so, so the link was made and its target is
  // in place.
  EXPECT_EQ(t.read("D:\\OUT\\IN\\lib\\l"), "so");
}

TEST_F(RealToolsTest, UnzipOfNoArchiveNamesTheArchive) {
  if (const std::string tool = Missing({"unzip"}); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  // The name holds a blank and brackets, so the message has to give it back whole and not as a
  // pattern or a descriptor.
  t.file("C:\\Z\\NOTES [1].zip", "a letter, not an archive");
  t.dir("D:\\OUT");
  const ProgramExit exit = Run("PKUNZIP C:\\Z\\NOTES [1].zip D:\\OUT", kWindowHidden);
  EXPECT_NE(exit.exitCode, 0);
  // Checks the wording of the installed unzip against what PkunzipFailureReason expects; the table
  // test above works with fixed lines.
  EXPECT_EQ(PkunzipFailureReason(exit, "C:\\Z\\NOTES [1].zip"),
            "unzip:  cannot find zipfile directory in C:\\Z\\NOTES [1].zip.");
}

TEST_F(RealToolsTest, UnzipWritesNothingOutsideTheTargetAndAllElseInside) {
  if (const std::string tool = Missing({"unzip"}); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  t.file("C:\\Z\\CLIMB.ZIP", testing::BuildZip(ClimbingArchive()));
  t.dir("D:\\OUT\\IN");
  // The machine may have had a file of this name before. It is then no sign of a wrong write, and
  // the last check is left out.
  const bool etcHadX = fs::exists("/etc/x");
  Run("PKUNZIP C:\\Z\\CLIMB.ZIP D:\\OUT\\IN", kWindowHidden);
  std::vector<std::string> written;
  // Walks the whole of D: and not just the target, so an entry such as ../x, which would land in
  // D:\OUT, is found as well.
  for (const auto& e : fs::recursive_directory_iterator(t.host("D:\\"))) {
    written.push_back(fs::relative(e.path(), t.host("D:\\")).string());
  }
  std::sort(written.begin(), written.end());
  // The target holds the five good entries with their folders and nothing more. The "..." here is
  // a plain file with that name.
  EXPECT_EQ(written, (std::vector<std::string>{"OUT", "OUT/IN", "OUT/IN/...", "OUT/IN/.x", "OUT/IN/a..b",
                                               "OUT/IN/a..b/c", "OUT/IN/ok", "OUT/IN/ok/fine", "OUT/IN/st*r"}));
  if (!etcHadX) {
    EXPECT_FALSE(fs::exists("/etc/x"));
  }
}

TEST_F(RealToolsTest, XcopyCopiesTheTreeWithItsTimes) {
  if (!Missing({"rsync"}).empty()) GTEST_SKIP() << "rsync is not installed";
  t.file("C:\\DATA\\TOP.TXT", "top", 1000000000);
  t.file("C:\\DATA\\SUB DIR\\X.TXT", "x", 1100000000);
  // Differs from the source in size and time, so the copy has to replace it.
  t.file("D:\\SAVE\\DATA\\TOP.TXT", "older copy", 900000000);
  Run("xcopy32 C:\\DATA\\*.*  D:\\SAVE\\DATA /s/e  ", kWindowHidden);
  EXPECT_EQ(t.read("D:\\SAVE\\DATA\\TOP.TXT"), "top");
  EXPECT_EQ(t.read("D:\\SAVE\\DATA\\SUB DIR\\X.TXT"), "x");
  struct stat st {};
  ASSERT_EQ(stat(t.host("D:\\SAVE\\DATA\\SUB DIR\\X.TXT").c_str(), &st), 0);
  // The time is checked on the file in the subfolder, which shows that times are carried over for
  // the whole tree and not just at its top.
  EXPECT_EQ(st.st_mtime, 1100000000);
}

// rsync takes "name:path" for another machine's folder; a folder whose name holds a colon
// must still be copied here.
TEST_F(RealToolsTest, XcopyOfAFolderWithAColonInItsNameStaysLocal) {
  if (!Missing({"rsync"}).empty()) GTEST_SKIP() << "rsync is not installed";
  // The source goes to rsync as an absolute host path, so a slash comes before the colon; rsync
  // looks for a machine's name only in front of the first slash.
  t.file("C:\\AT 10:30\\NOTE.TXT", "note");
  t.dir("D:\\SAVE");
  Run("xcopy32 C:\\AT 10:30\\*.*  D:\\SAVE\\AT 10:30 /s/e  ", kWindowHidden);
  EXPECT_EQ(t.read("D:\\SAVE\\AT 10:30\\NOTE.TXT"), "note");
}

// A copy that wrote over the old file in place lost both when the disk filled part-way:
// the old one is cut, the new one never complete.
TEST_F(RealToolsTest, XcopyToADiskThatFillsUpCutsNoFileShort) {
  if (!Missing({"rsync"}).empty()) GTEST_SKIP() << "rsync is not installed";
  testing::ScratchMount disk;
  // The mount comes before the files, so D:\SAVE\DATA lies on the 2 MB disk and not in the folder
  // beneath it.
  if (!disk.MountTmpfs(t.host("D:\\SAVE"), "size=2m")) GTEST_SKIP() << disk.reason();
  const std::string oldBig(size_t{1} << 20, 'o');
  // The old file is 1,048,576 bytes and the new one 3,145,728, more than the 2,097,152 of the
  // disk. The new file would not fit even if the old one were deleted first, so the copy is sure
  // to fail.
  const std::string newBig(size_t{3} << 20, 'n');
  t.file("D:\\SAVE\\DATA\\BIG.BIN", oldBig, 900000000);
  t.file("C:\\DATA\\BIG.BIN", newBig, 1000000000);
  t.file("C:\\DATA\\SUB\\SMALL.TXT", "small");

  const ProgramExit exit = Run("xcopy32 C:\\DATA\\*.*  D:\\SAVE\\DATA /s/e  ", kWindowHidden);
  EXPECT_EQ(XcopyFailureReason(real, exit, "D:\\SAVE\\DATA"), "Disk full: D:\\SAVE\\DATA\r(No space left on device)");

  const std::string after = t.read("D:\\SAVE\\DATA\\BIG.BIN");
  // Either whole version would do. What may not happen is a file of some other length, left by a
  // copy that wrote into the old one and stopped.
  EXPECT_TRUE(after == oldBig || after == newBig) << "BIG.BIN was cut to " << after.size() << " bytes";
  // The unfinished copy must be gone too, or it would go on filling the disk.
  EXPECT_EQ(t.leftoverTemporaries("D:\\SAVE\\DATA"), std::vector<std::string>{});
}

}  // namespace
}  // namespace dovra
