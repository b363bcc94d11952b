/*
 * Checks the conversion between twips and pixels at a given dpi, the variants that take the dpi
 * from the primary screen, and the placing of a widget in twips. An inch is 1440 twips, so at 96
 * dpi a pixel is 15 twips. The screen and widget cases need the Qt application to exist before
 * they run.
 */
#include "toolkit/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace dovra {
namespace {

// Results round to the nearest whole number: 9504 / 15 = 633.6 gives 634.
TEST(Twips, AnInchIsTheDpiInPixels) {
  EXPECT_EQ(TwipsToPixels(1440, 96), 96);
  EXPECT_EQ(TwipsToPixels(1440, 120), 120);
  EXPECT_EQ(TwipsToPixels(15, 96), 1);
  EXPECT_EQ(PixelsToTwips(96, 96), 1440);
  EXPECT_EQ(PixelsToTwips(1, 96), 15);
  // The main window's design width.
  EXPECT_EQ(TwipsToPixels(9504, 96), 634);
}

TEST(Twips, PixelsSurviveTheRoundTripAtEveryCommonDpi) {
  for (double dpi : {96.0, 120.0, 144.0, 192.0}) {
    SCOPED_TRACE(dpi);
    // Holds because rounding to whole twips shifts a value by at most half a twip, while a pixel
    // is 7.5 twips even at 192 dpi.
    for (int px = -50; px <= 3000; ++px) ASSERT_EQ(TwipsToPixels(PixelsToTwips(px, dpi), dpi), px) << px;
  }
}

TEST(Twips, TwipsComeBackWithinHalfAPixel) {
  for (int twips = 0; twips <= 20000; twips += 7) {
    const int back = PixelsToTwips(TwipsToPixels(twips, 96), 96);
    // Rounding to a pixel loses at most 7.5 of its 15 twips: 7 twips become pixel 0 and come back
    // as 0.
    ASSERT_LE(std::abs(back - twips), 8) << twips;
  }
}

TEST(Twips, ValuesNearTheEndsOfIntConvertWithoutOverflow) {
  struct Case {
    const char* name;
    int pixels;
    int twips;
  } cases[] = {
      {"32,767 pixels", 32767, 491505},
      {"beyond int in twips", 2147483647, 2147483647},
      {"below int in twips", -2147483647 - 1, -2147483647 - 1},
  };
  // Results outside int stop at its limits instead of wrapping.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelsToTwips(c.pixels, 96), c.twips);
  }
  EXPECT_EQ(TwipsToPixels(2147483647, 96), 143165576);
  // The exact quotient is about -143165576.53, so the nearest pixel is the lower one.
  EXPECT_EQ(TwipsToPixels(-2147483647 - 1, 96), -143165577);
}

TEST(Twips, ScreenConversionsUseTheScreensLogicalDpi) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_DOUBLE_EQ(ScreenDpiX(), screen->logicalDotsPerInchX());
  EXPECT_DOUBLE_EQ(ScreenDpiY(), screen->logicalDotsPerInchY());
  EXPECT_EQ(TwipsToPixelsX(1440), TwipsToPixels(1440, ScreenDpiX()));
  EXPECT_EQ(PixelsToTwipsY(100), PixelsToTwips(100, ScreenDpiY()));
}

TEST(Twips, PlaceAndReadBack) {
  QWidget parent;
  QWidget child(&parent);
  PlaceTwips(&child, 1920, 840, 8412, 4368);
  const QRect twips = TwipsRect(&child);
  // The widget stores whole pixels, so a twip value may come back up to a pixel off.
  const int pixelX = PixelsToTwipsX(1), pixelY = PixelsToTwipsY(1);
  EXPECT_NEAR(twips.left(), 1920, pixelX);
  EXPECT_NEAR(twips.top(), 840, pixelY);
  EXPECT_NEAR(twips.width(), 8412, pixelX);
  EXPECT_NEAR(twips.height(), 4368, pixelY);
  EXPECT_EQ(child.geometry(), QRect(TwipsToPixelsX(1920), TwipsToPixelsY(840), TwipsToPixelsX(8412),
                                    TwipsToPixelsY(4368)));
}

TEST(Twips, NegativeSizesOfATinyWindowBecomeZero) {
  QWidget parent;
  QWidget child(&parent);
  PlaceTwips(&child, 100, 200, -3000, -1);
  EXPECT_EQ(child.width(), 0);
  EXPECT_EQ(child.height(), 0);
  EXPECT_EQ(child.x(), TwipsToPixelsX(100));
}

}  // namespace
}  // namespace dovra
