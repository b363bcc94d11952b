#pragma once
// The text of a viewer pane: the lines of the files read into it, held once as they were
// read, and the lines typed or changed in the pane, held apart. Nothing here is laid out:
// a pane asks for the lines it shows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/text_file.h"

namespace dovra {

// UTF-8 text held as one block of bytes, with lines ending in CR LF, LF or a lone CR. Only
// how many lines end in each stretch of 1 KiB is kept, not where every line begins: a line
// is found by counting from the start of its stretch.
class LineBlock {
 public:
  // The lines of bytes [begin, end) of `bytes`. A last line without an end counts; an empty
  // range holds no line.
  LineBlock(ByteBuffer bytes, size_t begin, size_t end);

  size_t LineCount() const { return lines_; }
  // Line `index` (< LineCount()) without its end; valid as long as the block.
  std::string_view Line(size_t index) const;
  // Calls `each` with lines [first, last) in order.
  void ForEachLine(size_t first, size_t last, const std::function<void(std::string_view)>& each) const;

 private:
  // Where line `index` begins.
  size_t LineStart(size_t index) const;
  // The line that begins at `start`, and where the next one begins.
  std::string_view LineAt(size_t start, size_t& next) const;

  ByteBuffer storage_;
  std::string_view text_;
  std::vector<uint32_t> endsBefore_;  // line ends in the stretches before each stretch
  size_t lines_ = 0;
};

// Lines of UTF-8 text, at least one. A new text is one empty line, as an empty text box
// shows it; joined with line breaks its lines give the text back.
class ViewText {
 public:
  // A place in the text: a line and a byte offset in it.
  struct Position {
    size_t line = 0;
    size_t byte = 0;
    auto operator<=>(const Position&) const = default;
  };

  ViewText();
  // The lines of `text` (ends: CR LF, LF or a lone CR).
  explicit ViewText(std::string_view text);

  size_t LineCount() const { return ends_.back(); }
  // Line `index` (< LineCount()) without its end; valid until the text changes.
  std::string_view Line(size_t index) const;
  Position End() const;

  // Adds the block's lines after the last line.
  void Append(std::shared_ptr<const LineBlock> block);
  // Adds one line after the last line.
  void AppendLine(std::string line);

  // Puts `text` (ends: CR LF, LF or a lone CR) in place of what lies between two places of
  // the text (`from` <= `to`, both within it) and returns where the text put in ends.
  Position Replace(Position from, Position to, std::string_view text);
  // What lies between two places (`from` <= `to`), lines joined by `lineBreak`.
  std::string Between(Position from, Position to, std::string_view lineBreak) const;
  // All lines joined by `lineBreak`.
  std::string Joined(std::string_view lineBreak) const { return Between({}, End(), lineBreak); }

 private:
  // Lines [first, first + count) of a block, or lines of its own.
  struct Piece {
    std::shared_ptr<const LineBlock> block;
    size_t first = 0;
    size_t count = 0;
    std::vector<std::string> own;
    size_t size() const { return block ? count : own.size(); }
    std::string_view Line(size_t index) const { return block ? block->Line(first + index) : own[index]; }
  };

  // The piece that holds line `index`.
  size_t PieceOf(size_t index) const;
  // Makes line `index` (<= LineCount()) the first of a piece, or the end; returns that piece.
  size_t SplitAt(size_t index);
  // Puts `lines` (at least one) in place of lines [first, first + count).
  void ReplaceLines(size_t first, size_t count, std::vector<std::string> lines);
  void Recount();

  std::vector<Piece> pieces_;
  std::vector<size_t> ends_;  // 0, then the line after each piece
};

}  // namespace dovra
