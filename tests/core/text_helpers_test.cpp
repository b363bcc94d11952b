/*
 * Checks the text, path, sorting and copy-decision helpers. The pure ones run through tables of
 * inputs and results, with weight on empty text, ranges out of bounds and the limits of the
 * integer types. The sorts are also held against std::sort, on random input and on one built to
 * drive a recursive quicksort deep. File information and NeedsCopy run on the folders of
 * TestDrives, and FatDiskTest mounts a real FAT image as A: because the rule for newer files is
 * looser on such a medium.
 */
#include "core/text_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/dos_time.h"
#include "core/platform/file_ops.h"
#include "core/platform/medium_time.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

// ---- searches ----

TEST(CountOf, CountsOverlappingOccurrences) {
  // The search goes on one character after each hit, not behind it: "aa" is found in "aaaa" at 0,
  // 1 and 2. An empty find would match everywhere and is defined to count 0.
  struct Case {
    const char* name;
    std::string text, find;
    int16_t count;
  } cases[] = {
      {"aaa holds aa twice", "aaa", "aa", 2},
      {"aaaa holds aa three times", "aaaa", "aa", 3},
      {"apart", "abcabc", "abc", 2},
      {"none", "abc", "x", 0},
      {"empty text", "", "a", 0},
      {"empty find finds nothing", "abc", "", 0},
      {"backslashes", "C:\\DIR\\SUB\\", "\\", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountOf(c.text, c.find), c.count);
  }
}

TEST(CountOf, StopsAtTheLargest16BitCountInsteadOfWrapping) {
  // 40,000 does not fit in 16 signed bits and would wrap to -25,536; the count has to stay at
  // 32,767.
  EXPECT_EQ(CountOf(std::string(40000, 'a'), "a"), INT16_MAX);
}

// ---- fields ----

struct FieldsCase {
  const char* name;
  std::string text;
  std::vector<std::string> fields;
};

// One delimiter at either end is dropped, then the rest is split at each one left. "A\\" written
// with two backslashes loses the last and leaves A and an empty field. Three backslashes lose two,
// and the one between parts two empty fields. A single backslash leaves nothing, so it has no
// fields, just like the empty text.
const FieldsCase kFieldTexts[] = {
    {"empty text", "", {}},
    {"single name", "A", {"A"}},
    {"single backslash", "\\", {}},
    {"two backslashes", "\\\\", {""}},
    {"three backslashes", "\\\\\\", {"", ""}},
    {"path", "C:\\DIR\\SUB", {"C:", "DIR", "SUB"}},
    {"leading backslash", "\\C:\\DIR\\SUB", {"C:", "DIR", "SUB"}},
    {"trailing backslash", "C:\\DIR\\SUB\\", {"C:", "DIR", "SUB"}},
    {"both ends", "\\C:\\DIR\\SUB\\", {"C:", "DIR", "SUB"}},
    {"doubled delimiter", "A\\\\B", {"A", "", "B"}},
    {"root", "C:\\", {"C:"}},
    {"empty last field", "A\\\\", {"A", ""}},
};

TEST(Fields, FieldCountAndGetFieldAgree) {
  for (const FieldsCase& c : kFieldTexts) {
    SCOPED_TRACE(c.name);
    const int count = FieldCount(c.text, "\\");
    ASSERT_EQ(count, static_cast<int>(c.fields.size()));
    // Fields are numbered from 1, the vector from 0. One past the last gives an empty text, which
    // by itself looks the same as an empty field; only FieldCount tells them apart.
    for (int p = 1; p <= count; ++p) EXPECT_EQ(GetField(c.text, p, 1, "\\"), c.fields[p - 1]) << "field " << p;
    EXPECT_EQ(GetField(c.text, count + 1, 1, "\\"), "");
  }
}

