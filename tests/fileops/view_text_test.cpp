// The text of a viewer pane: lines found in a block of a file's bytes without a start kept
// for each, and edits that keep the block and hold changed lines apart, each checked
// against a plain string that is split and edited the obvious way.

#include "fileops/view_text.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dovra {
namespace {

// A file's lines, the obvious way: CR LF, LF and a lone CR end a line; a last line needs
// no end; no bytes, no line.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') {
      line += bytes[i];
      continue;
    }
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n') lines.push_back(line);
  return lines;
}

std::shared_ptr<const LineBlock> BlockOf(const std::string& bytes) {
  return std::make_shared<const LineBlock>(ByteBuffer(bytes), 0, bytes.size());
}

// Bytes of lines of 0 to `longest` letters, each ended by CR LF, LF or a lone CR.
std::string RandomText(std::mt19937& random, size_t lines, size_t longest) {
  static const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string bytes;
  for (size_t i = 0; i < lines; ++i) {
    bytes.append(random() % (longest + 1), static_cast<char>('a' + random() % 26));
    bytes += ends[random() % 3];
  }
  return bytes;
}

std::vector<std::string> AllLines(const LineBlock& block) {
  std::vector<std::string> lines;
  block.ForEachLine(0, block.LineCount(), [&](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

// The block keeps only how many lines end in each KiB; lines across those stretches, and
// line ends cut by them, are where finding a line can go wrong.
TEST(LineBlockTest, FindsEveryLineAsASplitWould) {
  std::mt19937 random(5);
  struct Case {
    const char* name;
    std::string bytes;
  } const cases[] = {
      {"no bytes", ""},
      {"one line without end", "abc"},
      {"one empty line", "\r\n"},
      {"CR LF cut by the end of the first KiB", std::string(1023, 'x') + "\r\nnext\r\n"},
      {"lone CR at the end of the first KiB", std::string(1023, 'x') + "\rnext"},
      {"CR CR LF around the end of the first KiB", std::string(1022, 'x') + "\r\r\nnext"},
      {"a line longer than three KiB", "a\n" + std::string(3500, 'y') + "\nb"},
      {"many empty lines", std::string(5000, '\n')},
      {"short lines of every end", RandomText(random, 3000, 12)},
      {"long lines of every end", RandomText(random, 200, 900)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = FileLines(c.bytes);
    const auto block = BlockOf(c.bytes);
    ASSERT_EQ(block->LineCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(block->Line(i), expected[i]) << "line " << i;
    EXPECT_EQ(AllLines(*block), expected);
    if (expected.size() > 10) {
      std::vector<std::string> middle;
      block->ForEachLine(3, 9, [&](std::string_view l) { middle.emplace_back(l); });
      EXPECT_EQ(middle, std::vector<std::string>(expected.begin() + 3, expected.begin() + 9));
    }
  }
}

TEST(LineBlockTest, HoldsOnlyItsRangeOfTheBytes) {
  const auto block = std::make_shared<const LineBlock>(ByteBuffer(std::string_view("BOMa\nb\nTAIL")), 3, 7);
  EXPECT_EQ(AllLines(*block), (std::vector<std::string>{"a", "b"}));
}

TEST(ViewTextTest, ATextBoxShowsALineAfterTheLastLineEnd) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } const cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a", ""}},
      {"a\r\nb\rc", {"a", "b", "c"}},
      {"\n\n", {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const ViewText text(c.text);
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.LineCount(); ++i) lines.emplace_back(text.Line(i));
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_EQ(ViewText().Joined("\r\n"), "");
  EXPECT_EQ(ViewText("a\r\nb\n").Joined("\n"), "a\nb\n");
}

TEST(ViewTextTest, BlocksAndLinesAppendedAfterTheLastLine) {
  ViewText text;
  text.Append(BlockOf("A\r\nB\r\nC\r\n"));
  EXPECT_EQ(text.Joined("\r\n"), "\r\nA\r\nB\r\nC") << "an empty text and then the lines";
  text.Append(BlockOf(""));
  EXPECT_EQ(text.LineCount(), 4u) << "no bytes add no line";
  text.AppendLine("[cut]");
  text.Append(BlockOf("D"));
  EXPECT_EQ(text.Joined("|"), "|A|B|C|[cut]|D");
  EXPECT_EQ(text.End(), (ViewText::Position{5, 1}));
}

// The text as a string with LF between lines, and places in it.
struct Reference {
  std::string text;
  size_t Offset(ViewText::Position p) const {
    size_t at = 0;
    for (size_t line = 0; line < p.line; ++line) at = text.find('\n', at) + 1;
    return at + p.byte;
  }
  ViewText::Position PositionOf(size_t offset) const {
    const size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
    const size_t lastBreak = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    const size_t lineStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    return {line, offset - lineStart};
  }
};

// Edits anywhere: inside lines of the block, across pieces, joining and splitting lines,
// at the very end; after each, the text, its lines and what lies between two places must
// be what the same edit makes of a plain string.
TEST(ViewTextTest, EditsAgreeWithTheSameEditsOfAString) {
  std::mt19937 random(11);
  const std::string file = RandomText(random, 400, 30);
  ViewText text;
  text.Append(BlockOf(file));
  text.AppendLine("last");
  Reference reference;
  for (const std::string& line : FileLines(file)) reference.text += "\n" + line;
  reference.text += "\nlast";
  ASSERT_EQ(text.Joined("\n"), reference.text);

  const char* const pieces[] = {"", "x", "typed", "\n", "two\nlines", "\r\nCR LF\r\n", "lone\rCR", "\n\n\n"};
  for (int step = 0; step < 3000; ++step) {
    size_t a = random() % (reference.text.size() + 1);
    size_t b = random() % 4 == 0 ? random() % (reference.text.size() + 1) : std::min(reference.text.size(), a + random() % 3);
    if (a > b) std::swap(a, b);
    const std::string put = pieces[random() % std::size(pieces)];
    SCOPED_TRACE("step " + std::to_string(step));
    const ViewText::Position from = reference.PositionOf(a);
    const ViewText::Position to = reference.PositionOf(b);
    ASSERT_EQ(text.Between(from, to, "\n"), reference.text.substr(a, b - a));

    std::string normalised = put;
    for (size_t at = normalised.find("\r\n"); at != std::string::npos; at = normalised.find("\r\n", at)) normalised.erase(at, 1);
    std::replace(normalised.begin(), normalised.end(), '\r', '\n');
    const ViewText::Position end = text.Replace(from, to, put);
    reference.text.replace(a, b - a, normalised);
    ASSERT_EQ(end, reference.PositionOf(a + normalised.size()));
    ASSERT_EQ(text.LineCount(), static_cast<size_t>(std::count(reference.text.begin(), reference.text.end(), '\n')) + 1);
    if (step % 50 == 0) {
      ASSERT_EQ(text.Joined("\n"), reference.text);
    }
  }
  EXPECT_EQ(text.Joined("\n"), reference.text);
  EXPECT_EQ(text.End(), reference.PositionOf(reference.text.size()));
}

TEST(ViewTextTest, ACopyKeepsItsLinesWhileTheOriginalIsEdited) {
  ViewText text;
  text.Append(BlockOf("one\ntwo\nthree\n"));
  const ViewText copy = text;
  text.Replace({2, 0}, {3, 5}, "changed");
  EXPECT_EQ(text.Joined("|"), "|one|changed");
  EXPECT_EQ(copy.Joined("|"), "|one|two|three");
}

}  // namespace
}  // namespace dovra
