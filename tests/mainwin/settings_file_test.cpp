/*
 * Tests the settings text from a single number up to the file on disk. FormatSettings turns a
 * DovraSettings into 13 lines, and ParseSettings applies them in order on top of fallback settings
 * until it meets a line it refuses. Such a read is marked incomplete, keeps the lines applied so
 * far and forces msgNoFiles to 1 and charsPerColumn to 15. The fixture tests send the same values
 * through SaveSettingsFile and LoadSettingsFile, and check that a failed save leaves the old file
 * as it was.
 */
#include "mainwin/settings_file.h"

#include <sys/mount.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/platform/file_ops.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

// Blanks are skipped inside a number too: "1 234 567" gives 1234567 and "- 4" gives -4. D marks an
// exponent as E does, an exponent without digits is dropped, and text that starts with no number
// gives 0 instead of an error.
TEST(ReadLeadingNumber, DecimalNumberAtTheStartBlanksSkipped) {
  struct Case {
    const char* line;
    double value;
  } cases[] = {
      {" 1896 ", 1896},  {"-1 ", -1},     {"12abc", 12},   {"  -3.5", -3.5}, {"abc", 0},     {"", 0},
      {"1 234 567", 1234567}, {"+7", 7}, {".5", 0.5},     {"1e3", 1000},    {"1.5D2", 150}, {"1e", 1},
      {"&H10", 0},       {"-", 0},      {"- 4", -4},     {"\t9", 9},       {"1e-999", 0}, {"2E+2", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.line), c.value);
  }
  // Too large a number becomes infinite, which RoundToInt16 answers with no value.
  EXPECT_TRUE(std::isinf(ReadLeadingNumber("1e999")));
}

// Rounding comes before the range check: 32767.5 goes to the even 32768 and is out of range, while
// -32768.5 goes to the even -32768 and still fits.
TEST(RoundToInt16, HalvesToEvenAndSixteenBitsOnly) {
  struct Case {
    const char* name;
    double v;
    std::optional<int16_t> result;
  } cases[] = {
      {"2.5", 2.5, 2},          {"3.5", 3.5, 4},          {"-2.5", -2.5, -2},     {"0.4", 0.4, 0},
      {"32767.4", 32767.4, 32767}, {"32767.5", 32767.5, std::nullopt}, {"-32768.5", -32768.5, -32768},
      {"70000", 70000, std::nullopt}, {"infinite", INFINITY, std::nullopt}, {"NaN", NAN, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoundToInt16(c.v), c.result);
  }
  EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(RoundToInt32(2147483648.0), std::nullopt);
}

TEST(FormatSettings, BlankBeforeNonNegativeNumbersAndAfterEveryNumber) {
  EXPECT_EQ(FormatSettingsNumber(1896), " 1896 ");
  EXPECT_EQ(FormatSettingsNumber(-1), "-1 ");
  EXPECT_EQ(FormatSettingsNumber(0), " 0 ");
  const std::vector<std::string> expected = {" 1896 ", " 1560 ", " 6096 ", " 9504 ", " 15 ", " 0 ", " 1 ",
                                             " 0 ",    " 0 ",    "MS Sans Serif", " 9 ", "-1 ",  " 0 "};
  EXPECT_EQ(FormatSettings(DovraSettings{}), expected);
}

// Each field differs from its default, so a line that is not applied shows up when the defaults
// are the fallback. 70000 for left needs more than 16 bits.
DovraSettings Unusual() {
  DovraSettings s;
  s.top = -120;
  s.left = 70000;
  s.height = 4000;
  s.width = 12000;
  s.charsPerColumn = 0;
  s.sortMode = 2;
  s.msgNoFiles = -1;
  s.noFileList = -1;
  s.noSmallerMsg = -1;
  s.listFont = {"DejaVu Sans Mono", 12.75, false, true};
  return s;
}

