/*
 * Turns the settings into lines of text and back. Loading runs from ReadTextLines into
 * ParseSettings, where ApplyLine picks the field by line number alone; the readers parse a double,
 * round it and return nullopt for a value that does not fit. The first refusal ends in FailedRead
 * with what was taken so far. Since no line names its value, the order of the cases in ApplyLine
 * and of the list in FormatSettings must stay the same.
 */
#include "mainwin/settings_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/platform/blanks.h"
#include "core/platform/file_ops.h"
#include "core/platform/text_file.h"
#include "core/text_helpers.h"

namespace dovra {
namespace {

// The characters of the leading number with every blank dropped, an exponent letter D made
// E, and an exponent without digits left out; "+" is dropped too, as from_chars wants.
std::string LeadingNumberText(std::string_view line) {
  std::string compact;
  for (char c : line) {
    if (!IsBlankOrLineEnd(c)) compact.push_back(c);
  }
  std::string number;
  size_t i = 0;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) {
    if (compact[i] == '-') number.push_back('-');
    ++i;
  }
  const auto takeDigits = [&](std::string& into, size_t& from) {
    size_t taken = 0;
    for (; from < compact.size() && IsAsciiDigit(compact[from]); ++from, ++taken) into.push_back(compact[from]);
    return taken;
  };
  size_t digits = takeDigits(number, i);
  if (i < compact.size() && compact[i] == '.') {
    number.push_back(compact[i++]);
    digits += takeDigits(number, i);
  }
  // A lone sign or point is no number, while "-.5" and "5." each have a digit and pass.
  if (digits == 0) return {};
  if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E' || compact[i] == 'd' || compact[i] == 'D')) {
    std::string exponent = "e";
    size_t j = i + 1;
    // Unlike the leading plus, this one is kept, as from_chars accepts it in an exponent: "1.5D+3"
    // comes out as "1.5e+3". The separate index and string let "5e+" fall back to "5".
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) exponent.push_back(compact[j++]);
    if (takeDigits(exponent, j) > 0) number += exponent;
  }
  return number;
}

template <typename Int>
std::optional<Int> RoundToInt(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double rounded = std::nearbyint(v);  // the default rounding mode takes halves to even
  // The test comes after rounding and before the cast, because casting a double outside the
  // target's range is undefined. For 16 bits, 32767.4 gives 32767, 32767.5 rounds to 32768 and is
  // refused, and -32768.5 goes to the even -32768 and fits. Both limits are exact in a double for
  // 16 and 32 bits; those of a 64-bit type would not be.
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::nullopt;
  }
  return static_cast<Int>(rounded);
}

std::optional<int32_t> ReadWindowPlace(const std::string& line) { return RoundToInt32(ReadLeadingNumber(line)); }

std::optional<int32_t> ReadWindowSize(const std::string& line) {
  auto v = ReadWindowPlace(line);
  if (v && *v < 0) return std::nullopt;  // a window refuses a negative size
  return v;
}

// A line that is empty or holds words reads as 0 and is accepted here; what gets refused is a
// number beyond 16 bits.
std::optional<int16_t> ReadWholeNumber(const std::string& line) { return RoundToInt16(ReadLeadingNumber(line)); }

std::optional<double> ReadFontSize(const std::string& line) {
  const double v = ReadLeadingNumber(line);
  // This also refuses an empty line or one of words, as they read as 0.
  if (!std::isfinite(v) || v <= 0) return std::nullopt;  // no font has such a size
  return v;
}

template <typename T>
bool Assign(T& target, const std::optional<T>& value) {
  // A refused value leaves the target alone, so the field keeps what it held before the reading.
  if (value) target = *value;
  return value.has_value();
}

bool AssignFlag(bool& target, const std::optional<int16_t>& value) {
  // Any value that does not round to 0 means true, so 1 is taken as well as the -1 that
  // FormatSettings writes.
  if (value) target = *value != 0;
  return value.has_value();
}

