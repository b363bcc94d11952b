#pragma once
// Dates and times as the platform writes them.

#include <cstdint>
#include <string>
#include <string_view>

namespace dovra {

// The system's short date with a two-digit year (8 characters: 19.12.96 or 12/19/96,
// after the locale's order), a blank and the time hh:mm:ss, for a time in seconds since
// the epoch, in local time. The locale is the one the program set for LC_TIME.
std::string FormatDateTime(int64_t epochSeconds);
std::string FormatDate(int64_t epochSeconds);
std::string FormatTime(int64_t epochSeconds);

// The strftime format of the short date for a locale's date format (nl_langinfo(D_FMT)):
// its day, month and year in its order and with its separators, the year in two digits.
// A format that does not give exactly 8 characters that way (month names, "%e", "%F", no
// year) becomes "%d.%m.%y".
std::string TwoDigitYearDateFormat(std::string_view localeDateFormat);

}  // namespace dovra
