#pragma once
// A 3-D panel: a bevelled frame with a caption, or a flood bar that fills with a percentage.
// A screen reader reads a caption panel as text named by its whole caption (as it changes),
// a flood bar as a progress bar with its percentage; a name given by setAccessibleName comes
// first.

#include <QFrame>
#include <cstdint>
#include <string>

namespace dovra {

// The flood percentage after `done` of `count` items: 100 x done / count to the nearest
// whole number, halves to the even neighbour (2 of 3 give 67); 0 when count is 0.
int FloodPercent(int64_t done, int64_t count);

class Panel3D : public QFrame {
  Q_OBJECT

 public:
  explicit Panel3D(QWidget* parent = nullptr);

  void setCaption(const std::string& caption);
  const std::string& caption() const { return caption_; }
  // Qt::AlignLeft | Qt::AlignVCenter by default.
  void setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }
  // On: a caption wider than the panel is drawn with its runs of blanks shortened to two,
  // and if that is still too wide in a narrower font: condensed, then not bold, then a
  // smaller size, step by step down to kShrinkFloorPoints; the panel's tip shows the whole
  // caption. The caption itself stays exactly as set; past the floor it is cut at the
  // panel's edge.
  void setShrinkToFit(bool on);
  static constexpr double kShrinkFloorPoints = 6.0;
  // The font the caption is drawn in: the panel's font, or the shrunk one.
  QFont captionFont() const;
  // The text drawn: the caption, or the caption with shortened runs of blanks.
  std::string shownCaption() const;

  // The flood bar: shown instead of the caption while the flood type is on.
  void setFloodType(bool on);
  bool floodType() const { return floodType_; }
  // Taken into 0..100.
  void setFloodPercent(int percent);
  int floodPercent() const { return floodPercent_; }
  // Whether the bar writes its percentage ("42%") in its middle.
  void setFloodShowPercent(bool on);

  // Paints at once, inside a long loop that does not return to the event loop.
  void repaintNow();

  // The width that fits the caption in the font it is drawn in, bevel included.
  int captionFitWidth() const;
  // The width that would fit `caption` in the panel's font, bevel included; the panel stays
  // as it is.
  int fitWidthFor(const std::string& caption) const;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UpdateToolTip();
  int CaptionWidthIn(const QFont& font) const { return WidthIn(caption_, font); }
  int WidthIn(const std::string& caption, const QFont& font) const;
  void PaintFlood(QPainter& painter, const QRect& area);

  std::string caption_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  bool shrinkToFit_ = false;
  bool floodType_ = false;
  int floodPercent_ = 0;
  bool floodShowPercent_ = true;
};

}  // namespace dovra
