/*
 * Draws icons in code instead of loading image files. An ImageList holds drawing functions, and
 * icon() wraps one in a PictureEngine, which Qt asks to paint at the size and mode it needs. The
 * functions draw in a fixed 32 by 32 square, which PaintScaled maps onto the real rectangle. They
 * compose small helpers such as Shape, Box and Line, with later calls painting over earlier ones.
 * The helpers leave their pen and brush set on the painter, so each drawing step must choose its
 * own.
 */
#include "toolkit/image_list.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <stdexcept>

namespace dovra {

namespace {

// Side of the square the pictures are drawn in, with y growing downwards. Changing it rescales
// every picture, since their coordinates are written for 32.
constexpr double kGrid = 32.0;

// Paints a picture at any size; the disabled look is the picture in pale grey.
class PictureEngine : public QIconEngine {
 public:
  explicit PictureEngine(ImageList::Picture picture) : picture_(std::move(picture)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    if (mode == QIcon::Disabled) {
      // Fading needs pixels, so the disabled look goes through an image. It is made in device
      // pixels to stay sharp: a 16 by 16 rectangle at ratio 2 gets a 32 by 32 image.
      painter->drawImage(rect, Render(rect.size() * painter->device()->devicePixelRatio(), mode));
      return;
    }
    // PaintScaled moves and scales the painter, which belongs to the caller and must come back
    // unchanged.
    painter->save();
    PaintScaled(*painter, rect);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(Render(size, mode));
  }

  QIconEngine* clone() const override { return new PictureEngine(picture_); }

 private:
  // Fits the picture into the largest centred square, so it is never stretched. In a 48 by 32
  // rectangle the side is 32, the origin moves 8 to the right and the scale is 1.
  void PaintScaled(QPainter& painter, const QRect& rect) const {
    const double side = std::min(rect.width(), rect.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
    painter.scale(side / kGrid, side / kGrid);
    picture_(painter);
  }

  QImage Render(const QSize& size, QIcon::Mode mode) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing them keeps whatever the picture leaves bare
    // see-through.
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter before Fade changes the pixels and the image is returned.
      QPainter painter(&image);
      PaintScaled(painter, QRect(QPoint(0, 0), size));
    }
    if (mode == QIcon::Disabled) Fade(image);
    return image;
  }

  // Squeezes brightness into the upper half and halves the opacity: black becomes grey 128, white
  // stays 255, and alpha 255 becomes 127. Fully transparent pixels stay so.
  static void Fade(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        const int grey = 128 + qGray(c.rgb()) / 2;
        image.setPixelColor(x, y, QColor(grey, grey, grey, c.alpha() / 2));
      }
    }
  }

  ImageList::Picture picture_;
};

// The width is in grid units and scales with the picture: 1.2 comes out as 2.4 pixels in a 64
// pixel icon.
QPen Outline(const QColor& color, double width = 1.2) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Shape(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& line) {
  p.setPen(Outline(line));
  p.setBrush(fill);
  p.drawPath(path);
}

void Box(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& line) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  Shape(p, path, fill, line);
}

void Line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) {
  p.setPen(Outline(color, width));
  p.drawLine(a, b);
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  // Closing the path joins the last corner to the first, so the outline has no gap there.
  path.closeSubpath();
  return path;
}

// A bold arrow from `from` to `to` with a filled head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color, double width = 3.0) {
  // u points along the arrow and n across it. The two ends must differ, since the length is a
  // divisor. With width 3 the head is 6.6 long and reaches 4.95 to each side, and the shaft stops
  // at its base so that it does not blunt the tip.
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  const double head = width * 2.2;
  const QPointF base = to - u * head;
  Line(p, from, base, color, width);
  p.setPen(Outline(color, 1.0));
  p.setBrush(color);
  p.drawPath(Polygon({to, base + n * head * 0.75, base - n * head * 0.75}));
}

// A sheet of paper with a folded corner and a few lines of text.
void Page(QPainter& p, const QRectF& r, const QColor& lines = QColor(120, 140, 170)) {
  // The cut corner takes 30% of the width, and the flap drawn after the sheet fills that notch.
  const double fold = r.width() * 0.3;
  Shape(p,
        Polygon({r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold), r.bottomRight(),
                 r.bottomLeft()}),
        Qt::white, QColor(70, 80, 95));
  Shape(p, Polygon({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                    QPointF(r.right(), r.top() + fold)}),
        QColor(215, 222, 230), QColor(70, 80, 95));
  // Text starts below the fold and stops short of the lower edge. The 19 by 26 page of Edit, with
  // its top at 2, gets six lines, from 10.2 to 25.2.
  for (double y = r.top() + fold + 2.5; y < r.bottom() - 2; y += 3) {
    Line(p, QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y), lines, 1.1);
  }
}

