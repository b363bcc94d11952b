/*
 * Tests a caption panel that can also serve as a progress bar, then a check box and a pair of
 * option buttons. With shrinking on, a caption too wide for the panel gives up its runs of blanks
 * and after that gets a narrower font, while the stored caption, the panel's own font and the tool
 * tip stay as set. As a flood bar the panel clamps its percent, paints from the left and tells a
 * screen reader its value.
 */
#include "toolkit/panel3d.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "toolkit/check3d.h"
#include "toolkit/option3d.h"

namespace dovra {
namespace {

TEST(Panel3D, ShrinkToFitDrawsALongCaptionSmallerAndKeepsItWhole) {
  Panel3D panel;
  QFont font = panel.font();
  font.setPointSizeF(9);
  font.setBold(true);
  panel.setFont(font);
  panel.setShrinkToFit(true);
  const std::string shortCaption = " 3 file(s):  12 bytes";
  // No runs of blanks to give way first.
  const std::string longCaption =
      " 3 file(s): 3 346 bytes 2 Selected: 3 345 Free: 123 456 789 012 / 234 567 890 123 and some more";
  panel.setCaption(shortCaption);
  // Ten pixels more than the short caption needs, so there is no reason to shrink it.
  panel.resize(panel.captionFitWidth() + 10, 20);
  EXPECT_EQ(panel.captionFont().pointSizeF(), 9) << "a caption that fits keeps the panel's font";
  EXPECT_EQ(panel.toolTip().toStdString(), shortCaption);

  struct Case {
    const char* name;
    double share;  // of the width the long caption needs in the panel's font
  } cases[] = {{"a little too long", 0.9}, {"much too long", 0.75}, {"far too long: the floor", 0.2}};
  panel.setCaption(longCaption);
  const int fullWidth = panel.captionFitWidth();
  ASSERT_GT(fullWidth, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel.resize(static_cast<int>(fullWidth * c.share), 20);
    const QFont shown = panel.captionFont();
    // Narrowing may come from a smaller size or from condensed letters at the same size, so either
    // one passes.
    EXPECT_TRUE(shown.pointSizeF() < 9 || shown.stretch() == QFont::Condensed) << "a narrower font";
    EXPECT_GE(shown.pointSizeF(), Panel3D::kShrinkFloorPoints);
    // Shrinking stops at the floor. A caption still too wide there is accepted; at any larger size
    // it has to fit.
    EXPECT_TRUE(panel.captionFitWidth() <= panel.width() || shown.pointSizeF() == Panel3D::kShrinkFloorPoints)
        << panel.captionFitWidth() << " > " << panel.width() << " at " << shown.pointSizeF() << " pt";
    EXPECT_EQ(panel.caption(), longCaption) << "the text itself stays exact";
    EXPECT_EQ(panel.toolTip().toStdString(), longCaption);
  }
  EXPECT_EQ(panel.font().pointSizeF(), 9) << "the panel's own font is not changed";

  // Switching the mode off brings back the panel's font and also removes the tool tip that the
  // mode had set.
  panel.setShrinkToFit(false);
  EXPECT_EQ(panel.captionFont().pointSizeF(), 9);
  EXPECT_TRUE(panel.toolTip().isEmpty());
}

TEST(Panel3D, RunsOfBlanksGiveWayBeforeTheFontShrinks) {
  Panel3D panel;
  QFont font = panel.font();
  font.setPointSizeF(9);
  panel.setFont(font);
  panel.setShrinkToFit(true);
  const std::string caption = " 3 file(s):  3 346 bytes           2 Selected: 3 345              Free: 1 / 2";
  // Long runs are cut to two blanks, not one, so the parts of the caption stay apart. Single
  // blanks and the pair after the first colon are untouched.
  const std::string squeezed = " 3 file(s):  3 346 bytes  2 Selected: 3 345  Free: 1 / 2";
  panel.setCaption(caption);
  const int full = panel.captionFitWidth();
  // Wide enough for the squeezed text with one pixel to spare, yet too narrow for the caption as
  // given, which the assertion below confirms.
  panel.resize(panel.fitWidthFor(squeezed) + 1, 20);
  ASSERT_LT(panel.width(), full);
  EXPECT_EQ(panel.shownCaption(), squeezed);
  EXPECT_EQ(panel.captionFont().pointSizeF(), 9) << "the blanks made room enough";
  EXPECT_LE(panel.captionFitWidth(), panel.width());
  EXPECT_EQ(panel.caption(), caption);
  EXPECT_EQ(panel.toolTip().toStdString(), caption);

  // Given the room again, the panel must show the original blanks, so the squeezed text may not
  // replace the stored caption.
  panel.resize(full, 20);
  EXPECT_EQ(panel.shownCaption(), caption) << "a caption that fits is drawn as it is";
}

TEST(Panel3D, FloodPercentStaysWithinZeroAndHundred) {
  Panel3D panel;
  panel.setFloodType(true);
  const struct {
    int given;
    int kept;
  } cases[] = {{-5, 0}, {0, 0}, {42, 42}, {100, 100}, {250, 100}};
  for (const auto& c : cases) {
    panel.setFloodPercent(c.given);
    EXPECT_EQ(panel.floodPercent(), c.kept) << c.given;
  }
}

// Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38,
// 5 of 200 is 2.5 and gives 2. A count of zero gives 0 instead of a division by zero, and the last
// case needs 64-bit numbers.
TEST(FloodPercent, ShareDoneToTheNearestPercentHalvesToEven) {
  struct Case {
    int64_t done, count;
    int percent;
  };
  const Case cases[] = {{1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {1, 8, 12}, {3, 8, 38}, {0, 5, 0}, {1, 0, 0},
                        {30000, 30000, 100}, {1, 200, 0}, {3, 200, 2}, {5, 200, 2}, {int64_t{1} << 40, int64_t{1} << 41, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.count));
    EXPECT_EQ(FloodPercent(c.done, c.count), c.percent);
  }
}

TEST(Panel3D, FloodBarFillsFromTheLeft) {
  Panel3D panel;
  panel.resize(200, 20);
  panel.setFloodType(true);
  // Without the percent text, no letter can cover a sampled pixel.
  panel.setFloodShowPercent(false);
  panel.setFloodPercent(50);
  const QImage image = panel.grab().toImage();
  // At 50 percent the edge lies in the middle, so a quarter and three quarters of the width fall
  // on either side of it. Both are taken from the image's own width, which may exceed the panel's
  // on a scaled screen.
  const QColor left = image.pixelColor(image.width() / 4, 10);
  const QColor right = image.pixelColor(image.width() * 3 / 4, 10);
  EXPECT_NE(left, right);
  EXPECT_EQ(right, panel.palette().color(QPalette::Window));
}

TEST(Panel3D, AScreenReaderReadsTheWholeCaptionAsItChanges) {
  Panel3D panel;
  panel.resize(60, 20);
  panel.setShrinkToFit(true);
  // The same interface object is used through all the changes below, so it has to read the name
  // afresh at each query.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&panel);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::StaticText);
  EXPECT_TRUE(iface->text(QAccessible::Name).isEmpty());
  const std::string caption = " 3 file(s):  1 200 bytes           0 Selected: 0";
  panel.setCaption(caption);
  EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), caption) << "whole, not as drawn in a narrow panel";
  panel.setCaption("C:\\WORK\\*.*");
  EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "C:\\WORK\\*.*");
  panel.setAccessibleName("Path");
  EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Path") << "a name given comes first";
}

