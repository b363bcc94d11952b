#pragma once
// How much is drawn in a part of a widget: the number of its dark pixels, so a test can tell
// whether a glyph's accent made it to the screen.

#include <QImage>
#include <QRect>
#include <QWidget>

namespace dovra::testing {

// The pixels of `area` (in `widget`'s coordinates) darker than mid-grey, in a picture of
// the widget as it is drawn now.
inline int InkIn(QWidget& widget, const QRect& area) {
  const QImage picture = widget.grab().toImage();
  const qreal scale = picture.devicePixelRatio();
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QPoint at(static_cast<int>(x * scale), static_cast<int>(y * scale));
      if (picture.rect().contains(at) && qGray(picture.pixel(at)) < 128) ++dark;
    }
  }
  return dark;
}

}  // namespace dovra::testing
