#pragma once
// A multi-line text box for texts of many megabytes: the lines are laid out and drawn only
// when they come into sight, so a long file shows at once and costs little more memory
// than its bytes. Lines are not wrapped; both scroll bars always show. Unless it is read
// only, the user may type in it (with selection, the clipboard, undo and redo).

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileops/view_text.h"

class QMenu;

namespace dovra {

class LineLayout;

class TextPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using Position = ViewText::Position;

  explicit TextPane(QWidget* parent = nullptr);
  ~TextPane() override;

  // Shows `text` from its first line, the caret at its start, nothing selected, nothing
  // to undo.
  void setText(ViewText text);
  const ViewText& text() const { return text_; }
  // setText of the lines of `text`.
  void setPlainText(const QString& text);
  // The lines joined by line feeds.
  QString toPlainText() const;

  void setReadOnly(bool readOnly);
  bool isReadOnly() const { return readOnly_; }

  Position cursorPosition() const { return cursor_; }
  // Moves the caret to `position` (a place of the text), selecting from where it was when
  // `keepAnchor`, and scrolls it into sight.
  void setCursorPosition(Position position, bool keepAnchor = false);
  QString selectedText() const;
  void selectAll();
  // The first line in sight, and how many lines the view shows whole.
  size_t firstVisibleLine() const;
  int visibleLineCount() const;

 signals:
  // The user changed the text (typing, pasting, cutting, undo, redo).
  void textEdited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // One change of the text, and how to take it back.
  struct Edit {
    Position from;
    std::string removed;
    std::string inserted;
    Position cursorBefore, anchorBefore;
  };

  // The line laid out, made when first asked for and kept while it is near the view.
  LineLayout& Layout(size_t line) const;
  void ForgetLayouts();
  int LineHeight() const;
  // Where a place is drawn: x in the line, and the point in the view's pixels; the place
  // nearest to a point.
  int XOf(Position position) const;
  QPoint PointOf(Position position) const;
  Position PositionAt(const QPoint& point) const;
  Position FromUtf16(size_t line, int index) const;

  void UpdateScrollBars();
  void EnsureCursorVisible();
  void RestartBlinking();

  bool HasSelection() const { return anchor_ != cursor_; }
  Position SelectionStart() const { return std::min(anchor_, cursor_); }
  Position SelectionEnd() const { return std::max(anchor_, cursor_); }
  void MoveCursor(Position position, bool keepAnchor);
  // The places one step from the caret.
  Position NextCharacter(Position p, bool word) const;
  Position PreviousCharacter(Position p, bool word) const;
  Position LinesAway(Position p, long lines);
  bool Navigate(QKeyEvent* event);
  bool ScrollByKey(QKeyEvent* event);

  // Puts `text` in place of [from, to), the caret after it; returns false when read only.
  bool ReplaceRange(Position from, Position to, const QString& text, bool typing = false);
  void Apply(const Edit& edit, bool undo);
  void InsertTyped(const QString& text);
  void DeleteSelectionOr(Position from, Position to);
  void Copy() const;
  void Cut();
  void Paste();
  void Undo();
  void Redo();
  // Takes the last edit of `from` back (undo) or makes it again, and keeps it in `to`.
  void Replay(std::vector<Edit>& from, std::vector<Edit>& to, bool undo);
  QMenu* MakeContextMenu();

  ViewText text_;
  bool readOnly_ = false;
  Position cursor_, anchor_;
  int wantedX_ = -1;  // where Up and Down keep the caret; -1 after any other move
  std::vector<Edit> undo_, redo_;
  bool mergeTyping_ = false;  // the next typed letter joins the last undo step
  bool caretOn_ = true;
  bool dragging_ = false;
  QBasicTimer blink_, dragScroll_;
  mutable int widest_ = 0;  // the widest line laid out so far, in pixels
  mutable std::unordered_map<size_t, std::unique_ptr<LineLayout>> layouts_;
};

}  // namespace dovra
