#include "mainwin/file_list_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace dovra {
namespace {

// Blanks that bring `text` to the width of n letters "A"; 0 when it is that wide already.
size_t BlanksToWidth(const std::string& text, int n, const TextWidth& width) {
  const double blank = width(" ");
  if (!(blank > 0)) return 0;
  const double b = std::nearbyint((n * width("A") - width(text)) / blank);  // halves to even
  if (!(b > 0)) return 0;
  return static_cast<size_t>(std::min(b, 1e6));
}

}  // namespace

std::string PadToWidth(const std::string& text, int n, const TextWidth& width) {
  return text + std::string(BlanksToWidth(text, n, width), ' ');
}

std::string AlignRightToWidth(const std::string& text, int n, const TextWidth& width) {
  return std::string(BlanksToWidth(text, n, width), ' ') + text;
}

namespace {

const char* const kFieldGap = "  ";

// PadToWidth, or two blanks when the text runs past the next field's place.
std::string PadToField(const std::string& text, int n, const TextWidth& width) {
  if (n * width("A") < width(text)) return text + kFieldGap;
  return PadToWidth(text, n, width);
}

// `line` and the next field's text, with two blanks between them where no blank would stand
// there: a field that fills its place to the last blank (every time in a fixed-width font)
// would otherwise run into the next.
std::string FollowedBy(std::string line, const std::string& next) {
  if (!line.empty() && !next.empty() && line.back() != ' ' && next.front() != ' ') line += kFieldGap;
  return line + next;
}

}  // namespace

std::string DetailsLineFromInfo(const std::string& name, const FileInfo& info, const TextWidth& width) {
  std::string line = PadToField(name, 20, width);
  line = PadToField(FollowedBy(line, AlignRightToWidth(info.size, 8, width)), 30, width);
  line = PadToField(FollowedBy(line, TrimBlanks(info.date)), 40, width);
  line = PadToField(FollowedBy(line, TrimBlanks(info.time)), 48, width);
  return FollowedBy(line, TrimBlanks(info.attributes));
}

std::string DetailsLine(const DirEntry& entry, const TextWidth& width) {
  return DetailsLineFromInfo(entry.name, GetFileInfo(entry), width);
}

int ListColumnCount(double listWidthTwips, int16_t& charsPerColumn, const TextWidth& width, bool details) {
  if (charsPerColumn == 0) charsPerColumn = 20;
  if (details) return 1;
  // A negative count from a damaged settings file measures as the empty text.
  const double columnWidth = std::nearbyint(width(std::string(std::max<int16_t>(charsPerColumn, 0), 'O')));
  const double listWidth = std::nearbyint(listWidthTwips);
  if (!(columnWidth > 0) || !(listWidth > 0)) return 1;
  const double k = std::trunc(listWidth / columnWidth);
  return static_cast<int>(std::min(k, static_cast<double>(std::numeric_limits<int>::max() - 1))) + 1;
}

std::string SortModeCaption(int16_t sortMode) {
  switch (sortMode) {
    case 1: return "(Name)";
    case 2: return "(Extension)";
    default: return "";
  }
}

int16_t NextSortMode(int16_t sortMode) { return static_cast<int16_t>((int{sortMode} + 1) % 3); }

std::vector<std::string> SortedListNames(const std::vector<std::string>& names, int16_t sortMode) {
  std::vector<std::string> sorted;
  sorted.reserve(names.size() + 1);
  sorted.emplace_back();  // SortFileNames counts from 1
  sorted.insert(sorted.end(), names.begin(), names.end());
  SortFileNames(sorted, static_cast<int>(names.size()), sortMode);
  sorted.erase(sorted.begin());
  return sorted;
}

std::vector<size_t> SortedListOrder(const std::vector<std::string>& names, int16_t sortMode) {
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (sortMode == 0) return order;
  std::unordered_map<std::string_view, size_t> position;
  position.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) position.emplace(names[i], i);
  const std::vector<std::string> sorted = SortedListNames(names, sortMode);
  for (size_t i = 0; i < sorted.size(); ++i) order[i] = position.at(sorted[i]);
  return order;
}

std::string FullPath(const std::string& treePath, const std::string& name) {
  return CollapsedPath(treePath + "\\" + name);
}

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace dovra
