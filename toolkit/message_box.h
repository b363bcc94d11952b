#pragma once
// The message box QtUi shows. Its lines are never wrapped: a question that sets the details
// of two files and a folder line by line keeps each line whole, so the box widens to its
// longest line, up to the screen, and scrolls beyond. QMessageBox wraps past half the screen
// and breaks a long word anywhere, so this box is a dialog of its own with the same icon,
// buttons, default and Escape answer.

#include <QDialog>
#include <QMessageBox>
#include <QSize>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace dovra {

struct MsgBoxLayout;

// The size the text takes in the box, and whether it scrolls. `text` is the whole text's
// size unwrapped; `besideText` what the box needs beside it across (icon, spacing, margins)
// and down (buttons, spacing, margins); `room` what the screen has for the box;
// `scrollBar` the thickness of a scroll bar. The text is shown whole where it fits; where it
// is wider or taller than what `room` leaves it, it gets that much and scrolls that way, a
// scroll bar taking its thickness from the text's room.
struct MsgBoxTextArea {
  QSize size;
  bool scrollsAcross = false;
  bool scrollsDown = false;
};
MsgBoxTextArea FitMsgBoxText(QSize text, QSize besideText, QSize room, int scrollBar);

class MessageBox : public QDialog {
  Q_OBJECT

 public:
  // A modal box over `parent` (or over the screen when there is none) that sizes itself to
  // `text`, plain text with '\n' between lines.
  MessageBox(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon,
             const MsgBoxLayout& layout);

  QString text() const;
  QMessageBox::Icon icon() const { return icon_; }
  QPushButton* button(QMessageBox::StandardButton which) const;
  QPushButton* defaultButton() const;
  QLabel* textLabel() const { return label_; }
  // The button that closed the box: the escape button after Escape or the close box, and
  // before the box was answered.
  QMessageBox::StandardButton pressed() const { return pressed_; }

 protected:
  void reject() override;

 private:
  // Gives the text its size for the screen the box opens on.
  void FitToScreen();

  QMessageBox::Icon icon_;
  QMessageBox::StandardButton escape_;
  QMessageBox::StandardButton pressed_;
  QLabel* label_;
  QScrollArea* area_;
  QDialogButtonBox* buttons_;
};

}  // namespace dovra
