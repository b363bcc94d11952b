/*
 * Keeps a pane's text as a row of pieces, each either a run of lines in a shared, unchanging block
 * of bytes or a list of lines held as strings. A line index is turned into a piece by binary
 * search in ends_; a block then finds the bytes through its counts per stretch and a short scan.
 * Edits go through Replace, which rebuilds the touched lines and hands them to ReplaceLines to
 * swap in. Recount must follow each change in the number of lines, since lookups trust ends_.
 */
#include "fileops/view_text.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

namespace dovra {

namespace {

// Smaller stretches shorten the scan for a line but enlarge the table: 1 MiB of text takes 1024
// counts of four bytes.
constexpr size_t kStretchBytes = 1024;

// Where the line that ends at `end` (a CR or LF, or the end of the bytes) is followed by
// the next one.
size_t AfterLineEnd(std::string_view bytes, size_t end) {
  if (end == bytes.size()) return end;
  return end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
}

// The lines of `text` as a text box holds them: n line ends give n + 1 lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // For "a\r\nb" the end is found at 1 and the next line starts at 3. For "a\n" the start reaches
  // the size, which yields the closing empty line.
  for (size_t end = FindLineEnd(text); end != std::string_view::npos; end = FindLineEnd(text, start)) {
    lines.emplace_back(text.substr(start, end - start));
    start = AfterLineEnd(text, end);
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

// text_ must view storage_, since `bytes` has been moved from by then; this relies on storage_
// being declared before text_.
LineBlock::LineBlock(ByteBuffer bytes, size_t begin, size_t end)
    : storage_(std::move(bytes)), text_(storage_.view().substr(begin, end - begin)) {
  endsBefore_.reserve(text_.size() / kStretchBytes + 1);
  size_t ends = 0;
  for (size_t at = 0; at < text_.size(); at += kStretchBytes) {
    endsBefore_.push_back(static_cast<uint32_t>(ends));
    ends += CountLineEnds(text_, at, std::min(at + kStretchBytes, text_.size()));
  }
  // Counting ends misses an open last line: "a\nb" has one end but two lines, while "a\nb\n" has
  // two of each.
  const bool lastLineHasNoEnd = !text_.empty() && text_.back() != '\n' && text_.back() != '\r';
  lines_ = ends + (lastLineHasNoEnd ? 1 : 0);
}

size_t LineBlock::LineStart(size_t index) const {
  if (index == 0) return 0;
  // Line `index` begins after the end numbered index - 1 (from 0).
  const size_t endNumber = index - 1;
  // Picks the last stretch with no more than endNumber ends before it. With counts 0, 3, 3, 7 and
  // index 4, endNumber is 3 and the third stretch is taken, at byte 2048; the second has no end in
  // it. The first count is 0, so there is a stretch to step back to.
  const auto stretch = std::upper_bound(endsBefore_.begin(), endsBefore_.end(), endNumber) - 1;
  size_t at = static_cast<size_t>(stretch - endsBefore_.begin()) * kStretchBytes;
  // Passes over the ends still to skip in this stretch. There is no test for npos, so `index` must
  // be below LineCount().
  for (size_t skip = endNumber - *stretch;; --skip) {
    size_t end = FindLineEnd(text_, at);
    // A CR LF ends its line at the LF, which may lie in the next stretch.
    if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ++end;
    if (skip == 0) return end + 1;
    at = end + 1;
  }
}

std::string_view LineBlock::LineAt(size_t start, size_t& next) const {
  // An open last line has no end to find; min turns npos into the size of the text.
  const size_t end = std::min(FindLineEnd(text_, start), text_.size());
  next = AfterLineEnd(text_, end);
  return text_.substr(start, end - start);
}

std::string_view LineBlock::Line(size_t index) const {
  assert(index < lines_);
  size_t next = 0;
  return LineAt(LineStart(index), next);
}

void LineBlock::ForEachLine(size_t first, size_t last, const std::function<void(std::string_view)>& each) const {
  if (first >= last) return;
  size_t at = LineStart(first);
  // `at` goes in by value as the start and by reference as the next start, so one LineStart search
  // serves the whole run.
  for (size_t index = first; index < last; ++index) each(LineAt(at, at));
}

ViewText::ViewText() : pieces_(1), ends_{0} { pieces_.front().own.emplace_back(); Recount(); }

ViewText::ViewText(std::string_view text) : ends_{0} {
  auto block = std::make_shared<const LineBlock>(ByteBuffer(text), 0, text.size());
  const size_t count = block->LineCount();
  if (count > 0) pieces_.push_back({std::move(block), 0, count, {}});
  // A text box shows a line after the last line end, and one empty line for no text.
  if (text.empty() || text.back() == '\n' || text.back() == '\r') pieces_.push_back({nullptr, 0, 0, {std::string()}});
  Recount();
}

std::string_view ViewText::Line(size_t index) const {
  const size_t piece = PieceOf(index);
  return pieces_[piece].Line(index - ends_[piece]);
}

ViewText::Position ViewText::End() const {
  const size_t last = LineCount() - 1;
  return {last, Line(last).size()};
}

void ViewText::Append(std::shared_ptr<const LineBlock> block) {
  const size_t count = block->LineCount();
  // A piece without lines would only repeat an entry in ends_, so an empty block is dropped.
  if (count == 0) return;
  pieces_.push_back({std::move(block), 0, count, {}});
  Recount();
}

void ViewText::AppendLine(std::string line) {
  // Blocks are not written to, so a line after one opens a new piece.
  if (pieces_.back().block) pieces_.emplace_back();
  pieces_.back().own.push_back(std::move(line));
  Recount();
}

ViewText::Position ViewText::Replace(Position from, Position to, std::string_view text) {
  assert(from <= to && to <= End());
  const std::string_view last = Line(to.line);
  const size_t tail = last.size() - to.byte;
  // Everything is copied into `joined` before the text changes, as the views die with the change.
  // Replacing from {0, 1} to {1, 2} in "abc", "def" by "X\nY" joins to "aX\nYf"; one byte of tail
  // is left, so the new text ends at {1, 1}.
  std::string joined(Line(from.line).substr(0, from.byte));
  joined += text;
  joined += last.substr(to.byte);
  std::vector<std::string> lines = SplitLines(joined);
  const Position end{from.line + lines.size() - 1, lines.back().size() - tail};
  ReplaceLines(from.line, to.line - from.line + 1, std::move(lines));
  return end;
}

std::string ViewText::Between(Position from, Position to, std::string_view lineBreak) const {
  assert(from <= to && to <= End());
  if (from.line == to.line) return std::string(Line(from.line).substr(from.byte, to.byte - from.byte));
  std::string text(Line(from.line).substr(from.byte));
  size_t line = from.line + 1;
  // Adds the whole lines strictly between the two places, piece by piece, so that a block is
  // searched once per run and not once per line.
  for (size_t piece = PieceOf(line); line < to.line; ++piece) {
    const Piece& p = pieces_[piece];
    const size_t first = line - ends_[piece];
    const size_t last = std::min(p.size(), to.line - ends_[piece]);
    auto add = [&](std::string_view l) {
      text += lineBreak;
      text += l;
    };
    if (p.block) {
      p.block->ForEachLine(p.first + first, p.first + last, add);
    } else {
      for (size_t i = first; i < last; ++i) add(p.own[i]);
    }
    line = ends_[piece] + last;
  }
  text += lineBreak;
  text += Line(to.line).substr(0, to.byte);
  return text;
}

size_t ViewText::PieceOf(size_t index) const {
  assert(index < LineCount());
  return static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), index) - ends_.begin()) - 1;
}

