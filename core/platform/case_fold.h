#pragma once
// Case of UTF-8 names for every letter, not ASCII alone: to a DOS user ÄRGER.TXT and
// ärger.txt are one name. Simple one-to-one folding (ß stays ß, ẞ folds to it); bytes that
// are no valid UTF-8 stand for themselves and equal only themselves.

#include <string>
#include <string_view>

namespace dovra {

// The character at byte `pos` of `text`, and `pos` moved past it. A byte that starts no
// valid UTF-8 sequence is one character of its own, which no valid character equals.
char32_t NextCharacter(std::string_view text, size_t& pos);

// The one form all cases of `c` share.
char32_t FoldCase(char32_t c);

// The form of a name that all its cases share: equal for two names exactly when
// SameNameIgnoringCase holds. UTF-8 again, broken bytes kept as they were.
std::string FoldedName(std::string_view name);

// Whether two names differ in case alone (or not at all).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The name with every letter in capitals (simple one-to-one mapping, ß stays ß); UTF-8
// again, broken bytes kept as they were.
std::string UpperCasedName(std::string_view name);

// Whether `c` is a byte inside a UTF-8 character, never its first.
inline bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `c` in capitals where it is an ASCII letter (a drive letter, a letter of a command word
// or an extension); every other byte as it is.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Every ASCII letter of `text` in capitals; all other bytes, those of UTF-8 letters too, as
// they are.
std::string UpperAscii(std::string_view text);

// Another spelling of `name` in case alone, which a disk folding case finds as `name` too:
// its folded form, or its capitals where it is folded already; `name` itself when none of
// its letters has a case.
std::string OtherCaseSpelling(std::string_view name);

}  // namespace dovra
