/*
 * Cuts a long line into slices and lays each out only when a place in it is needed, so that the
 * work follows what is in view. slices_ maps byte offsets to UTF-16 indices for the whole line
 * from the start, while x_ learns where slices begin only as they are laid out from the left.
 * Calls find the slice by index or x, ask Laid for its layout and convert between the slice's own
 * places and the line's. Laid keeps a few layouts, so a reference it returned may be gone after
 * further calls.
 */
#include "fileops/line_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "core/platform/case_fold.h"

namespace dovra {

namespace {

constexpr size_t kSliceBytes = 4096;
constexpr size_t kKeptSlices = 8;

// UTF-16 code units of UTF-8 `bytes`: one per letter, two for one beyond the 16-bit range.
int Utf16Length(std::string_view bytes) {
  int units = 0;
  for (const char c : bytes) {
    if (!IsUtf8Continuation(c)) units += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Where the slice that begins at `at` ends: just after a tab near its nominal end where
// there is one, so that the next slice begins at a tab stop and its own tabs line up;
// else before an ASCII letter, so that no letter is cut.
size_t SliceEnd(std::string_view line, size_t at) {
  // More than two slices' worth of bytes must follow `at`, which the constructor's loop ensures.
  // With `at` 0 the last tab in bytes 1024 to 4095 is tried, then the first in 4096 to 8191, then
  // an ASCII byte in 4096 to 4159; failing these, the end steps past continuation bytes.
  const size_t nominal = at + kSliceBytes;
  const size_t early = at + kSliceBytes / 4;
  const size_t lastTab = line.substr(early, nominal - early).rfind('\t');
  if (lastTab != std::string_view::npos) return early + lastTab + 1;
  const size_t nextTab = line.substr(nominal, kSliceBytes).find('\t');
  if (nextTab != std::string_view::npos) return nominal + nextTab + 1;
  const size_t limit = std::min(line.size(), nominal + 64);
  for (size_t end = nominal; end < limit; ++end) {
    if (static_cast<unsigned char>(line[end]) < 0x80) return end;
  }
  size_t end = nominal;
  while (end < line.size() && IsUtf8Continuation(line[end])) ++end;
  return end;
}

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

LineLayout::LineLayout(std::string_view line, const QFont& font, qreal tabStop)
    : line_(line), font_(font), tabStop_(tabStop), x_{0} {
  slices_.push_back({0, 0});
  size_t at = 0;
  int index = 0;
  // What is left, up to 8192 bytes, becomes the last slice. An ASCII line of 10000 bytes without
  // tabs gives entries 0, 4096 and 10000, that is two slices.
  while (line.size() - at > 2 * kSliceBytes) {
    const size_t end = SliceEnd(line, at);
    index += Utf16Length(line.substr(at, end - at));
    slices_.push_back({end, index});
    at = end;
  }
  slices_.push_back({line.size(), index + Utf16Length(line.substr(at))});
}

LineLayout::~LineLayout() = default;

int LineLayout::IndexOf(size_t byte) const {
  byte = std::min(byte, line_.size());
  const auto slice = std::upper_bound(slices_.begin(), slices_.end() - 1, byte,
                                      [](size_t b, const Slice& s) { return b < s.byte; }) - 1;
  return slice->index + Utf16Length(line_.substr(slice->byte, byte - slice->byte));
}

size_t LineLayout::ByteOf(int index) const {
  const Slice& slice = slices_[SliceOf(index)];
  size_t byte = slice.byte;
  for (int units = slice.index; byte < line_.size(); ++byte) {
    // Continuation bytes are passed before the test, so the result is a letter's first byte: in
    // "aéb" index 2 gives byte 3.
    if (IsUtf8Continuation(line_[byte])) continue;
    if (units >= index) break;
    units += static_cast<unsigned char>(line_[byte]) >= 0xF0 ? 2 : 1;
  }
  return byte;
}

size_t LineLayout::SliceOf(int index) const {
  const auto after = std::upper_bound(slices_.begin(), slices_.end() - 1, index,
                                      [](int i, const Slice& s) { return i < s.index; });
  return std::min(static_cast<size_t>(after - slices_.begin()) - 1, slices_.size() - 2);
}

qreal LineLayout::Width() const {
  const int laid = slices_[x_.size() - 1].index;
  if (laid >= Length()) return x_.back();
  // The rest is taken to be as wide per unit as the part laid out: 4096 of 10000 units at 32768
  // pixels give 8 each, so 32768 + 5904 * 8 = 80000.
  const qreal perLetter = laid > 0 ? x_.back() / laid : QFontMetricsF(font_).averageCharWidth();
  return x_.back() + (Length() - laid) * perLetter;
}

QTextLayout& LineLayout::Laid(size_t slice) {
  const auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.slice == slice; });
  if (kept != kept_.end()) {
    kept_.splice(kept_.begin(), kept_, kept);
    return *kept_.front().layout;
  }
  auto layout = std::make_unique<QTextLayout>(FromUtf8(line_.substr(slices_[slice].byte, slices_[slice + 1].byte - slices_[slice].byte)), font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(tabStop_);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  if (line.isValid()) line.setLineWidth(qreal(1 << 23));
  layout->endLayout();
  // Only the first slice without a known end adds to x_; one laid out again after being dropped
  // must not, or the later positions would shift.
  if (slice + 1 == x_.size()) x_.push_back(x_.back() + (line.isValid() ? line.naturalTextWidth() : 0));
  kept_.push_front({slice, std::move(layout)});
  if (kept_.size() > kKeptSlices) kept_.pop_back();
  return *kept_.front().layout;
}

qreal LineLayout::SliceX(size_t slice) {
  while (x_.size() <= slice) Laid(x_.size() - 1);
  return x_[slice];
}

size_t LineLayout::SliceAtX(qreal x) {
  const size_t slices = slices_.size() - 1;
  while (x_.size() <= slices && x_.back() <= x) Laid(x_.size() - 1);
  const size_t after = static_cast<size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
  // An x left of the line gives slice 0, one past its end the last slice.
  return std::clamp<size_t>(after, 1, slices) - 1;
}

qreal LineLayout::CursorToX(int index) {
  const size_t slice = SliceOf(index);
  const qreal x = SliceX(slice);
  // Taken after SliceX, which may lay out many slices and drop this one, leaving the QTextLine
  // without its layout.
  const QTextLine line = Laid(slice).lineAt(0);
  return x + (line.isValid() ? line.cursorToX(index - slices_[slice].index) : 0);
}

int LineLayout::XToCursor(qreal x) {
  const size_t slice = SliceAtX(x);
  const qreal left = SliceX(slice);
  const QTextLine line = Laid(slice).lineAt(0);
  return slices_[slice].index + (line.isValid() ? line.xToCursor(x - left) : 0);
}

int LineLayout::NextCursorPosition(int index, QTextLayout::CursorMode mode) {
  const size_t slice = SliceOf(index);
  return slices_[slice].index + Laid(slice).nextCursorPosition(index - slices_[slice].index, mode);
}

int LineLayout::PreviousCursorPosition(int index, QTextLayout::CursorMode mode) {
  size_t slice = SliceOf(index);
  // At a slice's first letter, the step back is into the slice before.
  if (index == slices_[slice].index && slice > 0) --slice;
  return slices_[slice].index + Laid(slice).previousCursorPosition(index - slices_[slice].index, mode);
}

void LineLayout::Draw(QPainter& painter, QPointF origin, qreal left, qreal right, int selectionStart,
                      int selectionEnd, const QPalette& colours) {
  for (size_t slice = SliceAtX(left); slice + 1 < slices_.size(); ++slice) {
    const qreal x = SliceX(slice);
    if (x >= right) break;
    const int begin = slices_[slice].index;
    const int end = slices_[slice + 1].index;
    QList<QTextLayout::FormatRange> selection;
    // The selection is cut to the slice and counted from its start: [4000, 4200) with a border at
    // 4096 becomes 96 units in one slice and 104 in the next.
    const int from = std::max(selectionStart, begin);
    const int to = std::min(selectionEnd, end);
    if (from < to) {
      QTextLayout::FormatRange range;
      range.start = from - begin;
      range.length = to - from;
      range.format.setBackground(colours.brush(QPalette::Highlight));
      range.format.setForeground(colours.brush(QPalette::HighlightedText));
      selection.append(range);
    }
    Laid(slice).draw(&painter, origin + QPointF(x, 0), selection);
  }
}

void LineLayout::DrawCursor(QPainter& painter, QPointF origin, int index, int width) {
  const size_t slice = SliceOf(index);
  const qreal x = SliceX(slice);
  Laid(slice).drawCursor(&painter, origin + QPointF(x, 0), index - slices_[slice].index, width);
}

}  // namespace dovra
