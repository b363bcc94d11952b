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
      {"\xe4.TXT", "\xc4.TXT", false},  // only ASCII letters fold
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
