/*
 * Fits the heading and the byte figure into one row by trying smaller heading sizes, and finds the
 * widest figure to keep room for.
 */
#include "backup/frm_bac_layout.h"

#include <algorithm>

namespace dovra {

HeadingRow LayHeadingRow(const std::function<int(double points)>& headingWidth, int bytesWidth,
                         const HeadingRowRoom& room) {
  HeadingRow row;
  row.headingPoints = room.designPoints;
  for (;;) {
    row.headingWidth = headingWidth(row.headingPoints);
    const int afterHeading = room.headingLeft + row.headingWidth + room.gap;
    // From 7.8 points with a floor of 6, the sizes tried are 7.8, 7.3, 6.8 and 6.3; the next, 5.8,
    // would be below the floor.
    if (afterHeading + bytesWidth <= room.right || row.headingPoints - 0.5 < room.smallestPoints) {
      row.bytesLeft = std::max(afterHeading, std::min(room.bytesLeft, room.right - bytesWidth));
      return row;
    }
    row.headingPoints -= 0.5;
  }
}

int64_t WidestNeededBytes(const BackupSet& set) {
  int64_t growing = 0;
  int64_t shrinking = 0;
  for (const BackupEntry& e : set.entries) (e.netBytes > 0 ? growing : shrinking) += e.netBytes;
  // Net bytes of 500, 300 and -200 give 800 against 200, so 800.
  return std::max(growing, -shrinking);
}

}  // namespace dovra
