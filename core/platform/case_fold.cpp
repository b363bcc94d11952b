#include "core/platform/case_fold.h"

#include <locale.h>
#include <wctype.h>

namespace dovra {

namespace {

// Stands in for a byte of broken UTF-8: surrogates never come out of valid UTF-8.
constexpr char32_t kLoneByteBase = 0xDC00;

// The case tables of the C library for the whole of Unicode, whatever the user's locale.
// The C.UTF-8 locale ships with the C library on every distribution Dovra runs on; where it
// is missing, ASCII folding is what is left.
locale_t UnicodeCaseLocale() {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) return l;
    }
    return static_cast<locale_t>(0);
  }();
  return locale;
}

// `c` (a character of NextCharacter) as UTF-8, a lone byte as itself.
void AppendCharacter(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c >= kLoneByteBase && c <= kLoneByteBase + 0xFF) {
    out += static_cast<char>(c - kLoneByteBase);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t UpperCase(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
  if (c >= kLoneByteBase && c <= kLoneByteBase + 0xFF) return c;
  const locale_t locale = UnicodeCaseLocale();
  if (locale == static_cast<locale_t>(0)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
}

}  // namespace

char32_t NextCharacter(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 1) {
    ++pos;
    return lead;
  }
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kLoneByteBase + lead;
  }
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsUtf8Continuation(text[pos + i])) {
      ++pos;
      return kLoneByteBase + lead;
    }
    c = (c << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are no characters either.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++pos;
    return kLoneByteBase + lead;
  }
  pos += length;
  return c;
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  if (c >= kLoneByteBase && c <= kLoneByteBase + 0xFF) return c;
  const locale_t locale = UnicodeCaseLocale();
  if (locale == static_cast<locale_t>(0)) return c;
  // Through the upper case first, so that letters with two lower forms (σ and ς) or two
  // upper ones meet in one.
  const auto upper = towupper_l(static_cast<wint_t>(c), locale);
  return static_cast<char32_t>(towlower_l(upper, locale));
}

std::string FoldedName(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) {
    if (const auto byte = static_cast<unsigned char>(name[pos]); byte < 0x80) {
      folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
      ++pos;
      continue;
    }
    AppendCharacter(folded, FoldCase(NextCharacter(name, pos)));
  }
  return folded;
}

std::string UpperCasedName(std::string_view name) {
  std::string upper;
  upper.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) AppendCharacter(upper, UpperCase(NextCharacter(name, pos)));
  return upper;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCharacter(a, i)) != FoldCase(NextCharacter(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

std::string OtherCaseSpelling(std::string_view name) {
  std::string folded = FoldedName(name);
  return folded != name ? folded : UpperCasedName(name);
}

}  // namespace dovra