void Floppy(QPainter& p, const QRectF& r) {
  // The drawing has its own 24 by 24 grid, scaled by the width alone, so r should be square. The
  // outline widths do not shrink with s.
  const double s = r.width() / 24.0;
  const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
  Shape(p, Polygon({at(0, 0), at(21, 0), at(24, 3), at(24, 24), at(0, 24)}), QColor(52, 101, 164), QColor(28, 56, 96));
  Box(p, QRectF(at(5, 0), at(18, 8)), 0.8 * s, QColor(200, 206, 212), QColor(90, 98, 108));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(52, 60, 70));
  p.drawRect(QRectF(at(13, 1.8), at(15.5, 6.2)));
  Box(p, QRectF(at(3.5, 12), at(20.5, 24)), 0.8 * s, Qt::white, QColor(28, 56, 96));
  Line(p, at(6, 16), at(18, 16), QColor(150, 160, 175), 1.0);
  Line(p, at(6, 19.5), at(18, 19.5), QColor(150, 160, 175), 1.0);
}

void HardDisk(QPainter& p) {
  Shape(p, Polygon({QPointF(6, 8), QPointF(26, 8), QPointF(30, 13), QPointF(2, 13)}), QColor(176, 184, 193),
        QColor(72, 80, 90));
  Box(p, QRectF(2, 13, 28, 11), 1.5, QColor(130, 140, 152), QColor(72, 80, 90));
  // Gives four slots, at 6, 8.5, 11 and 13.5.
  for (double x = 6; x <= 14; x += 2.5) Line(p, QPointF(x, 16.5), QPointF(x, 20.5), QColor(90, 98, 108), 1.2);
  p.setPen(Outline(QColor(30, 110, 60), 0.8));
  p.setBrush(QColor(70, 215, 120));
  p.drawEllipse(QPointF(25, 18.5), 1.9, 1.9);
}

void CdRom(QPainter& p) {
  p.setPen(Outline(QColor(100, 108, 118)));
  p.setBrush(QColor(222, 227, 233));
  p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 200, 235));
  // drawPie takes angles in sixteenths of a degree, counterclockwise from three o'clock. The two
  // reflections lie opposite each other, from 30 to 90 and from 210 to 270 degrees, and the hub
  // drawn later covers where they meet.
  p.drawPie(QRectF(4, 4, 24, 24), 30 * 16, 60 * 16);
  p.setBrush(QColor(235, 190, 230));
  p.drawPie(QRectF(4, 4, 24, 24), 210 * 16, 60 * 16);
  p.setPen(Outline(QColor(100, 108, 118)));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 16), 5, 5);
  p.setBrush(QColor(100, 108, 118));
  p.drawEllipse(QPointF(16, 16), 1.8, 1.8);
}

void ZipLetter(QPainter& p, const QRectF& r, const QColor& color) {
  p.setPen(QPen(color, r.width() * 0.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  // Without this the open path would be filled as well as stroked.
  p.setBrush(Qt::NoBrush);
  QPainterPath z;
  z.moveTo(r.topLeft());
  z.lineTo(r.topRight());
  z.lineTo(r.bottomLeft());
  z.lineTo(r.bottomRight());
  p.drawPath(z);
}

void ZipDisk(QPainter& p, const QRectF& r) {
  // Label and letter scale with the width and end 20 units down, while the case fills all of r. A
  // taller r only adds room below the letter.
  const double s = r.width() / 26.0;
  Box(p, r, 3 * s, QColor(38, 58, 120), QColor(18, 28, 64));
  Box(p, QRectF(r.left() + 3 * s, r.top() + 2.5 * s, 20 * s, 5 * s), 1 * s, QColor(200, 206, 212),
      QColor(90, 98, 108));
  ZipLetter(p, QRectF(r.left() + 8 * s, r.top() + 11 * s, 10 * s, 9 * s), QColor(250, 210, 60));
}

// Scales by the width of r over 28 and ignores its height: the drawing ends 22 units down. An open
// folder's front slants 4 units past the right edge of r, so callers must leave room there.
void Folder(QPainter& p, const QRectF& r, bool open) {
  const QColor line(150, 110, 20);
  const double s = r.width() / 28.0;
  const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
  Shape(p, Polygon({at(0, 2), at(9, 2), at(12, 5), at(28, 5), at(28, 22), at(0, 22)}), QColor(226, 172, 48), line);
  if (open) {
    // Drawn between back and front, so the page seems to stick out of the folder.
    Page(p, QRectF(at(4, 7), at(24, 18)));
    Shape(p, Polygon({at(4, 10), at(32, 10), at(28, 22), at(0, 22)}), QColor(250, 208, 92), line);
  } else {
    Shape(p, Polygon({at(0, 8), at(28, 8), at(28, 22), at(0, 22)}), QColor(246, 200, 80), line);
  }
}

void ExitDoor(QPainter& p) {
  Box(p, QRectF(5, 3, 15, 26), 0.5, QColor(245, 238, 222), QColor(90, 60, 30));
  // The leaf is drawn over the frame, its free edge lower than its hinge edge, which makes it look
  // swung open.
  Shape(p, Polygon({QPointF(5, 3), QPointF(14, 6), QPointF(14, 31), QPointF(5, 29)}), QColor(160, 90, 45),
        QColor(90, 50, 20));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 210, 60));
  p.drawEllipse(QPointF(12, 18), 1.2, 1.2);
  Arrow(p, QPointF(16, 16), QPointF(30, 16), QColor(40, 150, 70));
}

