#pragma once
// The decisions of the file list that need no widget: padding measured in the window's
// font, the details line, the column count, the sort mode and its caption.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_helpers.h"

namespace dovra {

// Width of a text on the screen in twips, in the window's font.
using TextWidth = std::function<double(std::string_view)>;

// `text` followed (Pad) or preceded (AlignRight) by as many blanks as bring its width to
// that of n letters "A": B = (n * width("A") - width(text)) / width(" "), rounded half to
// even. B <= 0 (or a blank of no width) gives `text` unchanged: it is never cut.
std::string PadToWidth(const std::string& text, int n, const TextWidth& width);
std::string AlignRightToWidth(const std::string& text, int n, const TextWidth& width);

// The details line of one file: name padded to 20, grouped length right-aligned to 8, padded
// to 30, date, padded to 40, time, padded to 48, attribute letters (outer blanks removed
// from date, time and letters). Where a field runs past the place of the next, or fills it
// so that no blank is left before the next field's text (the time in a fixed-width font), two
// blanks stand between them instead of the padding; other lines are not changed.
std::string DetailsLineFromInfo(const std::string& name, const FileInfo& info, const TextWidth& width);
// The same for the entry a listing gave of the file; asks the disk nothing.
std::string DetailsLine(const DirEntry& entry, const TextWidth& width);

// The columns of the list: K + 1, where K = round(listWidth) / W with the remainder dropped
// and W = width of charsPerColumn letters "O", rounded; K = 0 in details mode or when W is 0.
// A charsPerColumn of 0 becomes 20 first (changed in place, so the next write keeps it).
int ListColumnCount(double listWidthTwips, int16_t& charsPerColumn, const TextWidth& width, bool details);

// "(Name)" for 1, "(Extension)" for 2, "" for any other mode.
std::string SortModeCaption(int16_t sortMode);
// (sortMode + 1) mod 3, the remainder taking the sign of the dividend: 0 -> 1 -> 2 -> 0,
// 5 -> 0, -2 -> -1.
int16_t NextSortMode(int16_t sortMode);

// The names in list order: unchanged for mode 0, by extension for 2, by name otherwise.
std::vector<std::string> SortedListNames(const std::vector<std::string>& names, int16_t sortMode);
// The same order as positions in `names` (which holds no name twice).
std::vector<size_t> SortedListOrder(const std::vector<std::string>& names, int16_t sortMode);

// The tree's path, a backslash and the name, doubled backslashes made single.
std::string FullPath(const std::string& treePath, const std::string& name);

// `text` without leading and trailing blanks.
std::string TrimBlanks(std::string_view text);

}  // namespace dovra
