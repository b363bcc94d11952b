// The one case fold of names: every letter, not ASCII alone; broken UTF-8 kept as it is.

#include "core/platform/case_fold.h"

#include <string>

#include <gtest/gtest.h>

namespace dovra {
namespace {

TEST(CaseFold, FoldedAndUpperCasedNames) {
  struct Case {
    const char* name;
    const char* folded;
    const char* upper;
  } const cases[] = {
      {"README", "readme", "README"},
      {"ärger.txt", "ärger.txt", "ÄRGER.TXT"},
      {"Müll", "müll", "MÜLL"},
      {"αρχεια", "αρχεια", "ΑΡΧΕΙΑ"},
      {"straße", "straße", "STRAßE"},  // one to one: ß has no capital of one letter here
      {"123 _-.", "123 _-.", "123 _-."},
      {"a\xff\xc3", "a\xff\xc3", "A\xff\xc3"},  // bytes that are no UTF-8 stay as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FoldedName(c.name), c.folded);
    EXPECT_EQ(UpperCasedName(c.name), c.upper);
    EXPECT_TRUE(SameNameIgnoringCase(c.name, c.upper));
    EXPECT_EQ(FoldedName(c.upper), FoldedName(c.name));
  }
}

}  // namespace
}  // namespace dovra