void Copy(QPainter& p) {
  Page(p, QRectF(4, 2, 15, 19));
  Page(p, QRectF(13, 11, 15, 19));
}

void Move(QPainter& p) {
  // The dashed, unfilled outline marks the place the page has left.
  p.setPen(QPen(QColor(120, 130, 145), 1.2, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(2, 3, 12, 16));
  Page(p, QRectF(17, 3, 13, 17));
  Arrow(p, QPointF(4, 26), QPointF(29, 26), QColor(230, 120, 30), 3.0);
}

// Draws the pencil along the x axis with its point at the origin, then turns it so the body rises
// to the right of `tip`. The wood takes 5 units, the eraser 4 and the body what remains, so length
// must exceed 9: at 15 the body runs from 5 to 11.
void Pencil(QPainter& p, QPointF tip, double length) {
  p.save();
  p.translate(tip);
  p.rotate(-45);
  const double w = 3.2;
  Shape(p, Polygon({QPointF(0, 0), QPointF(5, -w), QPointF(5, w)}), QColor(245, 222, 180), QColor(80, 60, 30));
  // At 1.8 of the 5 units the wood is 0.36 of its full breadth, so the lead follows its edges
  // exactly.
  Shape(p, Polygon({QPointF(0, 0), QPointF(1.8, -w * 0.36), QPointF(1.8, w * 0.36)}), QColor(50, 50, 50),
        QColor(50, 50, 50));
  Box(p, QRectF(5, -w, length - 9, 2 * w), 0.3, QColor(250, 196, 40), QColor(120, 90, 10));
  Box(p, QRectF(length - 4, -w, 4, 2 * w), 1.0, QColor(235, 130, 140), QColor(120, 60, 70));
  // Undoes the shift and the turn, which would otherwise carry over to whatever is drawn next.
  p.restore();
}

void Rename(QPainter& p) {
  Box(p, QRectF(2, 9, 24, 12), 1.5, Qt::white, QColor(70, 80, 95));
  Line(p, QPointF(5.5, 15), QPointF(14, 15), QColor(52, 101, 164), 2.4);
  Line(p, QPointF(17, 11.5), QPointF(17, 18.5), QColor(30, 30, 30), 1.2);
  Pencil(p, QPointF(17, 26), 15);
}

void Delete(QPainter& p) {
  const QColor line(110, 30, 25);
  Box(p, QRectF(5, 6, 22, 4), 1, QColor(200, 70, 60), line);
  Box(p, QRectF(12, 3, 8, 3), 1, QColor(200, 70, 60), line);
  Shape(p, Polygon({QPointF(7, 10), QPointF(25, 10), QPointF(23, 29), QPointF(9, 29)}), QColor(222, 92, 80), line);
  for (double x = 12; x <= 20; x += 4) Line(p, QPointF(x, 13.5), QPointF(x, 26), QColor(255, 220, 215), 1.4);
}

void View(QPainter& p) {
  QPainterPath eye;
  eye.moveTo(2, 16);
  // A quadratic curve goes only halfway to its control point: the lids reach 8.5 and 23.5, not 1
  // and 31, which still clears the iris of radius 6.
  eye.quadTo(16, 1, 30, 16);
  eye.quadTo(16, 31, 2, 16);
  Shape(p, eye, Qt::white, QColor(50, 60, 75));
  p.setPen(Outline(QColor(30, 70, 120)));
  p.setBrush(QColor(70, 130, 200));
  p.drawEllipse(QPointF(16, 16), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 25, 35));
  p.drawEllipse(QPointF(16, 16), 2.6, 2.6);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(18, 14), 1.2, 1.2);
}

void Edit(QPainter& p) {
  Page(p, QRectF(3, 2, 19, 26));
  Pencil(p, QPointF(14, 27), 19);
}

