#pragma once
// Places and sizes in twips (1440 per inch), converted with the screen's logical DPI so that
// a form keeps its proportions on a screen of any density.

#include <QRect>

class QWidget;

namespace dovra {

inline constexpr int kTwipsPerInch = 1440;

// Pure conversions at a given DPI, rounded to the nearest whole unit (halves away from 0),
// worked out in double precision; a result beyond int's range becomes its nearest end.
int TwipsToPixels(int twips, double dpi);
int PixelsToTwips(int pixels, double dpi);

// The primary screen's logical DPI across and down; 96 when there is no screen.
double ScreenDpiX();
double ScreenDpiY();

int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);

// Places `widget` inside its parent. A negative width or height (a window made very small)
// is taken as 0, so no layout formula can fail.
void PlaceTwips(QWidget* widget, int left, int top, int width, int height);
// The widget's place inside its parent, back in twips.
QRect TwipsRect(const QWidget* widget);

}  // namespace dovra
