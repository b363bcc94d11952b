/*
 * Lays numbered buttons out in a strip inside a scroll area and keeps the state of each in a Slot,
 * which the widgets are made to follow. Calls that take a button number go through At, which
 * checks it. Once fitToWidth has run, each resize goes through Refit, which tries picture sizes
 * and caption places on the real buttons and measures the layout after each try. Clicks enter at
 * OnClicked, where the group is settled before buttonClick is emitted.
 */
#include "toolkit/picture_toolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

#include "toolkit/image_list.h"

namespace dovra {

namespace {

constexpr int kCompactPadding = 3;  // the button's bevel and a pixel of air
constexpr int kCompactGap = 4;      // between the picture and its caption

// A tool button that, once compact, is only as large as its picture and caption.
class PictureButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  bool compact = false;

  QSize sizeHint() const override {
    if (!compact) return QToolButton::sizeHint();
    const QSize picture = iconSize();
    const bool hasCaption = !text().isEmpty();
    const QSize caption = hasCaption ? fontMetrics().size(Qt::TextSingleLine, text()) : QSize();
    QSize size = picture;
    // A 24-pixel picture with a 40 by 15 caption asks, padding included, for 46 by 45 with the
    // caption under it, and for 74 by 30 with the caption beside it.
    if (hasCaption && toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
      size = QSize(std::max(picture.width(), caption.width()), picture.height() + caption.height());
    } else if (hasCaption) {
      size = QSize(picture.width() + kCompactGap + caption.width(), std::max(picture.height(), caption.height()));
    }
    return size + QSize(2 * kCompactPadding, 2 * kCompactPadding);
  }
  // Keeps the layout from squeezing a compact button, so the layout's minimum size is the room the
  // buttons really need; ButtonsFit measures by it.
  QSize minimumSizeHint() const override { return compact ? sizeHint() : QToolButton::minimumSizeHint(); }
};

}  // namespace

PictureToolbar::PictureToolbar(const ImageList* images, int buttons, QWidget* parent)
    : QWidget(parent), images_(images), scroller_(new QScrollArea(this)), strip_(new QWidget), layout_(new QHBoxLayout(strip_)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroller_);
  scroller_->setFrameShape(QFrame::NoFrame);
  // The strip follows the scroller's size but not below its own minimum, and that is what brings
  // out the scroll bar.
  scroller_->setWidgetResizable(true);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->viewport()->setAutoFillBackground(false);
  strip_->setAutoFillBackground(false);
  scroller_->setWidget(strip_);
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(1);
  // Must be in place before the loop, because addButton inserts in front of the layout's last
  // item.
  layout_->addStretch(1);
  for (int i = 0; i < buttons; ++i) addButton();
}

int PictureToolbar::addButton() {
  Slot slot;
  auto* button = new PictureButton(strip_);
  button->compact = compact_;
  slot.button = button;
  slot.button->setAutoRaise(false);
  // Like the old toolbars: a click works, the focus stays where the user was typing.
  slot.button->setFocusPolicy(Qt::NoFocus);
  slot.button->setIconSize(QSize(pictureSize_, pictureSize_));
  slot.button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  slot.button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  slot.line = new QFrame(strip_);
  slot.line->setFrameShape(QFrame::VLine);
  slot.line->setFrameShadow(QFrame::Sunken);
  slot.line->hide();
  // The slot is not in buttons_ yet, hence the + 1. The click handler keeps this number, which
  // stays right because buttons are only ever appended.
  const int index = buttonCount() + 1;
  // Before the stretch, so the buttons stay packed to the left.
  layout_->insertWidget(layout_->count() - 1, slot.button);
  layout_->insertWidget(layout_->count() - 1, slot.line);
  connect(slot.button, &QToolButton::clicked, this, [this, index] { OnClicked(index); });
  buttons_.push_back(slot);
  return index;
}

PictureToolbar::Slot& PictureToolbar::At(int i) {
  if (i < 1 || i > buttonCount()) throw std::out_of_range("PictureToolbar: no button " + std::to_string(i));
  // The reference holds only until addButton next grows the vector.
  return buttons_[static_cast<size_t>(i - 1)];
}

const PictureToolbar::Slot& PictureToolbar::At(int i) const {
  return const_cast<PictureToolbar*>(this)->At(i);
}

void PictureToolbar::setCaption(int i, const std::string& caption) {
  QToolButton* button = At(i).button;
  button->setText(QString::fromStdString(caption));
  ApplyCaptionStyle(button);
}