void BackupFiles(QPainter& p) {
  Page(p, QRectF(3, 1, 11, 14));
  Floppy(p, QRectF(12, 12, 18, 18));
  Arrow(p, QPointF(8, 18), QPointF(8, 28), QColor(40, 150, 70), 2.6);
}

void BackupToZip(QPainter& p) {
  // The order matters where the pictures overlap: the second folder lies over the first, and the
  // disk over both.
  Folder(p, QRectF(1, 1, 16, 16), false);
  Folder(p, QRectF(5, 9, 12, 12), false);
  ZipDisk(p, QRectF(16, 12, 15, 19));
  Arrow(p, QPointF(19, 5), QPointF(28, 5), QColor(40, 150, 70), 2.4);
}

void SpecialBackup(QPainter& p) {
  Floppy(p, QRectF(10, 10, 12, 12));
  const QColor green(40, 150, 70);
  p.setPen(Outline(green, 2.6));
  p.setBrush(Qt::NoBrush);
  // Two arcs of 150 degrees leave gaps of 30. The triangles below cover the arc ends at 170 and
  // 350 degrees and are half-turn images of each other, so both arrows run the same way round.
  p.drawArc(QRectF(4, 4, 24, 24), 20 * 16, 150 * 16);
  p.drawArc(QRectF(4, 4, 24, 24), 200 * 16, 150 * 16);
  p.setPen(Outline(green, 1.0));
  p.setBrush(green);
  p.drawPath(Polygon({QPointF(2.5, 11), QPointF(9.5, 12), QPointF(4.5, 17.5)}));
  p.drawPath(Polygon({QPointF(29.5, 21), QPointF(22.5, 20), QPointF(27.5, 14.5)}));
}

void Tools(QPainter& p) {
  QPainterPath gear;
  constexpr int kTeeth = 8;
  constexpr double kPi = 3.14159265358979;
  for (int i = 0; i < kTeeth * 4; ++i) {
    // Each tooth takes four points, 11.25 degrees apart: two at the outer radius, then two at the
    // inner. The half step back centres the first tooth on angle 0, with its corners at about -5.6
    // and 5.6 degrees.
    const double angle = (i - 0.5) * kPi / (kTeeth * 2);
    const double radius = (i % 4 < 2) ? 14.0 : 10.5;
    const QPointF point(16 + radius * std::cos(angle), 16 + radius * std::sin(angle));
    // The first point must be a moveTo, or the path would start with a line from the origin.
    if (i == 0) gear.moveTo(point);
    else gear.lineTo(point);
  }
  gear.closeSubpath();
  gear.addEllipse(QPointF(16, 16), 4.5, 4.5);
  // With the odd-even rule the inner circle becomes a hole in the gear instead of being filled.
  gear.setFillRule(Qt::OddEvenFill);
  Shape(p, gear, QColor(150, 160, 172), QColor(60, 68, 78));
}

}  // namespace

ImageList::ImageList(std::vector<Picture> pictures) : pictures_(std::move(pictures)) {}

QIcon ImageList::icon(int index1Based) const {
  if (index1Based < 1 || index1Based > count()) throw std::out_of_range("ImageList::icon");
  // Indexes start at 1, hence the subtraction. The QIcon takes ownership of the engine.
  return QIcon(new PictureEngine(pictures_[static_cast<size_t>(index1Based - 1)]));
}

// The position in the list is the index callers use: 1 floppy, 2 hard disk, 3 CD, 4 Zip disk. New
// pictures belong at the end, or existing numbers would show another picture. The list is built on
// the first call and then shared.
const ImageList& ImageDisks() {
  static const ImageList disks({
      [](QPainter& p) { Floppy(p, QRectF(4, 4, 24, 24)); },
      HardDisk,
      CdRom,
      [](QPainter& p) { ZipDisk(p, QRectF(3, 3, 26, 26)); },
  });
  return disks;
}

const ImageList& ImageButtons() {
  // Numbered from 1 (ExitDoor) to 11 (Tools), so the order here is fixed by the callers' indexes.
  static const ImageList buttons({ExitDoor, Copy, Move, Rename, Delete, View, Edit, BackupFiles, BackupToZip,
                                  SpecialBackup, Tools});
  return buttons;
}

QIcon OpenFolderIcon() {
  // Starts at x 0 because the open front reaches 32, the right edge of the grid.
  return QIcon(new PictureEngine([](QPainter& p) { Folder(p, QRectF(0, 5, 28, 28), true); }));
}

QIcon ClosedFolderIcon() {
  // A closed folder stays within its 28 units, so starting at 2 centres it, from 2 to 30.
  return QIcon(new PictureEngine([](QPainter& p) { Folder(p, QRectF(2, 5, 28, 28), false); }));
}

}  // namespace dovra
