#pragma once
// One line of a text pane laid out for drawing, without wrapping. A long line (a file of
// one line of megabytes) is laid out in slices of a few KiB, each only when it comes into
// sight or is needed to place the next, so its first screen costs what a short line costs.
// Places in the line are UTF-16 indices, as Qt counts them.

#include <QFont>
#include <QTextLayout>
#include <cstddef>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

class QPainter;
class QPalette;

namespace dovra {

class LineLayout {
 public:
  // `line` (UTF-8) must stay as it is while the layout lives.
  LineLayout(std::string_view line, const QFont& font, qreal tabStop);
  ~LineLayout();
  LineLayout(const LineLayout&) = delete;
  LineLayout& operator=(const LineLayout&) = delete;

  // UTF-16 index of byte offset `byte` of the line (a letter's first byte), and back.
  int IndexOf(size_t byte) const;
  size_t ByteOf(int index) const;
  int Length() const { return slices_.back().index; }

  // The width of the slices laid out so far, and an estimate for the rest.
  qreal Width() const;
  // Where the caret before letter `index` stands, and the place nearest to `x`.
  qreal CursorToX(int index);
  int XToCursor(qreal x);
  // The caret's place a letter or a word after or before `index` (the line's ends stay).
  int NextCursorPosition(int index, QTextLayout::CursorMode mode);
  int PreviousCursorPosition(int index, QTextLayout::CursorMode mode);

  // Draws the part of the line between x `left` and `right` (the line's own x) with its
  // left end at `origin`; letters [selectionStart, selectionEnd) selected.
  void Draw(QPainter& painter, QPointF origin, qreal left, qreal right, int selectionStart, int selectionEnd,
            const QPalette& colours);
  void DrawCursor(QPainter& painter, QPointF origin, int index, int width);

 private:
  struct Slice {
    size_t byte = 0;
    int index = 0;
  };

  // The slice holding letter `index`; the last slice for the line's end.
  size_t SliceOf(int index) const;
  // The slice under x, laying out the slices before it as needed.
  size_t SliceAtX(qreal x);
  // Where slice `slice` begins, laying out the slices before it as needed.
  qreal SliceX(size_t slice);
  QTextLayout& Laid(size_t slice);

  std::string_view line_;
  QFont font_;
  qreal tabStop_;
  std::vector<Slice> slices_;  // where each slice begins, then the line's end
  std::vector<qreal> x_;       // where each slice laid out so far begins, then where the last ends
  struct Kept {
    size_t slice;
    std::unique_ptr<QTextLayout> layout;
  };
  std::list<Kept> kept_;  // the slices laid out last, most recent first
};

}  // namespace dovra
