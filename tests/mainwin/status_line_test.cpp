/*
 * Tests the texts the main window shows about files, and how a program is recognised by name and
 * turned into a command line. The functions are called with plain values, so the expected strings
 * fix each blank, separator and digit group exactly.
 */
#include "mainwin/status_line.h"

#include <gtest/gtest.h>

namespace dovra {
namespace {

TEST(StatusLineText, EmptyDirectoryShowsZerosAndTheDrive) {
  EXPECT_EQ(StatusLineText(0, 0, 0, 0, 1234567, 9876543210),
            " 0 file(s):  0 bytes           0 Selected: 0              Free: 1 234 567 / 9 876 543 210");
}

TEST(StatusLineText, TwoSelectedFilesShowTheirCountAndGroupedBytes) {
  // The arguments are count and bytes of the files, then of the selection, then free and total
  // space; 1000 + 2345 appears as "3 345".
  const std::string text = StatusLineText(5, 10000, 2, 1000 + 2345, 0, 0);
  EXPECT_EQ(text, " 5 file(s):  10 000 bytes           2 Selected: 3 345              Free: 0 / 0");
  EXPECT_NE(text.find(" 2 Selected: 3 345"), std::string::npos);
}

TEST(FileInformationText, SixLabelledLinesJoinedByCarriageReturns) {
  const FileInfo info{"1 234", "19.12.96", "10:30:00", "A  R"};
  EXPECT_EQ(FileInformationText("C:\\WORK", "LETTER.TXT", info),
            "PATH:      C:\\WORK\r"
            "NAME:     LETTER.TXT\r"
            "LEN :       1 234 bytes\r"
            "DATE:     19.12.96\r"
            "TIME:      10:30:00\r"
            "ATTR.:    A  R");
}

// No dot is needed, so "EXE" and "NOTEXE" count as programs. A trailing blank shifts the last
// three characters, and "A.EXE " does not.
TEST(IsProgramName, LastThreeCharactersInUpperCase) {
  struct Case {
    const char* name;
    bool program;
  } cases[] = {
      {"SETUP.EXE", true}, {"command.com", true}, {"Run.Bat", true},  {"README.TXT", false},
      {"EXE", true},       {"XE", false},         {"", false},         {"A.EXE.TXT", false},
      {"A.EXE ", false},   {"NOTEXE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsProgramName(c.name), c.program);
  }
}

// A root path already ends in a backslash, so joining it unchanged would double it.
TEST(ProgramCommandLine, RootLosesItsBackslash) {
  EXPECT_EQ(ProgramCommandLine("C:\\", "SETUP.EXE"), "C:\\SETUP.EXE");
  EXPECT_EQ(ProgramCommandLine("C:\\WORK", "RUN.BAT"), "C:\\WORK\\RUN.BAT");
}

}  // namespace
}  // namespace dovra