size_t ViewText::SplitAt(size_t index) {
  if (index == LineCount()) return pieces_.size();
  const size_t piece = PieceOf(index);
  const size_t offset = index - ends_[piece];
  if (offset == 0) return piece;
  Piece& p = pieces_[piece];
  Piece tail;
  if (p.block) {
    tail = {p.block, p.first + offset, p.count - offset, {}};
    p.count = offset;
  } else {
    tail.own.assign(std::make_move_iterator(p.own.begin() + static_cast<std::ptrdiff_t>(offset)),
                    std::make_move_iterator(p.own.end()));
    p.own.resize(offset);
  }
  // The insert may move the pieces, so `p` must not be used after it.
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(piece) + 1, std::move(tail));
  Recount();
  return piece + 1;
}

void ViewText::ReplaceLines(size_t first, size_t count, std::vector<std::string> lines) {
  // Typing changes one line of its own: it is changed where it is.
  if (count == 1 && lines.size() == 1) {
    const size_t piece = PieceOf(first);
    if (!pieces_[piece].block) {
      // The number of lines stays the same, so ends_ needs no Recount.
      pieces_[piece].own[first - ends_[piece]] = std::move(lines.front());
      return;
    }
  }
  // The start is split first: the later split adds a piece only behind `begin`, which therefore
  // stays right. In the other order `end` could be off by one.
  const size_t begin = SplitAt(first);
  const size_t end = SplitAt(first + count);
  auto at = pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(begin),
                          pieces_.begin() + static_cast<std::ptrdiff_t>(end));
  // Lines of their own next to the new ones join them, so that typing in one place keeps
  // adding to one piece.
  if (at != pieces_.begin() && !std::prev(at)->block) {
    std::vector<std::string>& before = std::prev(at)->own;
    before.insert(before.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    --at;
  } else {
    at = pieces_.insert(at, Piece{nullptr, 0, 0, std::move(lines)});
  }
  const auto next = std::next(at);
  if (next != pieces_.end() && !next->block) {
    at->own.insert(at->own.end(), std::make_move_iterator(next->own.begin()), std::make_move_iterator(next->own.end()));
    pieces_.erase(next);
  }
  Recount();
}

void ViewText::Recount() {
  // Keeps the leading 0 and rebuilds the rest, at a cost that grows with the pieces, not the
  // lines.
  ends_.resize(1);
  for (const Piece& p : pieces_) ends_.push_back(ends_.back() + p.size());
}

}  // namespace dovra
