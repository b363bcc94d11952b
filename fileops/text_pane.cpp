/*
 * Turns key, mouse and input method events into moves of a caret and an anchor, both held as line
 * and byte, and into edits of the text. Moves end in MoveCursor, which scrolls the caret into
 * sight and asks for a repaint. Changes by the user go through ReplaceRange and Apply, which keep
 * the undo and redo stacks, drop the cached layouts and emit textEdited. The scroll bars hold the
 * view's place, the vertical one in lines and the horizontal one in pixels, and painting and hit
 * testing both read it from them.
 */
#include "fileops/text_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

#include "core/platform/case_fold.h"
#include "fileops/line_layout.h"

namespace dovra {

namespace {

constexpr int kMargin = 4;        // between the frame and the text, as a text box keeps it
constexpr int kTabColumns = 8;    // a tab reaches the next multiple of eight columns
constexpr int kCaretWidth = 1;

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Line ends of pasted or typed text as the pane keeps them: one LF.
QString WithLineFeeds(QString text) {
  // The pair must go first: with the lone CR replaced before it, "a\r\nb" would end up with two
  // line feeds instead of one.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The end of `text` put in at `from`.
ViewText::Position EndOf(ViewText::Position from, std::string_view text) {
  const size_t lastBreak = text.rfind('\n');
  if (lastBreak == std::string_view::npos) return {from.line, from.byte + text.size()};
  return {from.line + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), text.size() - lastBreak - 1};
}

constexpr size_t kWordReach = 256;  // the farthest a word is looked for around a place, in bytes

// Looks at a single UTF-16 unit, so a letter stored as a surrogate pair ends a word.
bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

TextPane::TextPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  UpdateScrollBars();
}

// Defined here because the header only declares LineLayout, and destroying the layouts in the map
// needs the whole type.
TextPane::~TextPane() = default;

void TextPane::setText(ViewText text) {
  text_ = std::move(text);
  cursor_ = anchor_ = {};
  wantedX_ = -1;
  undo_.clear();
  redo_.clear();
  mergeTyping_ = false;
  widest_ = 0;
  // Layouts are cached by line number alone, so the old text's lines would otherwise be drawn for
  // the new one.
  ForgetLayouts();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

void TextPane::setPlainText(const QString& text) { setText(ViewText(text.toStdString())); }

QString TextPane::toPlainText() const { return QString::fromStdString(text_.Joined("\n")); }

void TextPane::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
  viewport()->update();
}

void TextPane::setCursorPosition(Position position, bool keepAnchor) {
  // The line is limited first, since the byte limit below reads that line's length. Both rely on
  // the text having at least one line: with none, the subtraction would wrap around.
  position.line = std::min(position.line, text_.LineCount() - 1);
  position.byte = std::min(position.byte, text_.Line(position.line).size());
  wantedX_ = -1;
  MoveCursor(position, keepAnchor);
}

QString TextPane::selectedText() const { return FromUtf8(text_.Between(SelectionStart(), SelectionEnd(), "\n")); }

void TextPane::selectAll() {
  // Sets the two ends directly instead of through MoveCursor, so the view stays where it is and
  // does not jump to the end of the text.
  anchor_ = {};
  cursor_ = text_.End();
  mergeTyping_ = false;
  viewport()->update();
}

size_t TextPane::firstVisibleLine() const { return static_cast<size_t>(verticalScrollBar()->value()); }

// Counts only lines that fit whole: a view 200 pixels high with lines of 15 gives (200 - 4) / 15 =
// 13. The floor of 1 keeps paging and scrolling moving in a very low view.
int TextPane::visibleLineCount() const { return std::max(1, (viewport()->height() - kMargin) / LineHeight()); }

// --- Laying out and drawing ---

int TextPane::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

LineLayout& TextPane::Layout(size_t line) const {
  // The map is mutable so that const methods can fill it. The reference handed out survives the
  // making of other layouts, but not ForgetLayouts or the clearing out in paintEvent.
  std::unique_ptr<LineLayout>& slot = layouts_[line];
  if (!slot) {
    slot = std::make_unique<LineLayout>(text_.Line(line), font(),
                                        kTabColumns * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  }
  return *slot;
}

void TextPane::ForgetLayouts() { layouts_.clear(); }

void TextPane::paintEvent(QPaintEvent* event) {
  const int widestBefore = widest_;
  QPainter painter(viewport());
  const size_t first = firstVisibleLine();
  const int height = LineHeight();
  // The two extra lines cover the one cut by the lower edge and the rounding of the division; for
  // a height of 200 and lines of 15, up to 15 lines are drawn.
  const size_t last = std::min(text_.LineCount(), first + static_cast<size_t>(viewport()->height() / height) + 2);
  // Layouts far from the view are let go: a long scroll keeps only what is near.
  if (layouts_.size() > 4 * (last - first) + 64) {
    // 64 is added to the key and not taken from `first`, which is unsigned and would wrap near the
    // top of the text.
    std::erase_if(layouts_, [&](const auto& entry) { return entry.first + 64 < first || entry.first > last + 64; });
  }
  const int scrolled = horizontalScrollBar()->value();
  // `left` is where x 0 of a line falls in the view, so -left is the view's left edge in the
  // lines' x. Scrolled by 100 in a view 600 wide, left is -96 and the visible stretch runs from 96
  // to 696.
  const int left = kMargin - scrolled;
  const int right = scrolled - kMargin + viewport()->width();  // the view's right edge in the lines' x
  const Position selectionStart = SelectionStart();
  const Position selectionEnd = SelectionEnd();
  const QPalette& colours = palette();
  painter.setPen(colours.color(QPalette::Text));
  for (size_t line = first; line < last; ++line) {
    const int top = kMargin + static_cast<int>(line - first) * height;
    if (top > event->rect().bottom()) break;
    if (top + height < event->rect().top()) continue;
    LineLayout& layout = Layout(line);
    // -1 stands for no selection on this line. The selection is kept in bytes but the layout
    // counts in UTF-16 units, hence IndexOf.
    int from = -1, to = -1;
    if (HasSelection() && selectionStart.line <= line && line <= selectionEnd.line) {
      from = line == selectionStart.line ? layout.IndexOf(selectionStart.byte) : 0;
      to = line == selectionEnd.line ? layout.IndexOf(selectionEnd.byte) : layout.Length();
    }
    layout.Draw(painter, QPointF(left, top), -left, right, from, to, colours);
    // A line end inside the selection shows as a selected blank after the line.
    if (from >= 0 && line < selectionEnd.line && layout.Width() < right) {
      const int end = left + static_cast<int>(std::ceil(layout.CursorToX(layout.Length())));
      painter.fillRect(QRect(end, top, fontMetrics().horizontalAdvance(QLatin1Char(' ')), height),
                       colours.brush(QPalette::Highlight));
    }
    if (line == cursor_.line && caretOn_ && hasFocus() && !readOnly_) {
      layout.DrawCursor(painter, QPointF(left, top), layout.IndexOf(cursor_.byte), kCaretWidth);
    }
    // Widths are learned only from lines that were laid out, so the horizontal range grows as more
    // of the text is seen.
    widest_ = std::max(widest_, static_cast<int>(std::ceil(layout.Width())));
  }
  // Lines seen for the first time may be wider than any before: the horizontal range
  // follows once the paint is over.
  if (widest_ > widestBefore) QMetaObject::invokeMethod(this, &TextPane::UpdateScrollBars, Qt::QueuedConnection);
}

void TextPane::UpdateScrollBars() {
  QScrollBar* vertical = verticalScrollBar();
  const int page = visibleLineCount();
  const auto lines = static_cast<long long>(text_.LineCount());
  // The range ends where the last line is the lowest one shown whole: 100 lines and a page of 13
  // give 0 to 87. The sum is done in 64 bits and capped, as a scroll bar takes an int.
  vertical->setRange(0, static_cast<int>(std::min<long long>(INT_MAX, std::max<long long>(0, lines - page))));
  vertical->setPageStep(page);
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  const int room = viewport()->width();
  horizontal->setRange(0, std::max(0, widest_ + 2 * kMargin + kCaretWidth - room));
  horizontal->setPageStep(room);
  horizontal->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2));
}

void TextPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TextPane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The widest line otherwise only grows, and the old layouts were made with the old font, so
    // both start again before the range is worked out.
    widest_ = 0;
    ForgetLayouts();
    UpdateScrollBars();
    viewport()->update();
  }
}

// paintEvent reads the scroll bars itself, so a repaint is all that a scroll needs; no pixels are
// shifted.
void TextPane::scrollContentsBy(int, int) { viewport()->update(); }

// --- Places ---


TextPane::Position TextPane::FromUtf16(size_t line, int index) const { return {line, Layout(line).ByteOf(index)}; }

int TextPane::XOf(Position position) const {
  LineLayout& layout = Layout(position.line);
  const int x = static_cast<int>(layout.CursorToX(layout.IndexOf(position.byte)));
  // Measuring a place also records its line's width, which EnsureCursorVisible relies on to widen
  // the range before it scrolls there.
  widest_ = std::max(widest_, static_cast<int>(std::ceil(layout.Width())));
  return x;
}

QPoint TextPane::PointOf(Position position) const {
  const int x = XOf(position);
  // Signed, as the caret may be above the view, which gives a negative row and a y above the top
  // edge.
  const auto row = static_cast<long long>(position.line) - static_cast<long long>(firstVisibleLine());
  return {kMargin - horizontalScrollBar()->value() + x, kMargin + static_cast<int>(row * LineHeight())};
}

