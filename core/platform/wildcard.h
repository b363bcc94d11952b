#pragma once
// DOS wildcard patterns: '*' any run of characters, '?' one character, case ignored.
// "*.*" matches every name, also one without a dot; "*." matches names without a dot.
// Several patterns may be joined by ';'; a name matching any of them matches.

#include <string_view>

namespace dovra {

bool MatchesPattern(std::string_view name, std::string_view patterns);

}  // namespace dovra
