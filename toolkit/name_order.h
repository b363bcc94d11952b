#pragma once
// The order in which the list boxes show names: alphabetical with the case of every letter
// ignored (not only A to Z), names that differ in case alone by their bytes.

#include <string>
#include <vector>

namespace dovra {

// The text a name is ordered by: every letter case-folded ("_" comes before the letters).
std::string CaseIgnoringKey(const std::string& name);

// The positions of `names` in that order (ties by the bytes of the name): names[order[0]]
// comes first.
std::vector<size_t> CaseIgnoringOrder(const std::vector<std::string>& names);

}  // namespace dovra
