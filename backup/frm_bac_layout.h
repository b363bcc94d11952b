#pragma once
// The first row of frmBac, the heading "Select files not to backup" and the byte figure,
// decided without a widget: this system's faces draw the heading wider than the design's, and
// it ran into the figure ("backup5 459 bytes").

#include <cstdint>
#include <functional>

#include "backup/backup_set.h"

namespace dovra {

// Where the row's parts may go, in pixels of the dialog.
struct HeadingRowRoom {
  int headingLeft = 0;        // the heading's design left
  int bytesLeft = 0;          // the figure's design left
  int right = 0;              // where the row ends
  int gap = 0;                // at least this much between the heading's text and the figure
  double designPoints = 0;    // the heading's design size
  double smallestPoints = 0;  // the heading is never drawn smaller
};

struct HeadingRow {
  double headingPoints = 0;  // the heading's size
  int headingWidth = 0;      // the width of its text at that size
  int bytesLeft = 0;         // where the figure begins
};

// The heading at its design size where the row holds it, the gap and a figure `bytesWidth`
// wide, else half a point smaller at a time down to the smallest size; `headingWidth`
// measures the heading's text at a size in points. The figure begins at its design left, or
// further left where it would run past the row's end, but never before the gap after the
// heading: the two never overlap, and at the smallest size the figure may run past the end.
HeadingRow LayHeadingRow(const std::function<int(double points)>& headingWidth, int bytesWidth,
                         const HeadingRowRoom& room);

// The largest amount the figure can show for `set` as entries are left out: every entry
// with a negative count left out, or every one with a positive count (shown without sign).
int64_t WidestNeededBytes(const BackupSet& set);

}  // namespace dovra
