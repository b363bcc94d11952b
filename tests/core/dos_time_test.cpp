/*
 * Checks the short date and time texts: first how a locale's date format is turned into one with
 * two-digit years, then the texts made from Unix times. A format is kept only if it gives day,
 * month and year once each as two digits with plain separators; otherwise "%d.%m.%y" takes its
 * place. The text tests run in a fixture that sets zone and locale for the whole process and puts
 * both back afterwards.
 */
#include "core/platform/dos_time.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace dovra {
namespace {

TEST(TwoDigitYearDateFormat, KeepsTheLocaleOrderWithTwoDigitYears) {
  struct Case {
    const char* locale;
    const char* expected;
  } const cases[] = {
      {"%d.%m.%Y", "%d.%m.%y"},   // German
      {"%m/%d/%Y", "%m/%d/%y"},   // US
      {"%m/%d/%y", "%m/%d/%y"},   // C locale
      {"%Y-%m-%d", "%y-%m-%d"},   // Swedish, ISO order
      {"%d/%m/%Y", "%d/%m/%y"},   // British
      {"%F", "%d.%m.%y"},         // no fields of its own
      {"%e.%m.%Y", "%d.%m.%y"},   // blank-padded day: not always 8 characters
      {"%d %b %Y", "%d.%m.%y"},   // month name
      {"%d.%m.", "%d.%m.%y"},     // no year
      {"%d.%d.%y", "%d.%m.%y"},   // a field twice
      {"%d%%%m%y", "%d.%m.%y"},   // a conversion as separator
      {"", "%d.%m.%y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(TwoDigitYearDateFormat(c.locale), c.expected);
  }
}

// Fixed time zone and the C locale, so the texts are known.
class DosTimeText : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied at once, as the setenv below may make the pointer from getenv invalid.
    if (tz) savedTz_ = tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    // A null locale only asks for the current one. The answer is copied because the next setlocale
    // may overwrite it.
    savedLocale_ = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", savedTz_.c_str(), 1); else unsetenv("TZ");
    tzset();
    std::setlocale(LC_TIME, savedLocale_.c_str());
  }

 private:
  bool hadTz_ = false;
  std::string savedTz_;
  std::string savedLocale_;
};

TEST_F(DosTimeText, DateBlankTime) {
  // 1996-12-19 07:05:09 UTC
  const int64_t t = 850979109;
  EXPECT_EQ(FormatDate(t), "12/19/96");
  EXPECT_EQ(FormatTime(t), "07:05:09");
  const std::string both = FormatDateTime(t);
  EXPECT_EQ(both, "12/19/96 07:05:09");
  EXPECT_EQ(both.substr(0, 8), FormatDate(t));
  EXPECT_EQ(both[8], ' ');
  EXPECT_EQ(both.substr(9), FormatTime(t));
}

TEST_F(DosTimeText, YearsAfter2000AndBeforeTheEpochKeepTheirShape) {
  EXPECT_EQ(FormatDateTime(946684799), "12/31/99 23:59:59");
  EXPECT_EQ(FormatDateTime(946684800), "01/01/00 00:00:00");
  EXPECT_EQ(FormatDateTime(4102444800), "01/01/00 00:00:00");  // 2100
  EXPECT_EQ(FormatDateTime(-86400), "12/31/69 00:00:00");
}

TEST_F(DosTimeText, LocalTimeIsUsed) {
  // POSIX counts zones west of UTC, so -1 means one hour ahead: 07:05:09 becomes 08:05:09.
  // TearDown puts the old zone back.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(FormatDateTime(850979109), "12/19/96 08:05:09");
}

}  // namespace
}  // namespace dovra
