/*
 * Tests a name against a pattern list in place, on string views. The list is split at each
 * semicolon, each trimmed piece is checked for the DOS dot forms, and what remains goes to a
 * backtracking matcher that must consume the whole name.
 */
#include "core/platform/wildcard.h"

#include "core/platform/blanks.h"
#include "core/platform/case_fold.h"

namespace dovra {

namespace {

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// '*' and '?' over the whole name, a character at a time (a UTF-8 sequence is one),
// remembering only the last star: a later star can take every shorter split the earlier
// one could, so one back-track point is enough.
bool Glob(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size() && IsAscii(pattern[p]) && IsAscii(name[n])) {
      if (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n])) {
        ++p;
        ++n;
        continue;
      }
    } else if (p < pattern.size()) {
      // Reached when either side is not ASCII; the positions move on copies, so a mismatch leaves
      // p and n untouched.
      size_t nextP = p, nextN = n;
      const char32_t wanted = NextCharacter(pattern, nextP);
      const char32_t seen = NextCharacter(name, nextN);
      if (wanted == U'?' || wanted == seen || FoldCase(wanted) == FoldCase(seen)) {
        p = nextP;
        n = nextN;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    // The star takes one more whole character, never half a sequence: for "a.b.c" and "*.c" it
    // grows from "" to "a.b".
    NextCharacter(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchesOne(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return false;
  if (pattern == "*.*" || pattern == "*") return true;
  if (pattern.ends_with(".*")) {
    // "read.*" matches "read.txt" here and "read" through the stem below.
    if (Glob(name, pattern)) return true;
    std::string_view stem = pattern.substr(0, pattern.size() - 2);
    return name.find('.') == std::string_view::npos && Glob(name, stem);
  }
  // A pattern of dots alone, such as "..", is compared literally; dropping its last dot would stop
  // it matching "..".
  const bool onlyDots = pattern.find_first_not_of('.') == std::string_view::npos;
  if (pattern.back() == '.' && !onlyDots) {
    return name.find('.') == std::string_view::npos && Glob(name, pattern.substr(0, pattern.size() - 1));
  }
  return Glob(name, pattern);
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view patterns) {
  while (true) {
    size_t semicolon = patterns.find(';');
    // Without a semicolon, substr up to npos takes the whole rest.
    if (MatchesOne(name, TrimmedBy(patterns.substr(0, semicolon), IsBlankOrTab))) return true;
    if (semicolon == std::string_view::npos) return false;
    patterns.remove_prefix(semicolon + 1);
  }
}

}  // namespace dovra
