/*
 * Draws either a caption or a percentage bar inside a bevelled frame and describes it to screen
 * readers. Setters store a value and ask for a repaint; painting then works out text and font
 * afresh from the caption, the panel's font and its current width, so a resize needs no
 * bookkeeping. shownCaption settles the text first, and captionFont looks for a font that fits
 * that text.
 */
#include "toolkit/panel3d.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "core/text_helpers.h"

namespace dovra {

namespace {
constexpr int kTextMargin = 3;
constexpr double kShrinkStepPoints = 0.5;
const QColor kFloodColor(0, 0, 160);

// What a screen reader is told of a panel: a caption panel is text whose name is its whole
// caption; a flood bar is a progress bar with its percentage. A name the owner gave comes
// first.
class Panel3DAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit Panel3DAccessible(Panel3D* panel) : QAccessibleWidget(panel) {}

  QAccessible::Role role() const override { return panel()->floodType() ? QAccessible::ProgressBar : QAccessible::StaticText; }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && !panel()->floodType()) {
      return QString::fromStdString(panel()->caption());
    }
    if (t == QAccessible::Value && panel()->floodType()) return QString::number(panel()->floodPercent()) + "%";
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Offered only while the flood type is on. The cast matters: the object has two bases, and the
    // void pointer must point at its value interface part.
    if (type == QAccessible::ValueInterface && panel()->floodType()) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return panel()->floodPercent(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  Panel3D* panel() const { return static_cast<Panel3D*>(widget()); }
};

QAccessibleInterface* Panel3DAccessibleFactory(const QString& className, QObject* object) {
  // Qt asks with the class names up an object's inheritance chain, so classes derived from Panel3D
  // are served too; nullptr leaves the object to other factories.
  if (className != QLatin1String(Panel3D::staticMetaObject.className()) || !object->isWidgetType()) return nullptr;
  return new Panel3DAccessible(static_cast<Panel3D*>(object));
}

}  // namespace

int FloodPercent(int64_t done, int64_t count) {
  if (count <= 0 || done <= 0) return 0;
  // Multiplying first keeps the fraction for the rounding: 1 of 3 is 100 / 3, giving 33, where 1 /
  // 3 alone would be 0. `done` must stay below about 9.2e16 for the product to fit. More done than
  // counted gives over 100, which setFloodPercent clamps.
  return static_cast<int>(RoundedQuotient(100 * done, count));
}

Panel3D::Panel3D(QWidget* parent) : QFrame(parent) {
  // The static's initialiser runs once, with the first panel, so the factory is installed a single
  // time.
  static const bool accessible = [] {
    QAccessible::installFactory(Panel3DAccessibleFactory);
    return true;
  }();
  (void)accessible;
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

void Panel3D::setCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  UpdateToolTip();
  update();
  if (accessibleName().isEmpty() && QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

void Panel3D::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void Panel3D::setShrinkToFit(bool on) {
  shrinkToFit_ = on;
  UpdateToolTip();
  update();
}

void Panel3D::setFloodType(bool on) {
  floodType_ = on;
  update();
}

void Panel3D::setFloodPercent(int percent) {
  // Clamped before the comparison, so 120 on a full bar is no change and neither repaints nor
  // announces anything.
  percent = std::clamp(percent, 0, 100);
  if (percent == floodPercent_) return;
  floodPercent_ = percent;
  update();
  if (floodType_ && QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, floodPercent_);
    QAccessible::updateAccessibility(&changed);
  }
}

void Panel3D::setFloodShowPercent(bool on) {
  floodShowPercent_ = on;
  update();
}

void Panel3D::repaintNow() { repaint(); }

int Panel3D::WidthIn(const std::string& caption, const QFont& font) const {
  // Bevel and margin count on both sides: with a frame width of 1, a 50-pixel text needs 50 + 2 *
  // (1 + 3) = 58.
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(caption)) + 2 * (frameWidth() + kTextMargin);
}

int Panel3D::fitWidthFor(const std::string& caption) const { return WidthIn(caption, font()); }

int Panel3D::captionFitWidth() const { return WidthIn(shownCaption(), captionFont()); }

std::string Panel3D::shownCaption() const {
  if (!shrinkToFit_ || CaptionWidthIn(font()) <= width()) return caption_;
  std::string squeezed;
  for (const char c : caption_) {
    // A blank is dropped once the result already ends in two, so a run of five becomes two while
    // single and double blanks pass unchanged.
    if (!(c == ' ' && squeezed.ends_with("  "))) squeezed += c;
  }
  return squeezed;
}

QFont Panel3D::captionFont() const {
  if (!shrinkToFit_) return font();
  const std::string text = shownCaption();
  // At each size the narrower forms of the face come before the next smaller size.
  const auto narrower = [](QFont f) {
    // Each form builds on the one before, so the last is both condensed and not bold.
    std::vector<QFont> forms{f};
    f.setStretch(QFont::Condensed);
    forms.push_back(f);
    f.setBold(false);
    forms.push_back(f);
    return forms;
  };
  QFont shown = font();
  // From 7.2 points the sizes tried are 7.2, 6.7, 6.2 and 6.0: std::max keeps the last step from
  // passing the floor. The unchanged font is tried first.
  for (double points = font().pointSizeF();; points = std::max(points - kShrinkStepPoints, kShrinkFloorPoints)) {
    QFont sized = font();
    sized.setPointSizeF(points);
    for (const QFont& form : narrower(sized)) {
      shown = form;
      if (WidthIn(text, shown) <= width()) return shown;
    }
    // Nothing fitted even at the floor, so the last form tried is returned although the text is
    // too wide for it.
    if (points <= kShrinkFloorPoints) return shown;
  }
}

void Panel3D::UpdateToolTip() { setToolTip(shrinkToFit_ ? QString::fromStdString(caption_) : QString()); }

void Panel3D::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect area = contentsRect();
  if (floodType_) {
    PaintFlood(painter, area);
    return;
  }
  painter.setFont(captionFont());
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(area.adjusted(kTextMargin, 0, -kTextMargin, 0), static_cast<int>(alignment_),
                   QString::fromStdString(shownCaption()));
}

// The filled part shows the percentage in the background colour, the rest in the flood
// colour, so the text stays readable wherever the edge of the bar passes.
void Panel3D::PaintFlood(QPainter& painter, const QRect& area) {
  // Integer division rounds down: 50 pixels at 33 percent give 16, and `rest` takes the other 34,
  // so the parts meet without gap or overlap.
  const int filledWidth = area.width() * floodPercent_ / 100;
  const QRect filled(area.left(), area.top(), filledWidth, area.height());
  const QRect rest(area.left() + filledWidth, area.top(), area.width() - filledWidth, area.height());
  const QColor background = palette().color(QPalette::Window);
  painter.fillRect(filled, kFloodColor);
  painter.fillRect(rest, background);
  if (!floodShowPercent_) return;
  const QString text = QString::number(floodPercent_) + QLatin1Char('%');
  // The same text is drawn twice in the same place, each time clipped to one part, so a digit
  // under the bar's edge changes colour partway.
  painter.setClipRect(filled);
  painter.setPen(background);
  painter.drawText(area, Qt::AlignCenter, text);
  painter.setClipRect(rest);
  painter.setPen(kFloodColor);
  painter.drawText(area, Qt::AlignCenter, text);
}

void Panel3D::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Qt sends the release to the widget where the press began, even if the pointer has left it; the
  // rectangle test lets the user slide off to cancel.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace dovra
