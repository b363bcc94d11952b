#pragma once
// The decisions of the Options dialog that need no widget: reading the column box and the
// mapping between its check boxes and the backup flags.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dovra {

// The number `text` starts with, rounded to the nearest whole (halves to the even
// neighbour): blanks skipped, an optional sign, digits and a fraction after a dot. 0 when
// the text starts with no number ("", "ab", "-", ".").
int LeadingNumber(std::string_view text);

// The characters per column that a text stands for as a whole: a number with blanks at
// either end allowed, a fraction rounded down. nullopt for a text that is not a number
// (empty, letters, "1a") or does not fit 16 bits.
std::optional<int16_t> CharsPerColumnOf(std::string_view text);

// The backup flags the dialog shows; non-zero is true, as the settings keep them.
struct BackupFlags {
  int16_t msgNoFiles = 0;    // say so when there is no file to back up
  int16_t noFileList = 0;    // back up without the list of files
  int16_t noSmallerMsg = 0;  // no question before a smaller file replaces a bigger one
  bool operator==(const BackupFlags&) const = default;
};

// The check boxes. Each one is worded as the opposite of a "no" flag, so it is checked
// when that flag is 0; "Message, when there is no file" is checked when gMsgNoFiles is not.
struct OptionChecks {
  bool sourceSmall = false;  // "Message, when source < target"
  bool noMessage = false;    // "Message, when there is no file to bac "
  bool noList = false;       // "List of files before back up"
  bool operator==(const OptionChecks&) const = default;
};

OptionChecks ChecksOfFlags(const BackupFlags& flags);
// The flags OK stores: -1 for true and 0 for false.
BackupFlags FlagsOfChecks(const OptionChecks& checks);

}  // namespace dovra
