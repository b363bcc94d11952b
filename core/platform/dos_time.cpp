/*
 * Writes times in local time through strftime, with a date pattern derived from the locale's. The
 * locale's date format is asked for on each call, shortened to a two-digit year and accepted only
 * if it always prints 8 characters; otherwise a fixed pattern takes its place.
 */
#include "core/platform/dos_time.h"

#include <langinfo.h>

#include <ctime>

namespace dovra {

namespace {

constexpr const char* kFallbackDateFormat = "%d.%m.%y";

// Day, month and two-digit year, each once, joined by single characters that are no
// conversions: the only shapes that always print 8 characters.
bool IsEightCharacterDate(std::string_view format) {
  if (format.size() != 8) return false;
  bool seen[3] = {false, false, false};
  // Conversions must start at 0, 3 and 6, with separators at 2 and 5, as in "%d.%m.%y".
  for (size_t i = 0; i < 8; i += 3) {
    if (format[i] != '%') return false;
    const size_t which = std::string_view("dmy").find(format[i + 1]);
    if (which == std::string_view::npos || seen[which]) return false;
    seen[which] = true;
    // The last conversion ends the string, so there is no separator to look at after it.
    if (i + 2 < 8 && format[i + 2] == '%') return false;
  }
  return true;
}

std::string Format(int64_t epochSeconds, const char* format) {
  const time_t t = static_cast<time_t>(epochSeconds);
  struct tm local {};
  // A time whose year does not fit struct tm gives an empty string.
  if (!localtime_r(&t, &local)) return {};
  char buffer[64];
  const size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}

}  // namespace

std::string TwoDigitYearDateFormat(std::string_view localeDateFormat) {
  std::string format(localeDateFormat);
  // "%m/%d/%Y" becomes "%m/%d/%y"; the search goes on behind the pair just changed.
  for (size_t pos = format.find("%Y"); pos != std::string::npos; pos = format.find("%Y", pos + 2)) {
    format[pos + 1] = 'y';
  }
  return IsEightCharacterDate(format) ? format : kFallbackDateFormat;
}

std::string FormatDate(int64_t epochSeconds) {
  return Format(epochSeconds, TwoDigitYearDateFormat(nl_langinfo(D_FMT)).c_str());
}

std::string FormatTime(int64_t epochSeconds) { return Format(epochSeconds, "%H:%M:%S"); }

std::string FormatDateTime(int64_t epochSeconds) {
  return FormatDate(epochSeconds) + " " + FormatTime(epochSeconds);
}


}  // namespace dovra
