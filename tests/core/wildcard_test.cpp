#include "core/platform/wildcard.h"

#include <string>

#include <gtest/gtest.h>

namespace dovra {
namespace {

struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(MatchesPattern, DosRules) {
  const MatchCase cases[] = {
      {"README", "*.*", true},
      {"A.TXT", "*.*", true},
      {"ARCHIVE.TAR.GZ", "*.*", true},
      {".profile", "*.*", true},
      {"README", "*", true},
      {"README", "*.", true},
      {"A.TXT", "*.", false},
      {"ABC", "ABC.", true},
      {"ABC", "A*.*", true},
      {"XBC", "A*.*", false},
      {"a.txt", "*.TXT", true},
      {"A.TXT", "*.txt", true},
      {"A.TXTX", "*.TXT", false},
      {"NOTES.TXT", "N?TES.TXT", true},
      {"NTES.TXT", "N?TES.TXT", false},
      {"AB", "???", false},
      {"ABC", "???", true},
      {"ABCD", "???", false},
      {"LETTER1.DOC", "LET*1.*", true},
      {"LETTER12.DOC", "LET*1.*", false},
      {"AAAB", "*A*B", true},
      {"ABABAC", "*AB*AC", true},
      {"ABABAD", "*AB*AC", false},
      {"", "*", true},
      {"..", "..", true},
      {".", "..", false},
      {"\xe4.TXT", "\xc4.TXT", false},  // bytes of broken UTF-8 (Latin-1 here) never fold
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches);
  }
}

// Names are UTF-8: every letter folds, and '?' stands for one character, not one byte.
TEST(MatchesPattern, EveryLetterFoldsAndAQuestionMarkIsOneCharacter) {
  const MatchCase cases[] = {
      {"ärger.txt", "ÄRGER.TXT", true},
      {"ÄRGER.TXT", "ärger.*", true},
      {"C:MÜLL", "c:müll", true},
      {"Ωμέγα.doc", "ΩΜΈΓΑ.DOC", true},
      {"σοφός", "ΣΟΦΌΣ", true},  // final and inner sigma meet in one upper form
      {"москва.txt", "МОСКВА.*", true},
      {"ärger.txt", "?RGER.TXT", true},
      {"ärger.txt", "??RGER.TXT", false},
      {"€uro", "?URO", true},
      {"😀.png", "?.PNG", true},
      {"ärger.txt", "ARGER.TXT", false},  // folding is no stripping of accents
      {"straße", "STRASSE", false},        // one character never becomes two
      {"aé", "*É", true},
      {"x\xff\xfe", "X??", true},  // broken UTF-8: each byte one character
      {"x\xc3", "X?", true},        // a sequence cut short at the end
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches);
  }
}

TEST(MatchesPattern, SeveralPatternsJoinedBySemicolon) {
  const MatchCase cases[] = {
      {"A.DOC", "*.TXT;*.DOC", true},
      {"A.TXT", "*.TXT;*.DOC", true},
      {"A.BAK", "*.TXT;*.DOC", false},
      {"A.DOC", " *.TXT ;  *.DOC  ", true},
      {"A.TXT", "*.TXT;", true},
      {"A.DOC", ";;*.DOC", true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ \"" + c.pattern + "\"");
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches);
  }
}

TEST(MatchesPattern, EmptyPatternMatchesNothing) {
  for (const char* pattern : {"", " ", ";", " ; "}) {
    SCOPED_TRACE(std::string("\"") + pattern + "\"");
    EXPECT_FALSE(MatchesPattern("A.TXT", pattern));
    EXPECT_FALSE(MatchesPattern("", pattern));
  }
}

// Many stars against a long name that does not match must still end quickly (no
// exponential back-tracking); a regression here hangs the test.
TEST(MatchesPattern, ManyStarsStayLinear) {
  const std::string name(5000, 'A');
  EXPECT_FALSE(MatchesPattern(name, "*A*A*A*A*A*A*A*A*A*A*A*A*B"));
  EXPECT_TRUE(MatchesPattern(name + "B", "*A*A*A*A*A*A*A*A*A*A*A*A*B"));
}

}  // namespace
}  // namespace dovra
