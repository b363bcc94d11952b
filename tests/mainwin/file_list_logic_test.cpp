/*
 * Checks the text and arithmetic behind the file list without opening a window: padding to a
 * measured width, the details line, the column count, the sort modes and orders, and path joining.
 * Widths come from small made-up measuring functions passed in as arguments, so the expected
 * blanks can be worked out by hand and no installed font matters. One test needs files on disk: it
 * takes directory entries from a temporary drive and compares their details lines with those built
 * from the files' own information.
 */
#include "mainwin/file_list_logic.h"

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

// A font where a blank is 50 twips, "i" 25 and every other character 100.
double FakeWidth(std::string_view text) {
  double w = 0;
  // The narrow "i" is half a blank wide, which lets the padding cases land exactly on .5 and show
  // how ties are rounded.
  for (char c : text) w += c == ' ' ? 50 : c == 'i' ? 25 : 100;
  return w;
}

struct PadCase {
  const char* name;
  const char* text;
  // The width to reach, counted in letters "A": 5 stands for 500 twips here.
  int n;
  // Blanks that must be added, behind the text when padding and in front of it when aligning
  // right.
  size_t blanks;
};

TEST(PadToWidth, BlanksBringTheTextToNLettersA) {
  // The blanks are the missing width divided by 50, with ties going to the even number: "i" to one
  // letter lacks 75, which is 1.5 and gives 2, while "iii" to two letters lacks 125, which is 2.5
  // and also gives 2.
  const PadCase cases[] = {
      {"whole blanks", "ABC", 5, 4},
      {"exact width", "ABCDE", 5, 0},
      {"1.5 rounds to 2", "i", 1, 2},
      {"2.5 rounds to 2", "iii", 2, 2},
      {"3.5 rounds to 4", "i", 2, 4},
      {"0.5 rounds to 0", "iii", 1, 0},
      {"wider text is never cut", "ABCDEFGHIJ", 5, 0},
      {"empty text", "", 3, 6},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PadToWidth(c.text, c.n, FakeWidth), std::string(c.text) + std::string(c.blanks, ' '));
    EXPECT_EQ(AlignRightToWidth(c.text, c.n, FakeWidth), std::string(c.blanks, ' ') + c.text);
  }
}

TEST(PadToWidth, BlankWithoutWidthLeavesTheText) {
  // When a blank measures 0, no number of blanks can fill the gap, so both functions must hand the
  // text back as it is.
  const TextWidth noBlank = [](std::string_view t) { return t == " " ? 0.0 : 100.0 * t.size(); };
  EXPECT_EQ(PadToWidth("AB", 20, noBlank), "AB");
  EXPECT_EQ(AlignRightToWidth("AB", 20, noBlank), "AB");
}

TEST(DetailsLineFromInfo, ColumnsStartAt20_30_40_48LettersA) {
  const FileInfo info{"0", "19.12.96", "10:30:00", "A   "};
  const std::string line = DetailsLineFromInfo("README.TXT", info, FakeWidth);
  // 10 letters + 20 blanks = 20 A; size 0 right-aligned to 8 A: 14 blanks; 4 blanks to 30 A;
  // the date (8 A) and 4 blanks to 40 A; the time (8 A) reaches 48 A exactly, so two blanks
  // keep it from the attributes.
  EXPECT_EQ(line, "README.TXT" + std::string(20, ' ') + std::string(14, ' ') + "0" + std::string(4, ' ') +
                      "19.12.96" + std::string(4, ' ') + "10:30:00" + "  A");
}