TEST(Fields, GetFieldJoinsFieldsAsTheyStand) {
  const std::string path = "C:\\DIR\\SUB";
  struct Case {
    const char* name;
    std::string text;
    // p is the first field wanted and q is how many, not the number of the last one: 2 and 5 on
    // C:\DIR\SUB ask for five fields from DIR on and get the two there are.
    int p, q;
    std::string result;
  } cases[] = {
      {"two from the first", path, 1, 2, "C:\\DIR"},
      {"five from the second", path, 2, 5, "DIR\\SUB"},
      {"all, outer delimiters left out", "\\C:\\DIR\\SUB\\", 1, 3, "C:\\DIR\\SUB"},
      {"empty field kept", "A\\\\B", 1, 2, "A\\"},
      {"from the empty field", "A\\\\B", 2, 2, "\\B"},
      {"q at its largest", path, 1, INT_MAX, path},
      {"p beyond the last", path, 4, 1, ""},
      {"p of 0", path, 0, 2, ""},
      {"negative p", path, -1, 5, ""},
      {"q of 0", path, 1, 0, ""},
      {"negative q", path, 2, -3, ""},
      {"p at its largest", path, INT_MAX, 1, ""},
  };
  // Fields are joined with the delimiters between them, so A, an empty field and B give "A\" for
  // the first two and "\B" for the last two. The cases with INT_MAX are there because p + q
  // overflows an int as soon as one of them is that large.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetField(c.text, c.p, c.q, "\\"), c.result);
  }
}

