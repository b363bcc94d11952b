#pragma once
// DOS wildcard patterns: '*' any run of characters, '?' exactly one character (one UTF-8
// sequence), case ignored for every letter (case_fold.h). "*.*" matches every name, also one without a dot (a pattern ending in ".*" lets
// the name end without an extension); "*." matches names without a dot (a pattern ending
// in a dot asks for a name without one). Several patterns may be joined by ';', blanks
// around each are ignored; a name matching any of them matches. An empty pattern matches
// nothing.

#include <string_view>

namespace dovra {

// Whether `name` (one file name, no folder) matches one of `patterns`. No allocation: it is
// called for every name of a folder listing.
bool MatchesPattern(std::string_view name, std::string_view patterns);

}  // namespace dovra