TextPane::Position TextPane::PositionAt(const QPoint& point) const {
  // A point above the text needs its own case, because integer division rounds toward zero: (0 -
  // 4) / 15 is row 0, not -1. Row -1 lets a drag above the view reach the line before the first
  // one shown; the clamp keeps the result within the text.
  const long long row = point.y() < kMargin ? -1 : (point.y() - kMargin) / LineHeight();
  const long long line = std::clamp<long long>(static_cast<long long>(firstVisibleLine()) + row, 0,
                                               static_cast<long long>(text_.LineCount()) - 1);
  const int index = Layout(static_cast<size_t>(line)).XToCursor(point.x() - kMargin + horizontalScrollBar()->value());
  return FromUtf16(static_cast<size_t>(line), index);
}

void TextPane::EnsureCursorVisible() {
  QScrollBar* vertical = verticalScrollBar();
  const auto first = static_cast<long long>(vertical->value());
  const auto line = static_cast<long long>(cursor_.line);
  const int page = visibleLineCount();
  if (line < first) vertical->setValue(static_cast<int>(line));
  if (line >= first + page) vertical->setValue(static_cast<int>(line - page + 1));
  QScrollBar* horizontal = horizontalScrollBar();
  // The order matters: XOf may raise the widest width, UpdateScrollBars then widens the range, and
  // only after that can the bar take a value that far right, since it limits values to its range.
  const int x = XOf(cursor_);
  UpdateScrollBars();
  const int room = viewport()->width() - 2 * kMargin - kCaretWidth;
  if (x < horizontal->value()) horizontal->setValue(x);
  if (x > horizontal->value() + room) horizontal->setValue(x - room);
}

// --- The caret ---

void TextPane::RestartBlinking() {
  // The caret is shown at once, so that it stays visible while it is being moved or typed at.
  caretOn_ = true;
  // The flash time is one whole cycle, on and off, so the timer runs at half of it. At zero or
  // below the timer stops and the caret stays on.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (flash > 0 && hasFocus() && !readOnly_) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
}

void TextPane::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caretOn_ = !caretOn_;
    viewport()->update();
  } else if (event->timerId() == dragScroll_.timerId()) {
    // A drag held above or below the view goes on selecting as the view scrolls.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (at.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Runs after the scroll step, so the place under the mouse is found with the new first line
    // and the selection grows by what came into view.
    MoveCursor(PositionAt(at), true);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void TextPane::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Must come after the base class call and with the focus already held, as RestartBlinking starts
  // the timer only when hasFocus() is true.
  RestartBlinking();
  viewport()->update();
}

void TextPane::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  viewport()->update();
}

// Expects a place inside the text and does not limit it. It leaves wantedX_ alone so that Up and
// Down can keep their column; callers that move in another way reset it themselves. Ending the
// merge here makes letters typed after a move a new undo step.
void TextPane::MoveCursor(Position position, bool keepAnchor) {
  cursor_ = position;
  if (!keepAnchor) anchor_ = position;
  mergeTyping_ = false;
  EnsureCursorVisible();
  RestartBlinking();
  viewport()->update();
}