TEST(Fields, LastField) {
  // Follows the same splitting as GetField: only one trailing delimiter is dropped, so "C:\DIR\"
  // ends in DIR, but A with two backslashes ends in an empty field.
  struct Case {
    const char* name;
    std::string text, last;
  } cases[] = {
      {"path", "C:\\DIR\\SUB", "SUB"},
      {"trailing backslash", "C:\\DIR\\", "DIR"},
      {"root", "C:\\", "C:"},
      {"empty text", "", ""},
      {"single backslash", "\\", ""},
      {"bare name", "A", "A"},
      {"empty last field", "A\\\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LastField(c.text, "\\"), c.last);
  }
}

TEST(CollapseDouble, MakesEveryRunOneDelimiter) {
  // A run shrinks to one delimiter whatever its length, at the ends of the text too. With "--" as
  // the delimiter, the six dashes in the last case are three delimiters and leave two dashes.
  struct Case {
    const char* name;
    std::string text, d, result;
  } cases[] = {
      {"run of four", "C:\\\\\\\\X", "\\", "C:\\X"},
      {"several runs", "A\\\\B\\\\\\C\\", "\\", "A\\B\\C\\"},
      {"only delimiters", "\\\\\\\\", "\\", "\\"},
      {"nothing doubled", "C:\\DIR\\X", "\\", "C:\\DIR\\X"},
      {"empty text", "", "\\", ""},
      {"other delimiter", "a//b///c", "/", "a/b/c"},
      {"long run", "C:" + std::string(100000, '\\') + "X", "\\", "C:\\X"},
      {"two-character delimiter", "a--b------c", "--", "a--b--c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // CollapseDouble changes its argument in place, so it works on a copy of the constant case.
    std::string text = c.text;
    CollapseDouble(text, c.d);
    EXPECT_EQ(text, c.result);
  }
}

// ---- editing ----

TEST(CutRight, DropsTheLastCharacters) {
  // n is held to what the text has: 5 of three characters leaves nothing, and a negative n cuts
  // nothing.
  struct Case {
    const char* name;
    int n;
    std::string result;
  } cases[] = {
      {"none", 0, "ABC"}, {"one", 1, "AB"},       {"all", 3, ""},
      {"more than there are", 5, ""}, {"negative", -1, "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutRight("ABC", c.n), c.result);
  }
}

// ---- names and paths ----

TEST(DirectoryForm, AddsOneBackslashWhereNoneEnds) {
  struct Case {
    const char* dir;
    const char* form;
  };
  // The empty directory stays empty, since a backslash alone would name the root of a drive.
  for (const Case& c : {Case{"C:\\", "C:\\"}, Case{"C:\\WORK", "C:\\WORK\\"}, Case{"C:\\WORK\\", "C:\\WORK\\"},
                        Case{"A:\\", "A:\\"}, Case{"", ""}}) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(DirectoryForm(c.dir), c.form);
  }
}

TEST(SplitExt, SplitsAtTheFirstDot) {
  // Only dots after the last backslash count, and the first of them splits, so my.file.txt has the
  // extension file.txt. The dot itself is in neither part; README and "README." thus split alike,
  // and the two parts cannot tell which it was.
  struct Case {
    const char* name;
    std::string text, base, ext;
  } cases[] = {
      {"plain", "LETTER.TXT", "LETTER", "TXT"},
      {"several dots", "my.file.txt", "my", "file.txt"},
      {"leading dot", ".profile", "", "profile"},
      {"no dot", "README", "README", ""},
      {"trailing dot", "NAME.", "NAME", ""},
      {"dot in a folder name", "C:\\DIR.X\\FILE", "C:\\DIR.X\\FILE", ""},
      {"path with extension", "C:\\DIR\\FILE.TXT", "C:\\DIR\\FILE", "TXT"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseAndExt r = SplitExt(c.text);
    EXPECT_EQ(r.base, c.base);
    EXPECT_EQ(r.ext, c.ext);
  }
}

TEST(SplitPath, SplitsAtTheLastColonOrBackslash) {
  // The separator at the split is in neither part. Hence C:\X.TXT gives "C:" while C:X.TXT gives
  // "C", and a bare name and a root-relative one both give an empty dir. Code that joins the parts
  // again must know which separator was there.
  struct Case {
    const char* name;
    std::string path, dir, file;
  } cases[] = {
      {"full path", "C:\\DIR\\X.TXT", "C:\\DIR", "X.TXT"},
      {"in a root", "C:\\X.TXT", "C:", "X.TXT"},
      {"drive-relative", "C:X.TXT", "C", "X.TXT"},
      {"bare name", "X.TXT", "", "X.TXT"},
      {"root-relative", "\\X.TXT", "", "X.TXT"},
      {"trailing backslash", "C:\\DIR\\", "C:\\DIR", ""},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirAndName r = SplitPath(c.path);
    EXPECT_EQ(r.dir, c.dir);
    EXPECT_EQ(r.name, c.file);
  }
}

// ---- numbers and attributes ----

TEST(GroupDigits, GroupsByThreesWithoutSign) {
  // Groups are counted from the right, and the sign is dropped. The smallest value is the hard
  // one: its magnitude is one more than INT64_MAX, so negating it as an int64_t would overflow.
  struct Case {
    const char* name;
    int64_t number;
    std::string text;
  } cases[] = {
      {"zero", 0, "0"},
      {"two digits", 12, "12"},
      {"one hundred", 100, "100"},
      {"three nines", 999, "999"},
      {"one thousand", 1000, "1 000"},
      {"six digits", 123456, "123 456"},
      {"seven digits", 1234567, "1 234 567"},
      {"one million", 1000000, "1 000 000"},
      {"5 GiB", int64_t{5} << 30, "5 368 709 120"},
      {"negative", -1234567, "1 234 567"},
      {"negative small", -5, "5"},
      {"largest", INT64_MAX, "9 223 372 036 854 775 807"},
      {"smallest", INT64_MIN, "9 223 372 036 854 775 808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GroupDigits(c.number), c.text);
  }
}

TEST(AttrLetters, ArchiveSystemHiddenReadOnly) {
  // Each letter has a fixed place and a blank stands in for one that is not set, so the text is
  // four characters wide in every case and lines up in a column.
  struct Case {
    const char* name;
    int attributes;
    std::string text;
  } cases[] = {
      {"none", 0, "    "},
      {"archive and read-only", kAttrArchive | kAttrReadOnly, "A  R"},
      {"all four", kAttrArchive | kAttrSystem | kAttrHidden | kAttrReadOnly, "ASHR"},
      {"hidden", kAttrHidden, "  H "},
      {"system", kAttrSystem, " S  "},
      {"folder and volume bits show nothing", kAttrDirectory | kAttrVolume, "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AttrLetters(c.attributes), c.text);
  }
}

// ---- sorting ----

std::vector<std::string> Sorted(std::vector<std::string> v) {
  // Takes its vector by value, so callers keep the unsorted original for the sort under test.
  std::sort(v.begin(), v.end());
  return v;
}

// The bounds of SortStrings are both inclusive. An empty vector gives 0 and -1, a range that has
// to be left alone; the cast comes before the subtraction because a size_t of 0 minus 1 would
// wrap.
void SortAll(std::vector<std::string>& v) { SortStrings(v, 0, static_cast<int>(v.size()) - 1); }

TEST(SortStrings, SortsAscendingByByteValue) {
  // Comparison is by unsigned byte, as std::string does it. \xE9 therefore sorts after 'z', even
  // where a plain char is signed and would make it negative.
  struct Case {
    const char* name;
    std::vector<std::string> input, result;
  } cases[] = {
      {"already sorted", {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
      {"reversed", {"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}},
      {"all equal", {"X", "X", "X", "X", "X"}, {"X", "X", "X", "X", "X"}},
      {"upper case before lower case", {"b", "a", "B", "A"}, {"A", "B", "a", "b"}},
      {"prefix first", {"ABC", "AB", "A", ""}, {"", "A", "AB", "ABC"}},
      {"bytes above 127 after ASCII", {"\xE9t\xE9", "zoo", "Zoo"}, {"Zoo", "zoo", "\xE9t\xE9"}},
      {"one element", {"only"}, {"only"}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> v = c.input;
    SortAll(v);
    EXPECT_EQ(v, c.result);
  }
}

TEST(SortStrings, SortsOnlyTheRangeAndClampsIt) {
  // Elements 1 to 4 are sorted, and z and y at the ends must not move. Below, -5 to 99 is cut to 0
  // to 2, and a range whose start lies above its end changes nothing.
  std::vector<std::string> v = {"z", "d", "c", "b", "a", "y"};
  SortStrings(v, 1, 4);
  EXPECT_EQ(v, (std::vector<std::string>{"z", "a", "b", "c", "d", "y"}));

  std::vector<std::string> w = {"c", "b", "a"};
  SortStrings(w, -5, 99);
  EXPECT_EQ(w, (std::vector<std::string>{"a", "b", "c"}));

  std::vector<std::string> untouched = {"c", "b", "a"};
  SortStrings(untouched, 2, 0);
  EXPECT_EQ(untouched, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(SortStrings, LargeRandomInputMatchesStdSort) {
  // The seed is fixed, but the distributions may draw differently in another standard library.
  // That does no harm, as the expected order is worked out from the same input.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> letter('A', 'F');  // few letters: many duplicates
  std::vector<std::string> v(20000);
  for (std::string& s : v) {
    s.resize(length(rng));
    for (char& ch : s) ch = static_cast<char>(letter(rng));
  }
  const std::vector<std::string> expected = Sorted(v);
  SortAll(v);
  EXPECT_EQ(v, expected);
}

// An input on which every partition around the middle element splits off one text only:
// the middle of each remaining range holds that range's smallest text. Sorting the left
// part and then the right part one level deeper each would need one level per element.
std::vector<std::string> MiddleKillerInput(int n) {
  // rankAt[k] is the rank of the text that starts out at k; originAt[k] is the starting place of
  // the text that the swaps have brought to k by now.
  std::vector<int> rankAt(n);
  std::vector<int> originAt(n);
  for (int k = 0; k < n; ++k) originAt[k] = k;
  // Follow the partitions: at step l the text at the middle of l..n-1 is the smallest
  // left and is swapped to l, which is then finished.
  for (int l = 0; l < n; ++l) {
    // For n = 4 the middles are 1, 2, 2 and 3. Step 0 gives rank 0 to place 1 and swaps places 0
    // and 1; step 1 gives rank 1 to place 2; step 2 finds at 2 the text that started at 0 and
    // gives it rank 2. The ranks come out as 2, 0, 1, 3.
    const int m = (l + n - 1) / 2;
    rankAt[originAt[m]] = l;
    std::swap(originAt[l], originAt[m]);
  }
  std::vector<std::string> v(n);
  for (int k = 0; k < n; ++k) {
    char buf[16];
    // Six digits with leading zeros make the order of the texts that of the numbers; without them
    // N10 would sort before N2. This holds for n up to a million.
    std::snprintf(buf, sizeof buf, "N%06d", rankAt[k]);
    v[k] = buf;
  }
  return v;
}

TEST(SortStrings, InputNeedingThousandsOfLevelsStillSorts) {
  std::vector<std::string> v = MiddleKillerInput(3000);
  // Place 1499 is the first middle. If the builder and this formula ever part ways, the input no
  // longer forces the deep partitions and the test would pass without showing anything.
  ASSERT_EQ(v[(0 + 2999) / 2], "N000000") << "the first middle element must be the smallest";
  const std::vector<std::string> expected = Sorted(v);
  SortAll(v);
  EXPECT_EQ(v, expected);
}

TEST(SortFileNames, ModeTwoOrdersByExtensionThenBase) {
  // Element 0 is not part of the list: SortFileNames sorts elements 1 to n, here 7, and must leave
  // the first where it is. A name without an extension has a key that starts with a dot, which
  // puts it ahead of the others.
  std::vector<std::string> names = {"(unused)", "LETTER.TXT", "my.file.txt", "README", "A.BAT", "file.txt", "B.TXT", "MAKEFILE"};
  SortFileNames(names, 7, 2);
  // Keys: .MAKEFILE .README BAT.A TXT.B TXT.LETTER file.txt.my txt.file
  EXPECT_EQ(names, (std::vector<std::string>{"(unused)", "MAKEFILE", "README", "A.BAT", "B.TXT", "LETTER.TXT",
                                             "my.file.txt", "file.txt"}));
}

TEST(SortFileNames, ModeTwoOrdersNamesWhoseKeysTieByName) {
  // NAME and NAME. both have the key .NAME.
  std::vector<std::string> names = {"", "NAME.", "B.X", "NAME"};
  SortFileNames(names, 3, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"", "NAME", "NAME.", "B.X"}));
}

TEST(SortFileNames, ModesZeroAndOthers) {
  // "keep" sits in element 0 and has to stay there in every mode. With n at 2 only b.TXT and C.BAT
  // are sorted, and C comes first as upper case has the lower byte values. In mode 2 an n of 99 is
  // cut to the four names there are.
  const std::vector<std::string> input = {"keep", "b.TXT", "C.BAT", "a.DOC", "A"};
  struct Case {
    const char* name;
    int mode, n;
    std::vector<std::string> result;
  } cases[] = {
      {"mode 0 leaves them", 0, 4, input},
      {"mode 1 by name", 1, 4, {"keep", "A", "C.BAT", "a.DOC", "b.TXT"}},
      {"any other mode by name", 7, 4, {"keep", "A", "C.BAT", "a.DOC", "b.TXT"}},
      {"only the first n", 1, 2, {"keep", "C.BAT", "b.TXT", "a.DOC", "A"}},
      {"n beyond the vector is clamped", 2, 99, {"keep", "A", "C.BAT", "a.DOC", "b.TXT"}},
      {"n of 0", 1, 0, input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = input;
    SortFileNames(names, c.n, c.mode);
    EXPECT_EQ(names, c.result);
  }
}

// ---- newer rule ----

TEST(IsNewer, StrictlyLaterAndTheFatWindow) {
  // An even second, which FAT can store exactly. A copy of a file from t + 1 may be stored there
  // as t, so on FAT a lead of one second proves nothing and two are needed; elsewhere one is
  // enough. The extreme values are there because their difference does not fit in an int64_t.
  const int64_t t = 1000000000;
  struct Case {
    const char* name;
    int64_t src, dst;
    bool fat, newer;
  } cases[] = {
      {"equal", t, t, false, false},
      {"one second later", t + 1, t, false, true},
      {"older", t - 1, t, false, false},
      {"FAT: equal", t, t, true, false},
      {"FAT: copy truncated to the even second below", t + 1, t, true, false},
      {"FAT: copy rounded to the even second above", t - 1, t, true, false},
      {"FAT: two seconds later", t + 2, t, true, true},
      {"FAT: three seconds later", t + 3, t, true, true},
      {"FAT: older", t - 5, t, true, false},
      {"extremes later", INT64_MAX, INT64_MIN, true, true},
      {"extremes older", INT64_MIN, INT64_MAX, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsNewer(c.src, c.dst, c.fat), c.newer);
  }
}

// ---- file information and NeedsCopy on disk ----

constexpr int64_t kStamp = 1000000000;  // an even second

// Works out the expected clock time in the zone of the machine, so the test does not depend on
// where it runs.
std::string LocalClock(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

TEST(GetFileInfo, SizeDateTimeAndAttributes) {
  TestDrives t;
  // The size comes back grouped as GroupDigits does it, and an ordinary file shows the archive
  // letter alone.
  t.file("C:\\WORK\\BIG.DAT", std::string(1234567, 'x'), kStamp);
  FileInfo info = GetFileInfo("C:\\WORK\\BIG.DAT");
  EXPECT_EQ(info.size, "1 234 567");
  EXPECT_EQ(info.date, FormatDate(kStamp));
  EXPECT_EQ(info.date.size(), 8u);
  EXPECT_EQ(info.time, LocalClock(kStamp));
  EXPECT_EQ(info.attributes, "A   ");
}

TEST(GetFileInfo, ReadOnlyAndHiddenLetters) {
  TestDrives t;
  t.file("C:\\WORK\\RO.TXT", "abc");
  // Taking away all write permission on the host is what shows as R; for the next file the leading
  // dot of its name shows as H.
  ASSERT_EQ(chmod(t.host("C:\\WORK\\RO.TXT").c_str(), 0444), 0);
  t.file("C:\\WORK\\.HIDDEN", "");
  EXPECT_EQ(GetFileInfo("C:\\WORK\\RO.TXT").attributes, "A  R");
  FileInfo hidden = GetFileInfo("C:\\WORK\\.HIDDEN");
  EXPECT_EQ(hidden.attributes, "A H ");
  EXPECT_EQ(hidden.size, "0");
}

TEST(UncarriedFilesText, CountsNamesEachOnALineWithItsControlsDrawnAndSaysWhy) {
  const std::string why = " a backslash or a control character (a line break, a tab), which Dovra cannot use in a path.";
  // A control character in a name is drawn as its short name in brackets, so it cannot break the
  // list, whose own lines end in \r. One file and several need different wording: "is" and "Its
  // name holds" against "are" and "Their names hold".
  EXPECT_EQ(UncarriedFilesText("C:\\WORK", {"line\nfeed.txt"}, "not listed"),
            "1 file of C:\\WORK is not listed:\r\rline[LF]feed.txt\r\rIts name holds" + why);
  EXPECT_EQ(UncarriedFilesText("A:", {"back\\slash", "cr\rtab\t"}, "left out of this backup"),
            "2 files of A: are left out of this backup:\r\rback\\slash\rcr[CR]tab[HT]\r\rTheir names hold" + why);
  std::vector<std::string> many;
  for (int i = 1; i <= 12; ++i) many.push_back("n\n" + std::to_string(i));
  const std::string text = UncarriedFilesText("C:\\", many, "not listed");
  // The \r after n[LF]1 matters: without it the check would accept n[LF]10 as the first name as
  // well.
  EXPECT_TRUE(text.starts_with("12 files of C:\\ are not listed:\r\rn[LF]1\r")) << text;
  EXPECT_NE(text.find("\rn[LF]10\r... and 2 more\r\r"), std::string::npos) << "ten names, then how many more";
  EXPECT_EQ(text.find("n[LF]11"), std::string::npos);
}

TEST(GetFileInfo, MissingFileThrows) {
  TestDrives t;
  t.dir("C:\\WORK");
  EXPECT_EQ(testing::DosErrorNumberOf([&] { GetFileInfo("C:\\WORK\\NONE.TXT"); }), kErrFileNotFound);
}

TEST(NeedsCopy, DecidesByPresenceAndTime) {
  // A result of 1 asks for a copy, and exists tells apart a target that is missing from one that
  // is merely older. A missing target folder counts as a missing target and is no error.
  struct Case {
    const char* name;
    std::optional<int64_t> target;  // no value: no target file
    std::string targetPath;
    int result;
    int16_t exists;
  } cases[] = {
      {"missing target", std::nullopt, "C:\\BAK\\A.TXT", 1, 0},
      {"missing target folder", std::nullopt, "C:\\NOWHERE\\A.TXT", 1, 0},
      {"same time", kStamp, "C:\\BAK\\A.TXT", 0, 1},
      {"target older by one second", kStamp - 1, "C:\\BAK\\A.TXT", 1, 1},
      {"target newer", kStamp + 60, "C:\\BAK\\A.TXT", 0, 1},
      {"a hidden target is there, as any other", kStamp, "C:\\BAK\\.A", 0, 1},
      {"an older hidden target", kStamp - 10, "C:\\BAK\\.A", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New drives for each case, so that a target written by one case is not found by the next.
    TestDrives t;
    t.file("C:\\WORK\\A.TXT", "new", kStamp);
    if (c.target) t.file(c.targetPath, "old", *c.target);
    int16_t exists = 0;
    EXPECT_EQ(NeedsCopy("C:\\WORK\\A.TXT", c.targetPath, exists), c.result);
    EXPECT_EQ(exists, c.exists);
  }
}

TEST(NeedsCopy, ErrorsOfTheDrivesAndTheSource) {
  TestDrives t;
  t.file("C:\\WORK\\A.TXT", "new", kStamp);
  t.file("C:\\BAK\\B.TXT", "old", kStamp);
  int16_t exists = 0;
  t.ejectDisk('A');
  // An empty drive must raise an error and not pass for a missing target, which would ask for a
  // copy that cannot be made. Likewise a missing source is an error even though its target exists.
  EXPECT_EQ(testing::DosErrorNumberOf([&] { NeedsCopy("C:\\WORK\\A.TXT", "A:\\A.TXT", exists); }), kErrDiskNotReady);
  EXPECT_EQ(testing::DosErrorNumberOf([&] { NeedsCopy("C:\\WORK\\B.TXT", "C:\\BAK\\B.TXT", exists); }), kErrFileNotFound);
}

// Drive A: holds a real FAT file system (an image mounted through fusefat) for the life of
// the fixture.
class FatDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The image is mounted over the host folder that stands for A:, so from then on DOS paths on
    // A: lead into the FAT file system.
    mountPoint_ = drives_.host("A:\\");
    image_ = drives_.root() + "/fat.img";
    const std::string make = "truncate -s 4M '" + image_ + "' && mkfs.fat '" + image_ + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "mkfs.fat cannot make a FAT image";
    const std::string mount = "fusefat -o rw+ '" + image_ + "' '" + mountPoint_ + "' >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "fusefat cannot mount the FAT image";
    // A skip in SetUp keeps the test body from running, but TearDown still runs. This flag tells
    // it whether there is a mount to undo.
    mounted_ = true;
  }
  void TearDown() override {
    // Unmounts while drives_ is still alive; members are destroyed only after TearDown, and the
    // mount point lies in its folders.
    if (mounted_) {
      EXPECT_EQ(std::system(("fusermount -u '" + mountPoint_ + "' >/dev/null 2>&1").c_str()), 0) << mountPoint_;
    }
  }

  // A file of the floppy given its time as Dovra gives one there: fusefat reads a time back
  // in the zone's standard time, so one set straight is off outside UTC.
  void floppyFile(const std::string& dosPath, const std::string& bytes, int64_t mtime) {
    // The file is written first, as writing sets its time anew and would undo a time set earlier.
    // The ASSERTs below leave only this helper, not the test that called it.
    drives_.file(dosPath, bytes);
    const std::optional<HostFileSystem> fs = HostFileSystemOf(drives_.host(dosPath));
    ASSERT_TRUE(fs);
    const struct timespec time = {static_cast<time_t>(mtime), 0};
    ASSERT_TRUE(SetFileTimes(AT_FDCWD, drives_.host(dosPath), time, time, MediumClock(*fs)));
  }

  TestDrives drives_;
  std::string image_;
  std::string mountPoint_;
  bool mounted_ = false;
};

TEST_F(FatDiskTest, FreshCopyOnFatDoesNotLookOlder) {
  drives_.file("C:\\WORK\\ODD.TXT", "abc", kStamp + 1);  // an odd second FAT cannot keep
  floppyFile("A:\\ODD.TXT", "abc", kStamp + 1);
  ASSERT_TRUE(IsOnFatMedia("A:\\ODD.TXT"));
  // Guards the premise: had the odd second survived on the medium, the comparison below would be
  // between equal times and show nothing about the window.
  ASSERT_NE(FileMTime("A:\\ODD.TXT"), FileMTime("C:\\WORK\\ODD.TXT")) << "the copy's time must have moved";
  int16_t exists = 0;
  // The old exact comparison took the source for newer here and copied it again and again.
  EXPECT_EQ(NeedsCopy("C:\\WORK\\ODD.TXT", "A:\\ODD.TXT", exists), 0);
  EXPECT_EQ(exists, 1);
}

// The target is stored at an even second, so FAT keeps it exactly. A source one second later is
// within the window and gives 0; at two seconds it is newer and gives 1.
TEST_F(FatDiskTest, SourceChangedTwoSecondsLaterIsNewer) {
  floppyFile("A:\\X.TXT", "old", kStamp);
  drives_.file("C:\\WORK\\X.TXT", "new", kStamp + 1);
  int16_t exists = 0;
  EXPECT_EQ(NeedsCopy("C:\\WORK\\X.TXT", "A:\\X.TXT", exists), 0);
  drives_.file("C:\\WORK\\X.TXT", "newer", kStamp + 2);
  EXPECT_EQ(NeedsCopy("C:\\WORK\\X.TXT", "A:\\X.TXT", exists), 1);
}

}  // namespace
}  // namespace dovra
