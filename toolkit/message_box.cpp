/*
 * Shows a modal message with an icon, a text and a row of buttons, and keeps the text within the
 * screen by letting it scroll. The constructor builds the parts and ends with FitToScreen, which
 * measures the text and what surrounds it and leaves the arithmetic to FitMsgBoxText. The button
 * that closes the box is kept in pressed_, which starts as the escape button and returns to it on
 * reject.
 */
#include "toolkit/message_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

#include "toolkit/qt_ui.h"

namespace dovra {

namespace {

QStyle::StandardPixmap StandardPixmapOf(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Critical:
      return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
      return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::Warning:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

// Works out the visible part of the text and its scroll bars. Text 500 x 900, 100 x 80 beside it,
// a room of 800 x 600 and bars of 16 leave 700 x 520: it scrolls down only, in an area of 516 x
// 520.
MsgBoxTextArea FitMsgBoxText(QSize text, QSize besideText, QSize room, int scrollBar) {
  // At least one pixel stays, even when the other parts alone fill the room.
  const int freeWidth = std::max(room.width() - besideText.width(), 1);
  const int freeHeight = std::max(room.height() - besideText.height(), 1);
  MsgBoxTextArea area;
  area.scrollsAcross = text.width() > freeWidth;
  area.scrollsDown = text.height() + (area.scrollsAcross ? scrollBar : 0) > freeHeight;
  // A bar down takes width, which may leave the text too little across.
  if (area.scrollsDown && !area.scrollsAcross) area.scrollsAcross = text.width() + scrollBar > freeWidth;
  // A direction that scrolls takes all the free space; the other takes the text plus the bar lying
  // along its edge.
  const int width = area.scrollsAcross ? freeWidth : text.width() + (area.scrollsDown ? scrollBar : 0);
  const int height = area.scrollsDown ? freeHeight : text.height() + (area.scrollsAcross ? scrollBar : 0);
  area.size = QSize(width, height);
  return area;
}

MessageBox::MessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon,
                       const MsgBoxLayout& layout)
    : QDialog(parent), icon_(icon), escape_(layout.escapeButton), pressed_(layout.escapeButton) {
  setObjectName("MessageBox");
  setWindowTitle(title);
  setModal(true);

  auto* iconLabel = new QLabel(this);
  if (icon != QMessageBox::NoIcon) {
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(style()->standardIcon(StandardPixmapOf(icon), nullptr, this).pixmap(extent, extent));
  }

  label_ = new QLabel(text);
  label_->setObjectName("text");
  // Plain text: a file name holding '<' must not turn the message into markup.
  label_->setTextFormat(Qt::PlainText);
  // Lines stay as they were written; one too wide for the screen scrolls instead of wrapping.
  label_->setWordWrap(false);
  label_->setTextInteractionFlags(
      Qt::TextInteractionFlags(style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
  label_->setContentsMargins(2, 0, 0, 0);
  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  // The label keeps its own full size inside the area, which is what gives the bars something to
  // scroll; adjustSize below sets that size.
  area_->setWidgetResizable(false);
  area_->setWidget(label_);
  label_->adjustSize();
  area_->viewport()->setAutoFillBackground(false);

  buttons_ = new QDialogButtonBox(this);
  for (const QMessageBox::StandardButton b : layout.buttons) {
    // Both Qt enums use the same values for the standard buttons, so the cast keeps the meaning.
    buttons_->addButton(static_cast<QDialogButtonBox::StandardButton>(b));
  }
  // Null when the default button is not among the layout's buttons; none is then marked here.
  if (QPushButton* first = button(layout.defaultButton)) {
    first->setDefault(true);
    first->setFocus();
  }
  connect(buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton* clicked) {
    // Stored before done() closes the box. The dialog's result is Accepted for each button, so
    // only pressed_ tells them apart.
    pressed_ = static_cast<QMessageBox::StandardButton>(buttons_->standardButton(clicked));
    done(QDialog::Accepted);
  });

  auto* grid = new QGridLayout(this);
  grid->addWidget(iconLabel, 0, 0, Qt::AlignTop);
  grid->addWidget(area_, 0, 1);
  grid->addWidget(buttons_, 1, 0, 1, 2);
  // Ties the box to its layout's size, so it follows the size FitToScreen gives the text area.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  FitToScreen();
}

QString MessageBox::text() const { return label_->text(); }

QPushButton* MessageBox::button(QMessageBox::StandardButton which) const {
  return buttons_->button(static_cast<QDialogButtonBox::StandardButton>(which));
}

QPushButton* MessageBox::defaultButton() const {
  for (QAbstractButton* b : buttons_->buttons()) {
    auto* push = qobject_cast<QPushButton*>(b);
    if (push != nullptr && push->isDefault()) return push;
  }
  return nullptr;
}

void MessageBox::reject() {
  // Qt comes here for the Escape key and for closing the window, so both count as the escape
  // button.
  pressed_ = escape_;
  QDialog::reject();
}

void MessageBox::FitToScreen() {
  const QSize text = label_->sizeHint();
  // Shown in full first, so that the layout's size less the text is what the icon, buttons and
  // margins take: 620 x 980 around a text of 500 x 900 leaves 120 x 80.
  area_->setFixedSize(text);
  // Makes the layout take in the new size before its hint is read.
  layout()->activate();
  const QSize besideText = layout()->sizeHint() - text;
  const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  QSize room = screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
  // The window manager's frame of this box is not known before it is shown: the owner's
  // frame is the best guess.
  if (const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
    // An owner of 800 x 600 with a frame of 816 x 639 takes 16 x 39 off the room.
    room -= owner->frameGeometry().size() - owner->geometry().size();
  }
  const MsgBoxTextArea fit =
      FitMsgBoxText(text, besideText, room, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_));
  // The bars are fixed on or off to match the calculated size, rather than left for the area to
  // decide.
  area_->setHorizontalScrollBarPolicy(fit.scrollsAcross ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(fit.scrollsDown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  area_->setFixedSize(fit.size);
}

}  // namespace dovra
