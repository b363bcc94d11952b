/*
 * Tests how the main window's controls are placed for a given size and how a stored window place
 * is fitted to the screen. ArrangeLayout starts from DesignLayout and gives the tree the height
 * left over by the fixed rows; the list takes the same height, and the rows below are stacked from
 * there. An optional HeightTaken callback tells what height the tree really took of the one
 * requested.
 */
#include "mainwin/window_layout.h"

#include <gtest/gtest.h>

namespace dovra {
namespace {

// Every rectangle of a layout, for checks that hold for all of them.
std::vector<TwipRect> AllRects(const MainLayout& m) {
  // The order matters: a later test picks out List1, lblStatus and lblNotShown by their indexes 1,
  // 3 and 11, and the tree and list as those below 2.
  return {m.Dir1,   m.List1,  m.lblProCentBar, m.lblStatus, m.cmdSort,      m.cmdAll,
          m.chkdetails, m.chkMenu, m.lblVolume, m.Label1, m.lblSortStatus, m.lblNotShown};
}

TEST(ArrangeLayout, DesignSizeGivesTheSums) {
  const MainLayout design = DesignLayout();
  const MainLayout m = ArrangeLayout(design, 9504, 6096);
  // 6096 - 840 - 2 * 252 - 2 * 372 - 300
  EXPECT_EQ(m.Dir1, (TwipRect{0, 840, 1812, 3708}));
  // The list is 7392 wide and ends at 1920 + 7392 = 9312, the edge that lblStatus and lblNotShown
  // must meet too; the latter gets 9312 - 8052 = 1260.
  EXPECT_EQ(m.List1, (TwipRect{1920, 840, 9504 - 0 - 1812 - 300, 3708}));
  EXPECT_EQ(m.lblProCentBar, (TwipRect{0, 4648, 1812, 252}));
  EXPECT_EQ(m.lblStatus, (TwipRect{1920, 4648, 9504 - 0 - 1812 - 300, 252})) << "ends where the list ends";
  const int row = 4648 + 252 + 100;
  EXPECT_EQ(m.cmdSort, (TwipRect{120, row, 732, 372}));
  EXPECT_EQ(m.cmdAll, (TwipRect{2160, row, 972, 372}));
  EXPECT_EQ(m.chkdetails, (TwipRect{3480, row + 25, 972, 312}));
  EXPECT_EQ(m.chkMenu, (TwipRect{6960, row + 25, 972, 372}));
  EXPECT_EQ(m.lblVolume, (TwipRect{5160, row + 25, 1572, 372}));
  EXPECT_EQ(m.Label1, (TwipRect{4440, row + 125, 732, 252}));
  EXPECT_EQ(m.lblSortStatus, (TwipRect{960, row + 75, 1092, 252}));
  EXPECT_EQ(m.lblNotShown, (TwipRect{8052, row + 75, 1920 + 9504 - 1812 - 300 - 8052, 252})) << "to the list's edge";
}

TEST(ArrangeLayout, TinyWindowsGiveNoNegativeSizes) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"minimised", 0, 0}, {"tiny", 100, 100}, {"negative", -500, -500}, {"narrow and tall", 50, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MainLayout m = ArrangeLayout(DesignLayout(), c.width, c.height);
    for (const TwipRect& r : AllRects(m)) {
      EXPECT_GE(r.width, 0);
      EXPECT_GE(r.height, 0);
      EXPECT_GE(r.top, 0);
    }
    // Every case is narrower than the 1812 + 300 taken off the width, so the difference is
    // negative and must be cut to 0.
    EXPECT_EQ(m.List1.width, 0);
    EXPECT_EQ(m.List1.height, m.Dir1.height);
    // The rows below the tree never climb into it.
    EXPECT_GE(m.lblProCentBar.top, m.Dir1.top + m.Dir1.height);
    EXPECT_GT(m.cmdSort.top, m.lblStatus.top);
  }
  EXPECT_EQ(ArrangeLayout(DesignLayout(), 100, 100).Dir1.height, 0);
}

TEST(ArrangeLayout, ListAndRowsFollowTheHeightTheTreeTook) {
  // Stands for a tree that shows whole lines of 195 only. Of 3708 it takes 19 * 195 = 3705, so the
  // bar below moves up by 3, from 4648 to 4645.
  const HeightTaken wholeLines = [](int requested) { return requested / 195 * 195; };
  const MainLayout m = ArrangeLayout(DesignLayout(), 9504, 6096, wholeLines);
  EXPECT_EQ(m.Dir1.height, 3708 / 195 * 195);
  EXPECT_EQ(m.List1.height, m.Dir1.height);
  EXPECT_EQ(m.lblProCentBar.top, 840 + m.Dir1.height + 100);
}

TEST(ArrangeLayout, LeavesEveryOtherPlaceAsDesigned) {
  const MainLayout design = DesignLayout();
  const MainLayout m = ArrangeLayout(design, 20000, 15000);
  const auto a = AllRects(design);
  const auto b = AllRects(m);
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].left, b[i].left);
    if (i != 1 && i != 3 && i != 11) {
      EXPECT_EQ(a[i].width, b[i].width);  // only List1, the status line and the note change their widths
    }
    if (i >= 2) {
      EXPECT_EQ(a[i].height, b[i].height);  // and only the tree and the list their heights
    }
  }
  EXPECT_EQ(m.List1.width, 20000 - 1812 - 300);
  EXPECT_EQ(m.lblStatus.width, m.List1.width) << "the status line widens with the list";
  EXPECT_EQ(m.lblNotShown.left + m.lblNotShown.width, m.List1.left + m.List1.width) << "the note ends with the list";
}

// The size is cut to the area first, then the place is moved until the whole window lies inside.
// In the third case the area ends at 19200 and 360 + 11000 = 11360, which gives left 9696 and top
// 5264. Places near the ends of 32 bits must not wrap when a size is added, and a negative size
// becomes 0 while its place stays.
TEST(FitPlaceToArea, AStoredPlaceIsFittedToTheScreenArea) {
  const TwipRect area{0, 360, 19200, 11000};
  struct Case {
    const char* name;
    int64_t left, top, width, height;
    TwipRect fitted;
  } cases[] = {
      {"fits: unchanged", 1560, 1896, 9504, 6096, {1560, 1896, 9504, 6096}},
      {"32,767 pixels wide and high", 1560, 1896, 491505, 491505, {0, 360, 19200, 11000}},
      {"standing out to the right and below", 15000, 9000, 9504, 6096, {19200 - 9504, 11360 - 6096, 9504, 6096}},
      {"left of and above the area", -5000, 0, 9504, 6096, {0, 360, 9504, 6096}},
      {"near the ends of 32 bits", 2147483000, 2147483000, 2147483647, 2147483647, {0, 360, 19200, 11000}},
      {"the lowest 32-bit values", -2147483647 - 1, -2147483647 - 1, 9504, 6096, {0, 360, 9504, 6096}},
      {"negative size", 100, 500, -20, -1, {100, 500, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitPlaceToArea(c.left, c.top, c.width, c.height, area), c.fitted);
  }
}

}  // namespace
}  // namespace dovra
