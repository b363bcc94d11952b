#pragma once
// The order in which the list boxes show names: alphabetical in the user's language with the
// case of every letter ignored ("Ärger" among the A's in English or German), names that
// differ in case alone by their bytes. Without a language (the C locale) English is taken.

#include <string>
#include <vector>

namespace dovra {

// The positions of `names` in that order: names[order[0]] comes first.
std::vector<size_t> CaseIgnoringOrder(const std::vector<std::string>& names);

}  // namespace dovra
