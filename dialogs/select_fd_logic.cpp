#include "dialogs/select_fd_logic.h"

#include <cstddef>
#include <vector>

namespace dovra {

namespace {

constexpr size_t kWholeUpTo = 25;
constexpr size_t kHeadKept = 5;
constexpr size_t kTailKept = 25;

// Byte offsets where each character of UTF-8 text starts (a stray byte counts as one).
std::vector<size_t> CharacterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || starts.empty()) starts.push_back(i);
  }
  return starts;
}

}  // namespace

std::string SelectedPathCaption(const std::string& path) {
  const std::vector<size_t> starts = CharacterStarts(path);
  if (starts.size() <= kWholeUpTo) return path;
  return path.substr(0, starts[kHeadKept]) + "..." + path.substr(starts[starts.size() - kTailKept]);
}

}  // namespace dovra
