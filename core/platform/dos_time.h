#pragma once
// Dates and times as the platform writes them.

#include <cstdint>
#include <string>

namespace dovra {

// The system's short date with a two-digit year (8 characters: 19.12.96 or 12/19/96,
// after the locale's order), a blank and the time hh:mm:ss, for a time in seconds since
// the epoch, in local time.
std::string FormatDateTime(int64_t epochSeconds);
std::string FormatDate(int64_t epochSeconds);
std::string FormatTime(int64_t epochSeconds);

// Today's date and the time now, in those forms.
std::string DateText();
std::string TimeText();

}  // namespace dovra