TEST(DetailsLineFromInfo, OuterBlanksOfDateTimeAndAttributesAreRemoved) {
  struct Case {
    const char* name;
    const char* attributes;
    // What the line must end with: the blanks around the attributes are gone, those between the
    // letters A and R stay.
    const char* tail;
  } cases[] = {{"archive", "A   ", "  A"}, {"archive read-only", "A  R", "  A  R"}, {"none", "    ", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileInfo info{"1 234", " 01.02.03 ", " 04:05:06 ", c.attributes};
    const std::string line = DetailsLineFromInfo("X", info, FakeWidth);
    EXPECT_EQ(line.substr(line.size() - std::string(c.tail).size()), c.tail);
    // Date and time come in with a blank on either side. Four blanks between them show they were
    // trimmed first: the date takes 30 A to 38 A, and the 2 A left before the time are four
    // blanks.
    EXPECT_NE(line.find(std::string("01.02.03") + std::string(4, ' ') + "04:05:06" + c.tail), std::string::npos);
  }
}

// A fixed-width font: every character, the blank too, is as wide as "A".
double FixedWidth(std::string_view text) { return 100.0 * static_cast<double>(text.size()); }

TEST(DetailsLineFromInfo, AFieldPastOrFillingItsPlaceIsFollowedByTwoBlanks) {
  struct Case {
    const char* name;
    TextWidth width;
    std::string file;
    FileInfo info;
    std::string line;
  };
  // The fewest blanks that may stand between two fields, however little room is left.
  const std::string two(2, ' ');
  // In the first case 25 letters end past the size's place at 20 A, so two blanks go in before the
  // 14 that align the size. A name ending exactly on 20 differs: there the blanks in front of "83
  // 293" already separate the fields and no more are added.
  const Case cases[] = {
      // Each field the name pushed past its place gets two blanks in front.
      {"long name", FakeWidth, std::string(25, 'N'), {"5", "01.01.99", "00:00:00", "A   "},
       std::string(25, 'N') + two + std::string(14, ' ') + "5" + two + "01.01.99" + two + "00:00:00" + two + "A"},
      // Size 0, date and time used to read "...N003/14/2309:26:53".
      {"name over the size", FakeWidth, std::string(29, 'N'), {"0", "03/14/23", "09:26:53", "A"},
       std::string(29, 'N') + two + std::string(14, ' ') + "0" + two + "03/14/23" + two + "09:26:53" + two + "A"},
      {"size wider than its field", FakeWidth, "A.TXT", {"123 456 789 012", "01.01.99", "00:00:00", "A   "},
       "A.TXT" + std::string(30, ' ') + "123 456 789 012" + two + "01.01.99" + two + "00:00:00" + two + "A"},
      // In a fixed-width font fields that fill their place to the last letter used to run
      // together ("12:35:58A", "12 345 67812/21/26").
      {"fixed width: time fills its place", FixedWidth, "README.TXT", {"143 024", "12/21/26", "12:35:58", "A"},
       "README.TXT" + std::string(10, ' ') + " 143 024" + two + "12/21/26" + two + "12:35:58" + two + "A"},
      {"fixed width: size fills its place", FixedWidth, "big.dat", {"12 345 678", "12/21/26", "12:35:58", "A"},
       "big.dat" + std::string(13, ' ') + "12 345 678" + two + "12/21/26" + two + "12:35:58" + two + "A"},
      {"fixed width: name fills its place, size with blanks of its own", FixedWidth, "exactly_twenty_chars",
       {"83 293", "12/21/26", "12:35:58", "A  R"},
       "exactly_twenty_chars" + two + "83 293" + two + "12/21/26" + two + "12:35:58" + two + "A  R"},
      {"fixed width: name fills its place, size fills its field", FixedWidth, "exactly_twenty_chars",
       {"1 234 567", "01/02/03", "04:05:06", ""},
       "exactly_twenty_chars" + two + "1 234 567" + two + "01/02/03" + two + "04:05:06" + two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetailsLineFromInfo(c.file, c.info, c.width), c.line);
  }
}

// The entry a listing gave makes the line that the file's own information makes.
TEST(DetailsLine, OfAListedEntryIsThatOfTheFileOnDisk) {
  testing::TestDrives drives;
  drives.file("C:\\WORK\\EMPTY.TXT", "");
  drives.file("C:\\WORK\\BIG.DAT", std::string(1234567, 'x'));
  drives.file("C:\\WORK\\.hidden", "h");
  for (const char* name : {"EMPTY.TXT", "BIG.DAT", ".hidden"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("C:\\WORK\\") + name;
    // kAttrHidden is passed for the sake of ".hidden", the dot name among the three.
    const std::optional<DirEntry> entry = FindFile(path, NameFrom::kListing, kAttrHidden);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(DetailsLine(*entry, FakeWidth), DetailsLineFromInfo(name, GetFileInfo(path), FakeWidth));
  }
  const std::string empty = DetailsLine(*FindFile("C:\\WORK\\EMPTY.TXT", NameFrom::kListing), FakeWidth);
  // The name is 9 A wide, 22 blanks bring it to 20 A, and 14 more push the single 0 to the right
  // end of its 8 A field.
  EXPECT_EQ(empty.substr(0, 9 + 22 + 14 + 1), "EMPTY.TXT" + std::string(22 + 14, ' ') + "0");
  EXPECT_NE(DetailsLine(*FindFile("C:\\WORK\\BIG.DAT", NameFrom::kListing), FakeWidth).find("1 234 567"),
            std::string::npos);
}

// Each "O" measures 2000 / 15 twips, so 15 of them are 2000.
double OWidth(std::string_view text) { return text.size() * 2000.0 / 15.0; }

TEST(ListColumnCount, WholeColumnWidthsPlusOne) {
  // The column width is that of `chars` letters "O", rounded, and the count is the whole columns
  // that fit plus one: 8412 over 2000 gives 4 and so 5 columns, 8412 over 2667 gives 3 and so 4.
  struct Case {
    const char* name;
    double listWidth;
    int16_t chars;
    bool details;
    int columns;
    int16_t charsAfter;
  } cases[] = {
      {"8412 twips, W 2000", 8412, 15, false, 5, 15},
      {"0 becomes 20: W 2667", 8412, 0, false, 4, 20},
      {"details: one column", 8412, 15, true, 1, 15},
      {"details still turns 0 into 20", 8412, 0, true, 1, 20},
      {"narrower than one column", 1999, 15, false, 1, 15},
      {"width rounded half to even: 3999.5 -> 4000", 3999.5, 15, false, 3, 15},
      {"width rounded half to even: 4000.5 -> 4000", 4000.5, 15, false, 3, 15},
      {"width rounded half to even: 3998.5 -> 3998", 3998.5, 15, false, 2, 15},
      {"no list width", 0, 15, false, 1, 15},
      {"negative count from a damaged file", 8412, -5, false, 1, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the function takes the number by reference and replaces 0 with 20 in it.
    int16_t chars = c.chars;
    EXPECT_EQ(ListColumnCount(c.listWidth, chars, OWidth, c.details), c.columns);
    EXPECT_EQ(chars, c.charsAfter);
  }
}

TEST(ListColumnCount, FontWithoutWidthGivesOneColumn) {
  int16_t chars = 15;
  // A column width of 0 cannot be divided by, so the answer falls back to one column.
  EXPECT_EQ(ListColumnCount(8412, chars, [](std::string_view) { return 0.0; }, false), 1);
}

TEST(SortMode, CaptionsAndCycle) {
  EXPECT_EQ(SortModeCaption(0), "");
  EXPECT_EQ(SortModeCaption(1), "(Name)");
  EXPECT_EQ(SortModeCaption(2), "(Extension)");
  EXPECT_EQ(SortModeCaption(5), "");
  EXPECT_EQ(SortModeCaption(-1), "");

  // The three modes form a ring: three steps from any of them lead back to it.
  for (int16_t start : {0, 1, 2}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(NextSortMode(NextSortMode(NextSortMode(start))), start);
  }
  EXPECT_EQ(NextSortMode(0), 1);
  EXPECT_EQ(NextSortMode(2), 0);
  // The next mode is the remainder of mode + 1 by 3, so a damaged 5 becomes 6 % 3 = 0.
  EXPECT_EQ(NextSortMode(5), 0);
  // The remainder keeps the dividend's sign.
  EXPECT_EQ(NextSortMode(-1), 0);
  EXPECT_EQ(NextSortMode(-2), -1);
  EXPECT_EQ(NextSortMode(-3), -2);
  // 32767 + 1 no longer fits 16 bits; worked out in a wider type it is 32768 % 3 = 2.
  EXPECT_EQ(NextSortMode(32767), 2);
}

TEST(SortedListNames, ModesKeepNamesAndOrderByCharacterCode) {
  const std::vector<std::string> names = {"b.TXT", "A.doc", "a.BAT"};
  EXPECT_EQ(SortedListNames(names, 0), names);
  // Character codes put "A" (65) before "a" (97), so upper case goes first instead of the cases
  // being mixed.
  EXPECT_EQ(SortedListNames(names, 1), (std::vector<std::string>{"A.doc", "a.BAT", "b.TXT"}));
  EXPECT_EQ(SortedListNames(names, 2), (std::vector<std::string>{"a.BAT", "b.TXT", "A.doc"}));
  // A mode outside 0 to 2 sorts by name, the same as mode 1.
  EXPECT_EQ(SortedListNames(names, 5), SortedListNames(names, 1));
  // The name without a dot goes first, and my.file.txt stays ahead of a.txt, so this order does
  // not fall back on the names.
  EXPECT_EQ(SortedListNames({"my.file.txt", "a.txt", "README"}, 2),
            (std::vector<std::string>{"README", "my.file.txt", "a.txt"}));
  EXPECT_TRUE(SortedListNames({}, 2).empty());
}

TEST(FullPath, RootAndDirectoryGiveOneBackslash) {
  // The root already ends in a backslash and must not get a second one.
  EXPECT_EQ(FullPath("C:\\", "A.TXT"), "C:\\A.TXT");
  EXPECT_EQ(FullPath("C:\\WORK", "A.TXT"), "C:\\WORK\\A.TXT");
}

TEST(TrimBlanks, OuterBlanksOnly) {
  EXPECT_EQ(TrimBlanks("  *.txt  "), "*.txt");
  EXPECT_EQ(TrimBlanks("A B.TXT "), "A B.TXT");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
}  // namespace dovra