// Applies one line onto `s`; false when the value is refused.
bool ApplyLine(int lineNumber, const std::string& line, DovraSettings& s) {
  switch (lineNumber) {
    case 1: return Assign(s.top, ReadWindowPlace(line));
    case 2: return Assign(s.left, ReadWindowPlace(line));
    case 3: return Assign(s.height, ReadWindowSize(line));
    case 4: return Assign(s.width, ReadWindowSize(line));
    case 5: return Assign(s.charsPerColumn, ReadWholeNumber(line));
    case 6: return Assign(s.sortMode, ReadWholeNumber(line));
    case 7: return Assign(s.msgNoFiles, ReadWholeNumber(line));
    case 8: return Assign(s.noFileList, ReadWholeNumber(line));
    case 9: return Assign(s.noSmallerMsg, ReadWholeNumber(line));
    // The font name is taken as it stands, blanks included, and cannot end the reading.
    case 10: s.listFont.name = line; return true;
    case 11: return Assign(s.listFont.size, ReadFontSize(line));
    case 12: return AssignFlag(s.listFont.bold, ReadWholeNumber(line));
    case 13: return AssignFlag(s.listFont.italic, ReadWholeNumber(line));
    default: return false;
  }
}

SettingsRead FailedRead(DovraSettings settings, int linesApplied) {
  settings.msgNoFiles = 1;
  settings.charsPerColumn = 15;
  return {settings, false, linesApplied};
}

// The whole part of a font size: at least 1, so that the file reads back (a size of 0 is
// refused), and within what a font can be.
int64_t WrittenFontSize(double size) {
  if (!std::isfinite(size) || size < 1) return 1;
  // The cap comes before the cast and keeps it in range: 1e30 gives 32767. A size of 9.6 is
  // written as 9, so its fraction is gone at the next load.
  return static_cast<int64_t>(std::min(std::trunc(size), 32767.0));
}

}  // namespace

double ReadLeadingNumber(std::string_view line) {
  const std::string text = LeadingNumberText(line);
  if (text.empty()) return 0;
  double value = 0;
  // from_chars ignores the locale, so the decimal separator is a point on every system.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too big becomes infinite (which fits nothing), too small becomes 0.
    const bool tiny = text.find("e-") != std::string::npos;
    const bool negative = text.front() == '-';
    if (tiny) return 0;
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return ec == std::errc() ? value : 0;
}

std::optional<int16_t> RoundToInt16(double v) { return RoundToInt<int16_t>(v); }
std::optional<int32_t> RoundToInt32(double v) { return RoundToInt<int32_t>(v); }

std::string FormatSettingsNumber(int64_t v) { return (v >= 0 ? " " : "") + std::to_string(v) + " "; }

SettingsRead ParseSettings(const std::vector<std::string>& lines, DovraSettings current) {
  for (int n = 1; n <= kSettingsLineCount; ++n) {
    if (static_cast<size_t>(n) > lines.size() || !ApplyLine(n, lines[n - 1], current)) return FailedRead(current, n - 1);
  }
  return {current, true, kSettingsLineCount};
}

std::vector<std::string> FormatSettings(const DovraSettings& s) {
  const auto flag = [](bool b) { return FormatSettingsNumber(b ? -1 : 0); };
  return {
      FormatSettingsNumber(s.top),          FormatSettingsNumber(s.left),
      FormatSettingsNumber(s.height),       FormatSettingsNumber(s.width),
      FormatSettingsNumber(s.charsPerColumn), FormatSettingsNumber(s.sortMode),
      FormatSettingsNumber(s.msgNoFiles),   FormatSettingsNumber(s.noFileList),
      FormatSettingsNumber(s.noSmallerMsg), s.listFont.name,
      FormatSettingsNumber(WrittenFontSize(s.listFont.size)),
      flag(s.listFont.bold),                flag(s.listFont.italic),
  };
}

std::string SettingsFilePath() { return ProgramFolder() + "\\" + kSettingsFileName; }

SettingsRead LoadSettingsFile(DovraSettings current) {
  std::vector<std::string> lines;
  try {
    lines = ReadTextLines(SettingsFilePath());
  } catch (const std::exception&) {
    return FailedRead(current, 0);
  }
  return ParseSettings(lines, current);
}

bool SaveSettingsFile(const DovraSettings& settings) {
  try {
    WriteTextLines(SettingsFilePath(), FormatSettings(settings));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace dovra
