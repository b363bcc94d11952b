#include "dialogs/zip_names.h"

#include <algorithm>
#include <cctype>

namespace dovra {

namespace {

bool EndsInZip(const std::string& path) {
  if (path.size() < 3) return false;
  std::string last = path.substr(path.size() - 3);
  for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return last == "ZIP";
}

}  // namespace

void ListZipNames(const std::string& archivePath, std::vector<std::string>& names, int& count) {
  constexpr size_t kSlotStep = 10;
  names.assign(kSlotStep + 1, std::string());
  if (!EndsInZip(archivePath)) return;
  std::vector<std::string> found = ZipNamesLastFirstOfFile(archivePath);
  count = static_cast<int>(found.size());
  names.resize(std::max(names.size(), (found.size() + kSlotStep - 1) / kSlotStep * kSlotStep + 1));
  std::move(found.begin(), found.end(), names.begin() + 1);
}

}  // namespace dovra