void PictureToolbar::ApplyCaptionStyle(QToolButton* button) const {
  if (button->text().isEmpty()) {
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    button->setToolButtonStyle(captionsBeside_ ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
  }
}

std::string PictureToolbar::caption(int i) const { return At(i).button->text().toStdString(); }

void PictureToolbar::setImage(int i, int pictureIndex) {
  Slot& slot = At(i);
  // The icon is fetched before slot.image changes, so a picture number that throws leaves image()
  // reporting the old one.
  slot.button->setIcon(pictureIndex == 0 ? QIcon() : images_->icon(pictureIndex));
  slot.image = pictureIndex;
}

int PictureToolbar::image(int i) const { return At(i).image; }

void PictureToolbar::setTipText(int i, const std::string& text) { At(i).button->setToolTip(QString::fromStdString(text)); }

std::string PictureToolbar::tipText(int i) const { return At(i).button->toolTip().toStdString(); }

void PictureToolbar::setButtonAccessibleName(int i, const std::string& name) {
  At(i).button->setAccessibleName(QString::fromStdString(name));
}

std::string PictureToolbar::buttonAccessibleName(int i) const { return At(i).button->accessibleName().toStdString(); }

void PictureToolbar::setTag(int i, const std::string& tag) { At(i).tag = tag; }

const std::string& PictureToolbar::tag(int i) const { return At(i).tag; }

void PictureToolbar::setButtonEnabled(int i, bool enabled) { At(i).button->setEnabled(enabled); }

bool PictureToolbar::buttonEnabled(int i) const { return At(i).button->isEnabled(); }

void PictureToolbar::setButtonVisible(int i, bool visible) {
  Slot& slot = At(i);
  // Kept in the slot because the widget's isVisible() is also false while the toolbar itself is
  // hidden.
  slot.visible = visible;
  ShowSlot(slot);
}

bool PictureToolbar::buttonVisible(int i) const { return At(i).visible; }

void PictureToolbar::setSeparator(int i) {
  Slot& slot = At(i);
  slot.separator = true;
  // Cleared before UpdateCheckable, which derives the toggle state from both flags, and so that
  // the line takes no part in group releases. Nothing sets `separator` back, so the change is
  // final.
  slot.group = false;
  slot.pressed = false;
  slot.button->setChecked(false);
  UpdateCheckable(slot);
  ShowSlot(slot);
}

bool PictureToolbar::isSeparator(int i) const { return At(i).separator; }

void PictureToolbar::setGroup(int i, bool inGroup) {
  Slot& slot = At(i);
  slot.group = inGroup && !slot.separator;
  UpdateCheckable(slot);
}

void PictureToolbar::UpdateCheckable(const Slot& slot) { slot.button->setCheckable(slot.group || slot.pressed); }

bool PictureToolbar::group(int i) const { return At(i).group; }

void PictureToolbar::setPressed(int i, bool pressed) {
  Slot& slot = At(i);
  if (slot.separator) return;
  slot.pressed = pressed;
  // Must come before setChecked, which Qt ignores on a button that is not checkable.
  UpdateCheckable(slot);
  slot.button->setChecked(pressed);
  if (pressed && slot.group) ReleaseOthersInGroup(i);
}

bool PictureToolbar::pressed(int i) const { return At(i).pressed; }

void PictureToolbar::setPictureSize(int pixels) {
  pictureSize_ = pixels;
  for (Slot& slot : buttons_) slot.button->setIconSize(QSize(pixels, pixels));
}

void PictureToolbar::fitToWidth(int minPixels, int maxPixels) {
  // Refit needs at least one size to try: limits of 0 and -5 become 1 and 1, and a maximum below
  // the minimum is raised to it.
  fitMin_ = std::max(minPixels, 1);
  fitMax_ = std::max(maxPixels, fitMin_);
  fitting_ = true;
  setCompact(true);
  Refit();
}

void PictureToolbar::setCompact(bool on) {
  compact_ = on;
  for (Slot& slot : buttons_) {
    // The cast holds because addButton creates each slot's button as a PictureButton. Qt cannot
    // notice that the flag changes the size hint, so updateGeometry tells the layout.
    static_cast<PictureButton*>(slot.button)->compact = on;
    slot.button->updateGeometry();
  }
}

bool PictureToolbar::scrolls() const { return strip_->minimumSizeHint().width() > width(); }

// The sizes the buttons ask for at the current picture size and caption place, against
// the room the bar has.
bool PictureToolbar::ButtonsFit() const {
  for (const Slot& slot : buttons_) slot.button->updateGeometry();
  // Layouts cache their sizes; without this the answer could be about the size tried before.
  // Hidden buttons and lines take no room in the sum.
  layout_->invalidate();
  const QSize wanted = layout_->minimumSize();
  return wanted.width() <= width() && wanted.height() <= height();
}

void PictureToolbar::Refit() {
  if (!fitting_) return;
  // With limits 16 and 24, the tries run from 24 down to 16 with captions beside, then again with
  // captions under, and the first that fits is left in place. A 16-pixel picture with its caption
  // beside therefore wins over a 24-pixel one with its caption under.
  for (const bool beside : {true, false}) {
    captionsBeside_ = beside;
    for (int pixels = fitMax_; pixels >= fitMin_; --pixels) {
      setPictureSize(pixels);
      for (Slot& slot : buttons_) ApplyCaptionStyle(slot.button);
      if (ButtonsFit()) return;
    }
  }
  // Nothing fits: the smallest buttons, and the bar scrolls.
  captionsBeside_ = false;
  setPictureSize(fitMin_);
  for (Slot& slot : buttons_) ApplyCaptionStyle(slot.button);
}

void PictureToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Refit();
}

QToolButton* PictureToolbar::button(int i) const {
  const Slot& slot = At(i);
  return slot.separator ? nullptr : slot.button;
}

// A group button stays pressed and releases the others; any other button shows the state
// the program gave it, however often it is clicked.
void PictureToolbar::OnClicked(int i) {
  Slot& slot = At(i);
  if (slot.group) {
    slot.pressed = true;
    ReleaseOthersInGroup(i);
  }
  // Qt has already toggled a checkable button when clicked arrives, so the slot's state is written
  // back, and before the signal, so that listeners find button and slot in agreement.
  slot.button->setChecked(slot.pressed);
  emit buttonClick(i);
}

void PictureToolbar::ShowSlot(const Slot& slot) {
  // Button and line sit side by side in the layout, and at most one of them shows.
  slot.button->setVisible(slot.visible && !slot.separator);
  slot.line->setVisible(slot.visible && slot.separator);
}

void PictureToolbar::ReleaseOthersInGroup(int i) {
  for (int other = 1; other <= buttonCount(); ++other) {
    Slot& slot = At(other);
    if (other == i || !slot.group || !slot.pressed) continue;
    slot.pressed = false;
    // setChecked emits toggled but not clicked, so a release does not come back through OnClicked
    // or reach buttonClick.
    slot.button->setChecked(false);
  }
}

}  // namespace dovra