TextPane::Position TextPane::NextCharacter(Position p, bool word) const {
  const std::string_view line = text_.Line(p.line);
  // At the end of a line the next place is the start of the following one, so deleting up to it
  // joins the two lines. At the end of the text the place comes back unchanged.
  if (p.byte >= line.size()) return p.line + 1 < text_.LineCount() ? Position{p.line + 1, 0} : p;
  LineLayout& layout = Layout(p.line);
  const int next = layout.NextCursorPosition(layout.IndexOf(p.byte), word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
  return {p.line, layout.ByteOf(next)};
}

TextPane::Position TextPane::PreviousCharacter(Position p, bool word) const {
  // The mirror case: from the start of a line back to the end of the one before, and unchanged at
  // the start of the text.
  if (p.byte == 0) return p.line > 0 ? Position{p.line - 1, text_.Line(p.line - 1).size()} : p;
  LineLayout& layout = Layout(p.line);
  const int previous =
      layout.PreviousCursorPosition(layout.IndexOf(p.byte), word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
  return {p.line, layout.ByteOf(previous)};
}

TextPane::Position TextPane::LinesAway(Position p, long lines) {
  if (wantedX_ < 0) wantedX_ = XOf(p);
  const auto target = static_cast<size_t>(std::clamp<long long>(static_cast<long long>(p.line) + lines, 0,
                                                                static_cast<long long>(text_.LineCount()) - 1));
  return FromUtf16(target, Layout(target).XToCursor(wantedX_));
}

// --- Keys ---

bool TextPane::Navigate(QKeyEvent* event) {
  using K = QKeySequence;
  const int page = visibleLineCount();
  const auto lineEnd = [this](Position p) { return Position{p.line, text_.Line(p.line).size()}; };
  const struct {
    K::StandardKey move, select;
    std::function<Position(Position)> to;
    bool vertical;  // keeps the column Up and Down began in
  } moves[] = {
      {K::MoveToNextChar, K::SelectNextChar, [&](Position p) { return NextCharacter(p, false); }, false},
      {K::MoveToPreviousChar, K::SelectPreviousChar, [&](Position p) { return PreviousCharacter(p, false); }, false},
      {K::MoveToNextWord, K::SelectNextWord, [&](Position p) { return NextCharacter(p, true); }, false},
      {K::MoveToPreviousWord, K::SelectPreviousWord, [&](Position p) { return PreviousCharacter(p, true); }, false},
      {K::MoveToNextLine, K::SelectNextLine, [&](Position p) { return LinesAway(p, 1); }, true},
      {K::MoveToPreviousLine, K::SelectPreviousLine, [&](Position p) { return LinesAway(p, -1); }, true},
      {K::MoveToNextPage, K::SelectNextPage, [&](Position p) { return LinesAway(p, page); }, true},
      {K::MoveToPreviousPage, K::SelectPreviousPage, [&](Position p) { return LinesAway(p, -page); }, true},
      {K::MoveToStartOfLine, K::SelectStartOfLine, [](Position p) { return Position{p.line, 0}; }, false},
      {K::MoveToEndOfLine, K::SelectEndOfLine, lineEnd, false},
      {K::MoveToStartOfDocument, K::SelectStartOfDocument, [](Position) { return Position{}; }, false},
      {K::MoveToEndOfDocument, K::SelectEndOfDocument, [this](Position) { return text_.End(); }, false},
  };
  for (const auto& m : moves) {
    // Each row is tried first as a selecting key, then as a plain one; the first match wins and
    // the key counts as handled even where the caret cannot go further.
    const bool select = event->matches(m.select);
    if (!select && !event->matches(m.move)) continue;
    // Must come before the step is worked out; vertical rows skip it because LinesAway reads the
    // remembered x.
    if (!m.vertical) wantedX_ = -1;
    Position to = m.to(cursor_);
    // Left or Right without Shift leaves a selection at its near end.
    if (!select && HasSelection() && event->matches(K::MoveToPreviousChar)) to = SelectionStart();
    if (!select && HasSelection() && event->matches(K::MoveToNextChar)) to = SelectionEnd();
    MoveCursor(to, select);
    return true;
  }
  return false;
}

// A read-only pane has no caret to move: the keys scroll the view.
bool TextPane::ScrollByKey(QKeyEvent* event) {
  using A = QAbstractSlider::SliderAction;
  const struct {
    QKeySequence::StandardKey key;
    QScrollBar* bar;
    A action;
  } scrolls[] = {
      {QKeySequence::MoveToNextLine, verticalScrollBar(), A::SliderSingleStepAdd},
      {QKeySequence::MoveToPreviousLine, verticalScrollBar(), A::SliderSingleStepSub},
      {QKeySequence::MoveToNextPage, verticalScrollBar(), A::SliderPageStepAdd},
      {QKeySequence::MoveToPreviousPage, verticalScrollBar(), A::SliderPageStepSub},
      {QKeySequence::MoveToStartOfDocument, verticalScrollBar(), A::SliderToMinimum},
      {QKeySequence::MoveToEndOfDocument, verticalScrollBar(), A::SliderToMaximum},
      {QKeySequence::MoveToNextChar, horizontalScrollBar(), A::SliderSingleStepAdd},
      {QKeySequence::MoveToPreviousChar, horizontalScrollBar(), A::SliderSingleStepSub},
      {QKeySequence::MoveToStartOfLine, horizontalScrollBar(), A::SliderToMinimum},
      {QKeySequence::MoveToEndOfLine, horizontalScrollBar(), A::SliderToMaximum},
  };
  // Only plain moves are listed, so keys that select, or move by word, return false here and are
  // left to Navigate.
  for (const auto& s : scrolls) {
    if (!event->matches(s.key)) continue;
    s.bar->triggerAction(s.action);
    return true;
  }
  return false;
}

void TextPane::keyPressEvent(QKeyEvent* event) {
  using K = QKeySequence;
  // Select All and Copy stand before the read-only test because they change nothing. The branches
  // that edit come after it and are reached only in an editable pane.
  if (event->matches(K::SelectAll)) {
    selectAll();
  } else if (event->matches(K::Copy)) {
    Copy();
  } else if (readOnly_) {
    if (!ScrollByKey(event) && !Navigate(event)) QAbstractScrollArea::keyPressEvent(event);
  } else if (Navigate(event)) {
  } else if (event->matches(K::Cut)) {
    Cut();
  } else if (event->matches(K::Paste)) {
    Paste();
  } else if (event->matches(K::Undo)) {
    Undo();
  } else if (event->matches(K::Redo)) {
    Redo();
  } else if (event->matches(K::DeleteStartOfWord)) {
    DeleteSelectionOr(PreviousCharacter(cursor_, true), cursor_);
  } else if (event->matches(K::DeleteEndOfWord)) {
    DeleteSelectionOr(cursor_, NextCharacter(cursor_, true));
  } else if (event->key() == Qt::Key_Backspace) {
    // Backspace takes one code point back, not a whole cluster of combining marks.
    Position before = cursor_;
    // For "e" followed by a combining acute (bytes 65 CC 81), the loop steps from byte 3 over 81
    // to CC at byte 1, so only the accent goes. At byte 0 the previous place is the end of the
    // line above, and the line break is deleted.
    if (before.byte > 0) {
      const std::string_view line = text_.Line(before.line);
      do {
        --before.byte;
      } while (before.byte > 0 && IsUtf8Continuation(line[before.byte]));
    } else {
      before = PreviousCharacter(before, false);
    }
    DeleteSelectionOr(before, cursor_);
  } else if (event->matches(K::Delete)) {
    DeleteSelectionOr(cursor_, NextCharacter(cursor_, false));
  } else if (event->matches(K::InsertParagraphSeparator) || event->matches(K::InsertLineSeparator)) {
    InsertTyped(QStringLiteral("\n"));
  } else if (const QString typed = event->text();
             !typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == u'\t') &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    InsertTyped(typed);
  } else {
    // Returns before the accept below, so that a key the pane has no use for can go on to the
    // parent.
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

bool TextPane::focusNextPrevChild(bool next) {
  // Tab is a letter to type where the user types.
  if (!readOnly_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TextPane::inputMethodEvent(QInputMethodEvent* event) {
  // Committed text takes the same way as typed keys and so joins the same undo step.
  if (!readOnly_ && !event->commitString().isEmpty()) InsertTyped(event->commitString());
  event->accept();
}

QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !readOnly_;
    case Qt::ImCursorRectangle:
      return QRect(PointOf(cursor_), QSize(kCaretWidth, LineHeight()));
    case Qt::ImFont:
      return font();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- The mouse ---

void TextPane::mousePressEvent(QMouseEvent* event) {
  const Position at = PositionAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    wantedX_ = -1;
    MoveCursor(at, event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
  } else if (event->button() == Qt::MiddleButton && !readOnly_ && QGuiApplication::clipboard()->supportsSelection()) {
    // Dropping the selection first makes the text go in at the click instead of replacing what was
    // selected, and it also starts a new undo step.
    MoveCursor(at, false);
    InsertTyped(WithLineFeeds(QGuiApplication::clipboard()->text(QClipboard::Selection)));
  }
}

void TextPane::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint at = event->position().toPoint();
  MoveCursor(PositionAt(at), true);
  if (at.y() < 0 || at.y() > viewport()->height()) {
    // Started only when idle, as restarting it on each mouse move would keep putting off the next
    // scroll step.
    if (!dragScroll_.isActive()) dragScroll_.start(50, this);
  } else {
    dragScroll_.stop();
  }
}

void TextPane::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  dragScroll_.stop();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // On platforms with a mouse selection, the selected text is offered there for a middle click;
  // the normal clipboard is left alone.
  if (HasSelection() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Position at = PositionAt(event->position().toPoint());
  // The word is looked for in a stretch of the line around the place: a line may be
  // megabytes long.
  const std::string_view line = text_.Line(at.line);
  // Both ends of the stretch are moved outward to whole UTF-8 letters, so that decoding does not
  // begin or stop inside one. A word reaching beyond the stretch is selected only up to its edge.
  size_t begin = at.byte > kWordReach ? at.byte - kWordReach : 0;
  while (begin > 0 && IsUtf8Continuation(line[begin])) --begin;
  size_t end = std::min(line.size(), at.byte + kWordReach);
  while (end < line.size() && IsUtf8Continuation(line[end])) ++end;
  const QString stretch = FromUtf8(line.substr(begin, end - begin));
  // The click's place as a UTF-16 index, found by decoding the bytes before it. Both ends then
  // spread from there; with no word character on either side they stay equal and nothing is
  // selected.
  qsizetype start = FromUtf8(line.substr(begin, at.byte - begin)).size();
  qsizetype stop = start;
  while (start > 0 && IsWordCharacter(stretch.at(start - 1))) --start;
  while (stop < stretch.size() && IsWordCharacter(stretch.at(stop))) ++stop;
  // Goes back from a UTF-16 index to a byte by encoding what stands before it: index 2 in "né x"
  // is byte 3 of the stretch.
  const auto byteAt = [&](qsizetype index) { return begin + static_cast<size_t>(stretch.left(index).toUtf8().size()); };
  // The anchor is set first because MoveCursor is told to keep it. dragging_ is not set here, so
  // moving the mouse before the release leaves the word selected.
  anchor_ = {at.line, byteAt(start)};
  MoveCursor({at.line, byteAt(stop)}, true);
}

void TextPane::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = MakeContextMenu();
  // popup() returns at once while the menu is still open, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

QMenu* TextPane::MakeContextMenu() {
  auto* menu = new QMenu(this);
  auto add = [&](const QString& label, QKeySequence::StandardKey key, bool enabled, auto handler) {
    QAction* action = menu->addAction(label);
    action->setShortcut(key);
    // The enabled states are those of the moment the menu is made, which is why each request
    // builds a new one.
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, handler);
  };
  const bool editable = !readOnly_;
  const bool selection = HasSelection();
  if (editable) {
    add(tr("&Undo"), QKeySequence::Undo, !undo_.empty(), [this] { Undo(); });
    add(tr("&Redo"), QKeySequence::Redo, !redo_.empty(), [this] { Redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selection, [this] { Cut(); });
  }
  add(tr("&Copy"), QKeySequence::Copy, selection, [this] { Copy(); });
  if (editable) {
    add(tr("&Paste"), QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
    // Passes an empty range, so that only a selection can be deleted from the menu.
    add(tr("Delete"), QKeySequence::Delete, selection, [this] { DeleteSelectionOr(cursor_, cursor_); });
  }
  menu->addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, true, [this] { selectAll(); });
  return menu;
}

// --- Changing the text ---

bool TextPane::ReplaceRange(Position from, Position to, const QString& text, bool typing) {
  if (readOnly_) return false;
  // Recorded before the text changes: what is taken out, and the caret and anchor to return to.
  // The line ends are made LF first, because EndOf counts only those when it works out the range
  // again for undo.
  Edit edit{from, text_.Between(from, to, "\n"), WithLineFeeds(text).toStdString(), cursor_, anchor_};
  // An edit that changes nothing leaves both stacks as they are, so redo stays possible.
  if (edit.removed.empty() && edit.inserted.empty()) return true;
  const bool merge = typing && mergeTyping_ && !undo_.empty() && undo_.back().removed.empty() && edit.removed.empty() &&
                     EndOf(undo_.back().from, undo_.back().inserted) == from;
  Apply(edit, false);
  if (merge) {
    undo_.back().inserted += edit.inserted;
  } else {
    undo_.push_back(std::move(edit));
  }
  // Undone edits hold places in the text as it was before this change and would no longer fit.
  redo_.clear();
  mergeTyping_ = typing;
  return true;
}

void TextPane::Apply(const Edit& edit, bool undo) {
  const std::string& out = undo ? edit.inserted : edit.removed;
  const std::string& in = undo ? edit.removed : edit.inserted;
  // The end of the range is not stored but follows from the text being taken out. This holds only
  // while the text is exactly as the edit left or found it, so edits must be replayed last in,
  // first out.
  const Position end = text_.Replace(edit.from, EndOf(edit.from, out), in);
  // All layouts go, not just those of the changed lines, since an edit with line breaks shifts the
  // numbers of the lines below it.
  ForgetLayouts();
  UpdateScrollBars();
  if (undo) {
    // Undo brings back the selection as well; a new or repeated edit puts the caret after the
    // inserted text with nothing selected.
    cursor_ = edit.cursorBefore;
    anchor_ = edit.anchorBefore;
  } else {
    cursor_ = anchor_ = end;
  }
  wantedX_ = -1;
  EnsureCursorVisible();
  RestartBlinking();
  viewport()->update();
  emit textEdited();
}

void TextPane::InsertTyped(const QString& text) { ReplaceRange(SelectionStart(), SelectionEnd(), text, true); }

void TextPane::DeleteSelectionOr(Position from, Position to) {
  // A selection wins over the given range. An empty range, as at either end of the text, does
  // nothing.
  if (HasSelection()) {
    ReplaceRange(SelectionStart(), SelectionEnd(), QString());
  } else if (from < to) {
    ReplaceRange(from, to, QString());
  }
}

void TextPane::Copy() const {
  if (HasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

void TextPane::Cut() {
  if (!HasSelection() || readOnly_) return;
  // The copy must come first, as the replacement removes the selected text and the selection with
  // it.
  Copy();
  ReplaceRange(SelectionStart(), SelectionEnd(), QString());
}

void TextPane::Paste() {
  const QString pasted = QGuiApplication::clipboard()->text();
  // Not marked as typing, so each paste is an undo step of its own; a read-only pane is refused
  // inside ReplaceRange.
  if (!pasted.isEmpty()) ReplaceRange(SelectionStart(), SelectionEnd(), pasted);
}

void TextPane::Undo() { Replay(undo_, redo_, true); }

void TextPane::Redo() { Replay(redo_, undo_, false); }

void TextPane::Replay(std::vector<Edit>& from, std::vector<Edit>& to, bool undo) {
  if (from.empty() || readOnly_) return;
  Edit edit = std::move(from.back());
  from.pop_back();
  Apply(edit, undo);
  to.push_back(std::move(edit));
  // A letter typed next must not be added to a step that was just replayed, even if it follows
  // right after its text.
  mergeTyping_ = false;
}

}  // namespace dovra
