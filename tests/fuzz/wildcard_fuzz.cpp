// DOS wildcard patterns: MatchesPattern must agree with a plain reference matcher written
// straight from the DOS rules, on every name and pattern list. Characters and their case
// come from case_fold.h; the matching itself is the reference's own.
//
// Input: a name, a zero byte, the pattern list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/blanks.h"
#include "core/platform/case_fold.h"
#include "core/platform/wildcard.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A text as its characters (one UTF-8 sequence each, a stray byte on its own) in the one
// case all their cases share.
std::vector<char32_t> FoldedCharacters(std::string_view text) {
  std::vector<char32_t> characters;
  for (size_t pos = 0; pos < text.size();) characters.push_back(dovra::FoldCase(dovra::NextCharacter(text, pos)));
  return characters;
}

// '*' any run, '?' one character, case ignored: the table of which name prefix matches
// which pattern prefix.
bool GlobReference(std::string_view nameText, std::string_view patternText) {
  const std::vector<char32_t> name = FoldedCharacters(nameText);
  const std::vector<char32_t> pattern = FoldedCharacters(patternText);
  std::vector<std::vector<bool>> m(name.size() + 1, std::vector<bool>(pattern.size() + 1, false));
  m[0][0] = true;
  for (size_t p = 1; p <= pattern.size(); ++p) m[0][p] = m[0][p - 1] && pattern[p - 1] == U'*';
  for (size_t n = 1; n <= name.size(); ++n) {
    for (size_t p = 1; p <= pattern.size(); ++p) {
      const char32_t c = pattern[p - 1];
      if (c == U'*') {
        m[n][p] = m[n][p - 1] || m[n - 1][p];
      } else {
        m[n][p] = m[n - 1][p - 1] && (c == U'?' || c == name[n - 1]);
      }
    }
  }
  return m[name.size()][pattern.size()];
}

bool HasDot(std::string_view name) { return name.find('.') != std::string_view::npos; }

// One pattern by the DOS rules: a final ".*" also lets a name without a dot match the part
// before it; a final dot (in a pattern of more than dots) asks for a name without a dot.
bool OneReference(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return false;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
    return GlobReference(name, pattern) ||
           (!HasDot(name) && GlobReference(name, pattern.substr(0, pattern.size() - 2)));
  }
  bool onlyDots = true;
  for (char c : pattern) onlyDots = onlyDots && c == '.';
  if (pattern.back() == '.' && !onlyDots) {
    return !HasDot(name) && GlobReference(name, pattern.substr(0, pattern.size() - 1));
  }
  return GlobReference(name, pattern);
}

// Patterns joined by ';', each without the blanks around it; any one may match.
bool MatchesReference(std::string_view name, std::string_view patterns) {
  std::string one;
  auto check = [&] {
    return OneReference(name, dovra::TrimmedBy(one, dovra::IsBlankOrTab));
  };
  for (char c : patterns) {
    if (c != ';') {
      one += c;
      continue;
    }
    if (check()) return true;
    one.clear();
  }
  return check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  if (zero == std::string_view::npos || zero > 256 || size - zero > 257) return 0;
  const std::string_view name = input.substr(0, zero);
  const std::string_view patterns = input.substr(zero + 1);
  const bool matches = dovra::MatchesPattern(name, patterns);
  dovra::fuzz::Require(matches == MatchesReference(name, patterns), "MatchesPattern agrees with the DOS rules",
                       "name \"" + std::string(name) + "\" patterns \"" + std::string(patterns) + "\" gave " +
                           (matches ? "match" : "no match"));
  return 0;
}
