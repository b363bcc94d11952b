/*
 * Turns the column box's text into numbers and maps check boxes to backup flags and back.
 * ParseLeading does the scanning; LeadingNumber bounds what it finds, while CharsPerColumnOf also
 * demands that only blanks follow.
 */
#include "dialogs/options_logic.h"

#include <cmath>
#include <limits>

#include "core/text_helpers.h"

namespace dovra {

namespace {

struct ParsedNumber {
  double value = 0;
  bool found = false;  // at least one digit
  size_t end = 0;      // where the number stops
};

// The number at the start of `text` after blanks: sign, digits, a dot and digits.
ParsedNumber ParseLeading(std::string_view text) {
  ParsedNumber n;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  for (; i < text.size() && IsAsciiDigit(text[i]); ++i) {
    n.value = n.value * 10 + (text[i] - '0');
    n.found = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (double scale = 0.1; i < text.size() && IsAsciiDigit(text[i]); ++i, scale /= 10) {
      n.value += (text[i] - '0') * scale;
      n.found = true;
    }
  }
  n.value *= sign;
  // Lets CharsPerColumnOf look at the rest: "12 " stops at 2 and passes, "1a" stops at 1 and does
  // not.
  n.end = i;
  return n;
}

}  // namespace

int LeadingNumber(std::string_view text) {
  const ParsedNumber n = ParseLeading(text);
  if (!n.found) return 0;
  // "10.5" gives 10 and "11.5" gives 12 in the default rounding mode.
  const double rounded = std::nearbyint(n.value);
  // Bounded first, since casting a double outside int's range is undefined.
  if (rounded > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (rounded < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

std::optional<int16_t> CharsPerColumnOf(std::string_view text) {
  const ParsedNumber n = ParseLeading(text);
  if (!n.found) return std::nullopt;
  for (size_t i = n.end; i < text.size(); ++i) {
    if (text[i] != ' ') return std::nullopt;
  }
  // "12.9" gives 12 and "-1.5" gives -2.
  const double whole = std::floor(n.value);
  if (whole < std::numeric_limits<int16_t>::min() || whole > std::numeric_limits<int16_t>::max()) return std::nullopt;
  return static_cast<int16_t>(whole);
}

OptionChecks ChecksOfFlags(const BackupFlags& flags) {
  return OptionChecks{flags.noSmallerMsg == 0, flags.msgNoFiles != 0, flags.noFileList == 0};
}

BackupFlags FlagsOfChecks(const OptionChecks& checks) {
  auto flag = [](bool on) { return static_cast<int16_t>(on ? -1 : 0); };
  // The order here is message, list, smaller, unlike the check boxes' order; all boxes checked
  // gives -1, 0, 0.
  return BackupFlags{flag(checks.noMessage), flag(!checks.noList), flag(!checks.sourceSmall)};
}

}  // namespace dovra
