/*
 * Shrinks a control's font step by step until its size hint fits its width.
 */
#include "dialogs/fit_caption.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace dovra {

namespace {

QString CaptionOf(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return {};
}

}  // namespace

void FitCaption(QWidget* control) {
  QFont font = control->font();
  if (control->sizeHint().width() <= control->width()) return;
  // A font sized in pixels reports -1 points, so the loop is skipped and the control only gets the
  // tip.
  while (control->sizeHint().width() > control->width() && font.pointSizeF() > 6) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    control->setFont(font);
  }
  control->setToolTip(CaptionOf(control));
}

}  // namespace dovra