TEST(Panel3D, AScreenReaderReadsAFloodBarAsAProgressBar) {
  Panel3D bar;
  // Flood mode is what turns the role from static text into a progress bar, with a value from 0 to
  // 100.
  bar.setFloodType(true);
  bar.setAccessibleName("Progress");
  bar.setFloodPercent(42);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&bar);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
  EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), "Progress");
  EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), "42%");
  QAccessibleValueInterface* value = iface->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 42);
  EXPECT_EQ(value->maximumValue().toInt(), 100);
}

TEST(Panel3D, ClickComesOnRelease) {
  Panel3D panel;
  panel.resize(100, 20);
  int clicks = 0;
  QObject::connect(&panel, &Panel3D::clicked, [&] { ++clicks; });
  const QPoint inside(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, inside, panel.mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&panel, &press);
  // The press alone must not signal; the click is due when the button comes up inside the panel.
  EXPECT_EQ(clicks, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, panel.mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&panel, &release);
  EXPECT_EQ(clicks, 1);
}

TEST(CheckAndOption, CaptionsAndSilentValues) {
  Check3D check("Menu");
  int clicks = 0;
  QObject::connect(&check, &Check3D::clicked, [&] { ++clicks; });
  EXPECT_EQ(check.caption(), "Menu");
  // Setting the value by program is silent. The click that follows turns 1 back to 0 and signals
  // once.
  check.setValue(1);
  EXPECT_EQ(check.value(), 1);
  EXPECT_EQ(clicks, 0);
  check.click();
  EXPECT_EQ(check.value(), 0);
  EXPECT_EQ(clicks, 1);

  QWidget parent;
  // Both options share a parent, and that makes them exclude each other: clicking the second
  // clears the first.
  Option3D first("one", &parent), second("two", &parent);
  first.setValue(true);
  second.click();
  EXPECT_FALSE(first.value());
  EXPECT_TRUE(second.value());
}

}  // namespace
}  // namespace dovra