TEST(ParseSettings, WrittenLinesReadBackExceptTheFontSizesFraction) {
  for (const DovraSettings& s : {DovraSettings{}, Unusual()}) {
    const SettingsRead read = ParseSettings(FormatSettings(s), DovraSettings{});
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.linesApplied, 13);
    DovraSettings expected = s;
    // The fraction is lost in writing, not in reading: 12.75 is written as 12, while a line "10.5"
    // reads as 10.5.
    expected.listFont.size = std::trunc(s.listFont.size);
    EXPECT_EQ(read.settings, expected);
  }
}

TEST(ParseSettings, DamagedFiles) {
  const std::vector<std::string> good = FormatSettings(Unusual());
  struct Case {
    const char* name;
    int line;             // 1-based line to replace, 0 for none
    const char* text;     // its new text
    size_t keepLines;     // lines kept of the file
    bool complete;
    int linesApplied;
  } cases[] = {
      {"12 lines", 0, "", 12, false, 12},
      {"empty file", 0, "", 0, false, 0},
      {"letters read as 0", 6, "Name", 13, true, 13},
      {"70000 in line 5 does not fit", 5, " 70000 ", 13, false, 4},
      {"0 in line 5 is accepted", 5, " 0 ", 13, true, 13},
      {"negative window height refused", 3, "-10 ", 13, false, 2},
      {"font size 0 refused", 11, " 0 ", 13, false, 10},
      {"bold beyond 16 bits", 12, "70000", 13, false, 11},
      {"half rounds to even", 6, " 2.5 ", 13, true, 13},
      {"window place beyond 32 bits", 1, " 3000000000 ", 13, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines(good.begin(), good.begin() + c.keepLines);
    // A case that replaces a line must also keep it, because the lines are already cut to
    // keepLines here and the index is not checked.
    if (c.line > 0) lines[c.line - 1] = c.text;
    const SettingsRead read = ParseSettings(lines, DovraSettings{});
    EXPECT_EQ(read.complete, c.complete);
    EXPECT_EQ(read.linesApplied, c.linesApplied);
    // The undamaged lines hold -1 and 0 for these two fields, so in the 12-line case 1 and 15 show
    // that the failure overrides values already applied.
    if (!c.complete) {
      EXPECT_EQ(read.settings.msgNoFiles, 1);
      EXPECT_EQ(read.settings.charsPerColumn, 15);
    }
  }
}

TEST(ParseSettings, TwelveLinesKeepWhatWasReadExceptTheTwoFailureValues) {
  std::vector<std::string> lines = FormatSettings(Unusual());
  lines.pop_back();
  const SettingsRead read = ParseSettings(lines, DovraSettings{});
  ASSERT_FALSE(read.complete);
  DovraSettings expected = Unusual();
  expected.listFont.size = 12;
  expected.listFont.italic = false;  // line 13 was never read: the design value stays
  expected.msgNoFiles = 1;           // although lines 5 and 7 were read
  expected.charsPerColumn = 15;
  EXPECT_EQ(read.settings, expected);
}

TEST(ParseSettings, SingleValues) {
  std::vector<std::string> lines = FormatSettings(DovraSettings{});
  lines[5] = "Name";  // sort mode
  // A font name keeps its blanks, unlike a number.
  lines[9] = "  Courier New  ";
  lines[10] = "10.5";
  // FormatSettings writes true as -1, but 1 and -7 read as true as well.
  lines[11] = " 1 ";
  lines[12] = "-7";
  const SettingsRead read = ParseSettings(lines, DovraSettings{});
  ASSERT_TRUE(read.complete);
  EXPECT_EQ(read.settings.sortMode, 0);
  EXPECT_EQ(read.settings.listFont, (FontSpec{"  Courier New  ", 10.5, true, true}));
}

// Each test gets a fresh fixture object and so its own drives_. hostFile is the host path of the
// settings file, through which tests compare or plant raw bytes without the functions under test.
class SettingsFileTest : public ::testing::Test {
 protected:
  std::string hostFile() const { return drives_.settingsHost() + "/" + kSettingsFileName; }
  testing::TestDrives drives_;
};

TEST_F(SettingsFileTest, FirstRunReadsNothingAndSetsTheFailureValues) {
  DovraSettings current = Unusual();
  const SettingsRead read = LoadSettingsFile(current);
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(read.linesApplied, 0);
  // The other fields stay as passed in, because the argument of LoadSettingsFile is the fallback
  // for lines that were not read.
  current.msgNoFiles = 1;
  current.charsPerColumn = 15;
  EXPECT_EQ(read.settings, current);
}

TEST_F(SettingsFileTest, WritesThirteenLinesWithCrLfByteExact) {
  ASSERT_TRUE(SaveSettingsFile(DovraSettings{}));
  EXPECT_EQ(testing::ReadHostFile(hostFile()),
            " 1896 \r\n 1560 \r\n 6096 \r\n 9504 \r\n 15 \r\n 0 \r\n 1 \r\n 0 \r\n 0 \r\n"
            "MS Sans Serif\r\n 9 \r\n-1 \r\n 0 \r\n");
  EXPECT_TRUE(drives_.leftoverTemporaries(ProgramFolder()).empty());
}

TEST_F(SettingsFileTest, FileWrittenByOneRunIsReadByTheNext) {
  ASSERT_TRUE(SaveSettingsFile(Unusual()));
  const SettingsRead read = LoadSettingsFile(DovraSettings{});
  ASSERT_TRUE(read.complete);
  DovraSettings expected = Unusual();
  expected.listFont.size = 12;
  EXPECT_EQ(read.settings, expected);
}

TEST_F(SettingsFileTest, TwelveLineFileOnDiskIsAFailedRead) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += FormatSettings(Unusual())[i] + "\r\n";
  testing::WriteHostFile(hostFile(), text);
  const SettingsRead read = LoadSettingsFile(DovraSettings{});
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(read.linesApplied, 12);
  EXPECT_EQ(read.settings.msgNoFiles, 1);
  EXPECT_EQ(read.settings.charsPerColumn, 15);
  EXPECT_EQ(read.settings.sortMode, 2);
}

