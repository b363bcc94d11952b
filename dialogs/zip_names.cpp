/*
 * Fills the numbered slots the unzip question reads, judging an archive by the end of its path
 * alone. No dot is asked for, so "MYZIP" passes too.
 */
#include "dialogs/zip_names.h"

#include <algorithm>

#include "core/platform/case_fold.h"

namespace dovra {

namespace {

bool EndsInZip(const std::string& path) {
  if (path.size() < 3) return false;
  return UpperAscii(path.substr(path.size() - 3)) == "ZIP";
}

}  // namespace

void ListZipNames(const std::string& archivePath, std::vector<std::string>& names, int& count) {
  constexpr size_t kSlotStep = 10;
  names.assign(kSlotStep + 1, std::string());
  if (!EndsInZip(archivePath)) return;
  std::vector<std::string> found = ZipNamesLastFirstOfFile(archivePath);
  count = static_cast<int>(found.size());
  // Rounds up to whole tens plus the unused slot 0: 23 names give 32 / 10 * 10 + 1 = 31 slots, and
  // 10 or fewer keep the first 11.
  names.resize(std::max(names.size(), (found.size() + kSlotStep - 1) / kSlotStep * kSlotStep + 1));
  std::move(found.begin(), found.end(), names.begin() + 1);
}

}  // namespace dovra
