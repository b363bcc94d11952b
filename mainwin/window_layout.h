#pragma once
// The sums that place the main window's controls when its size changes. Twips throughout.

#include <cstdint>
#include <functional>

namespace dovra {

struct TwipRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TwipRect&) const = default;
};

// The controls whose places follow the window's size.
struct MainLayout {
  TwipRect Dir1, List1, lblProCentBar, lblStatus, cmdSort, cmdAll, chkdetails, chkMenu,
      lblVolume, Label1, lblSortStatus, lblNotShown;
  bool operator==(const MainLayout&) const = default;
};

// The design places of these controls.
MainLayout DesignLayout();

// Maps the height asked of the tree to the height it takes (a list box may keep whole
// lines only). Empty: it takes what it is asked.
using HeightTaken = std::function<int(int requested)>;

// The places for a window of the given outer size: the tree and the list grow with the
// window, the rows below them follow, the status line is as wide as the list and the note
// of files not shown reaches to the list's right edge; everything else keeps `design`. A window too small
// for the sums gives sizes of 0, never negative ones. List1 gets the height the tree took.
MainLayout ArrangeLayout(const MainLayout& design, int windowWidth, int windowHeight,
                         const HeightTaken& dirHeightTaken = {});

// A stored window place (twips, any 32-bit values) fitted to the screen area it may take:
// no wider or taller than the area, moved inside it where it would stand out. A place that
// fits already comes back unchanged. Sums in 64 bits, so no value overflows; an area that is
// empty gives the place as the area.
TwipRect FitPlaceToArea(int64_t left, int64_t top, int64_t width, int64_t height, const TwipRect& area);

}  // namespace dovra
