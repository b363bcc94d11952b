#pragma once
// The blanks around and between the words of the texts Dovra reads. Each kind of text has
// its own set; each set is named here once.

#include <string_view>

namespace dovra {

// A blank or a tab: what separates the words of a command line and pads a file pattern.
inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A blank, a tab or a CR: what pads a line of dovra.conf or of the drive map, where the CR
// of a line ended by CR LF is left at the end.
inline bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A blank, a tab, a CR or an LF: what a number of the settings file may hold anywhere.
inline bool IsBlankOrLineEnd(char c) { return IsLineBlank(c) || c == '\n'; }

// `text` without the characters `isBlank` takes at either end.
inline std::string_view TrimmedBy(std::string_view text, bool (*isBlank)(char)) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace dovra
