#include "mainwin/window_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dovra {
namespace {

// A sum of twips as an int, never below 0 and never past the int range.
int ClampedSize(int64_t twips) {
  return static_cast<int>(std::clamp<int64_t>(twips, 0, std::numeric_limits<int>::max()));
}

}  // namespace

MainLayout DesignLayout() {
  MainLayout d;
  d.Dir1 = {0, 840, 1812, 4344};
  d.List1 = {1920, 840, 8412, 4368};
  d.lblProCentBar = {0, 5280, 1812, 252};
  d.lblStatus = {1920, 5280, 8412, 252};
  d.cmdSort = {120, 5640, 732, 372};
  d.lblSortStatus = {960, 5760, 1092, 252};
  d.cmdAll = {2160, 5640, 972, 372};
  d.chkdetails = {3480, 5640, 972, 312};
  d.Label1 = {4440, 5760, 732, 252};
  d.lblVolume = {5160, 5640, 1572, 372};
  d.chkMenu = {6960, 5640, 972, 372};
  // Ours: right of Menu, to the list's right edge.
  d.lblNotShown = {8052, 5760, 2280, 252};
  return d;
}

MainLayout ArrangeLayout(const MainLayout& design, int windowWidth, int windowHeight,
                         const HeightTaken& dirHeightTaken) {
  MainLayout m = design;
  const int64_t asked = int64_t{windowHeight} - m.Dir1.top - 2 * int64_t{m.lblProCentBar.height} -
                        2 * int64_t{m.cmdSort.height} - 300;
  m.Dir1.height = ClampedSize(asked);
  if (dirHeightTaken) m.Dir1.height = ClampedSize(dirHeightTaken(m.Dir1.height));
  m.List1.height = m.Dir1.height;

  m.lblProCentBar.top = ClampedSize(int64_t{m.Dir1.top} + m.Dir1.height + 100);
  m.lblStatus.top = m.lblProCentBar.top;
  const int64_t row = int64_t{m.lblStatus.top} + m.lblStatus.height + 100;
  m.cmdSort.top = ClampedSize(row);
  m.cmdAll.top = ClampedSize(row);
  m.chkdetails.top = ClampedSize(row + 25);
  m.chkMenu.top = ClampedSize(row + 25);
  m.lblVolume.top = m.chkdetails.top;
  m.Label1.top = ClampedSize(int64_t{m.chkdetails.top} + 100);
  m.lblSortStatus.top = ClampedSize(int64_t{m.chkdetails.top} + 50);
  m.lblNotShown.top = m.lblSortStatus.top;

  m.List1.width = ClampedSize(int64_t{windowWidth} - m.Dir1.left - m.Dir1.width - 300);
  // The status line ends where the list ends, so it stays inside the window; a line longer
  // than that (64-bit free space) is drawn smaller by the panel itself.
  m.lblStatus.width = m.List1.width;
  m.lblNotShown.width = ClampedSize(int64_t{m.List1.left} + m.List1.width - m.lblNotShown.left);
  return m;
}

TwipRect FitPlaceToArea(int64_t left, int64_t top, int64_t width, int64_t height, const TwipRect& area) {
  const auto fit = [](int64_t start, int64_t size, int64_t areaStart, int64_t areaSize) {
    size = std::clamp<int64_t>(size, 0, std::max<int64_t>(areaSize, 0));
    start = std::clamp<int64_t>(start, areaStart, areaStart + std::max<int64_t>(areaSize, 0) - size);
    return std::pair{static_cast<int>(start), static_cast<int>(size)};
  };
  const auto [x, w] = fit(left, width, area.left, area.width);
  const auto [y, h] = fit(top, height, area.top, area.height);
  return TwipRect{x, y, w, h};
}

}  // namespace dovra