// The settings folder on a small tmpfs of its own, so that the tests can fill it or make it
// read-only.
class SettingsOnSmallDiskTest : public SettingsFileTest {
 protected:
  // The mount has to come before the first save, since it covers whatever the folder held.
  // oldText_ then records the bytes that must survive a failed save. A skip here also keeps the
  // test body from running.
  void SetUp() override {
    if (!disk_.MountTmpfs(drives_.settingsHost(), "size=64k")) GTEST_SKIP() << disk_.reason();
    ASSERT_TRUE(SaveSettingsFile(DovraSettings{}));
    oldText_ = testing::ReadHostFile(hostFile());
  }
  testing::ScratchMount disk_;
  std::string oldText_;
};

TEST_F(SettingsOnSmallDiskTest, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  if (!disk_.RemountReadOnly()) GTEST_SKIP() << disk_.reason();
  EXPECT_FALSE(SaveSettingsFile(Unusual()));
  EXPECT_EQ(testing::ReadHostFile(hostFile()), oldText_);
}

TEST_F(SettingsOnSmallDiskTest, FullDiskFailsAndKeepsTheOldFileWithoutTemporaries) {
  {
    // Flushing after each 1 KiB block makes a full disk show at once: the stream fails and the
    // next write ends the loop. The inner scope closes the filler before the save is tried.
    std::ofstream filler(drives_.settingsHost() + "/filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  DovraSettings big = Unusual();
  big.listFont.name = std::string(8192, 'F');  // more than a block, so it cannot fit
  EXPECT_FALSE(SaveSettingsFile(big));
  EXPECT_EQ(testing::ReadHostFile(hostFile()), oldText_);
  EXPECT_TRUE(drives_.leftoverTemporaries(ProgramFolder()).empty());
}

}  // namespace
}  // namespace dovra
