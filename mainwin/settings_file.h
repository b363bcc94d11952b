#pragma once
// The settings file DOVRA95.INI: 13 lines in the program folder, one value a line, kept from
// one run to the next. Parsing and formatting are plain functions; only LoadSettingsFile and
// SaveSettingsFile touch the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/ui.h"

namespace dovra {

inline constexpr const char* kSettingsFileName = "DOVRA95.INI";
inline constexpr int kSettingsLineCount = 13;

// What the file keeps, with the values of a first run.
struct DovraSettings {
  int32_t top = 1896;
  int32_t left = 1560;
  int32_t height = 6096;
  int32_t width = 9504;
  int16_t charsPerColumn = 15;
  int16_t sortMode = 0;
  int16_t msgNoFiles = 1;
  int16_t noFileList = 0;
  int16_t noSmallerMsg = 0;
  FontSpec listFont{"MS Sans Serif", 9.6, true, false};
  bool operator==(const DovraSettings&) const = default;
};

struct SettingsRead {
  DovraSettings settings;
  bool complete = false;  // all 13 lines read and accepted
  int linesApplied = 0;   // lines taken over before the reading ended
};

// Applies lines 1..13 in order onto `current`. A missing line or a value that does not fit
// (a whole number outside 16 bits, a window place outside 32 bits, a negative window size,
// a font size that is not above 0) ends the reading: msgNoFiles becomes 1 and
// charsPerColumn 15, every other value keeps what was read before. Lines after 13 are
// ignored.
SettingsRead ParseSettings(const std::vector<std::string>& lines, DovraSettings current);

// The 13 lines, without line ends: numbers by FormatSettingsNumber, the font size as its
// whole part (9.6 gives " 9 "), bold and italic as -1 or 0.
std::vector<std::string> FormatSettings(const DovraSettings& settings);

// The decimal number at the start of a line: blanks and tabs are skipped wherever they stand
// ("1 234" is 1234), then an optional sign, digits, a decimal point and an exponent
// (E or D, "1e3" is 1000); reading stops at the first other character. A line that does
// not begin with a number reads 0 ("&H10" too: only decimal numbers are read).
double ReadLeadingNumber(std::string_view line);

// Rounded to the nearest whole number, halves to the even neighbour; nullopt when the
// result does not fit (or v is not finite).
std::optional<int16_t> RoundToInt16(double v);
std::optional<int32_t> RoundToInt32(double v);

// A non-negative number has one blank in front; every number one blank after it:
// 1896 gives " 1896 ", -1 gives "-1 ", 0 gives " 0 ".
std::string FormatSettingsNumber(int64_t v);

// ProgramFolder() + "\" + kSettingsFileName.
std::string SettingsFilePath();

// Reads the settings file onto `current`. Never throws: a file that is missing, cannot be
// read, is short or damaged gives complete = false with the failure values of
// ParseSettings (nothing read: only msgNoFiles 1 and charsPerColumn 15 change).
SettingsRead LoadSettingsFile(DovraSettings current);

// Writes the 13 lines with CR LF. Never throws. False when the file cannot be written; the
// old file then stays whole (the lines go to a temporary file that replaces it only once
// all are written). The caller sets msgNoFiles to 1 after a failure.
bool SaveSettingsFile(const DovraSettings& settings);

}  // namespace dovra
