/*
 * Converts between twips and pixels, one axis at a time. The X and Y helpers fetch the primary
 * screen's DPI on every call and hand it to the pure conversions, which share one rounding step.
 * Widget placement and its reverse are built on those helpers.
 */
#include "toolkit/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace dovra {

namespace {

constexpr double kFallbackDpi = 96.0;

// Rounded half away from 0, and held inside int's range.
int RoundedToInt(double v) {
  constexpr double kMax = std::numeric_limits<int>::max();
  constexpr double kMin = std::numeric_limits<int>::min();
  // NaN is the one value unequal to itself, as from 0 / 0. It is caught before the clamp, which
  // would pass it on to a cast that is undefined for it.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), kMin, kMax));
}

}  // namespace

int TwipsToPixels(int twips, double dpi) { return RoundedToInt(static_cast<double>(twips) * dpi / kTwipsPerInch); }

// A round trip may drift: 1000 twips at 96 DPI are 66.67, so 67 pixels, which come back as 1005.
int PixelsToTwips(int pixels, double dpi) { return RoundedToInt(static_cast<double>(pixels) * kTwipsPerInch / dpi); }

double ScreenDpiX() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchX() : kFallbackDpi;
}

double ScreenDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : kFallbackDpi;
}

int TwipsToPixelsX(int twips) { return TwipsToPixels(twips, ScreenDpiX()); }
int TwipsToPixelsY(int twips) { return TwipsToPixels(twips, ScreenDpiY()); }
int PixelsToTwipsX(int pixels) { return PixelsToTwips(pixels, ScreenDpiX()); }
int PixelsToTwipsY(int pixels) { return PixelsToTwips(pixels, ScreenDpiY()); }

void PlaceTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(std::max(width, 0)),
                      TwipsToPixelsY(std::max(height, 0)));
}

QRect TwipsRect(const QWidget* widget) {
  const QRect g = widget->geometry();
  return QRect(PixelsToTwipsX(g.x()), PixelsToTwipsY(g.y()), PixelsToTwipsX(g.width()),
               PixelsToTwipsY(g.height()));
}

}  // namespace dovra
