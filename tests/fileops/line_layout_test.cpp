// A long line laid out in slices must place every letter where one layout of the whole
// line places it, and count letters as Qt does, so that a caret, a click or a selection
// never lands beside its letter at a slice's edge.

#include "fileops/line_layout.h"

#include <QFontDatabase>
#include <QTextLayout>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace dovra {
namespace {

constexpr qreal kTabStop = 64;

// The whole line as one layout, to compare with.
class WholeLine {
 public:
  WholeLine(const std::string& line, const QFont& font) : layout_(QString::fromStdString(line), font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStop);
    layout_.setTextOption(option);
    layout_.beginLayout();
    line_ = layout_.createLine();
    line_.setLineWidth(qreal(1 << 23));
    layout_.endLayout();
  }
  qreal X(int index) const { return line_.cursorToX(index); }
  int Length() const { return static_cast<int>(layout_.text().size()); }

 private:
  QTextLayout layout_;
  QTextLine line_;
};

std::string Repeated(const std::string& piece, size_t bytes) {
  std::string line;
  while (line.size() < bytes) line += piece;
  return line;
}

TEST(LineLayoutTest, ASlicedLinePlacesEveryLetterAsOneLayoutDoes) {
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  struct Case {
    const char* name;
    std::string line;
  } const cases[] = {
      {"a short line", "short\tline"},
      {"30 KiB of words", Repeated("words and more words ", 30000)},
      {"30 KiB with a tab in every 50 bytes", Repeated("column one\tcolumn two is longer\tthree x\t", 30000)},
      {"30 KiB of letters of two, three and four bytes",
       Repeated("Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9D\x84\x9E clef ", 30000)},
      {"30 KiB without a blank", std::string(30000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineLayout sliced(c.line, font, kTabStop);
    const WholeLine whole(c.line, font);
    ASSERT_EQ(sliced.Length(), whole.Length());
    const QString text = QString::fromStdString(c.line);
    for (int index = 0; index <= whole.Length(); index += 1 + index % 97) {
      if (index < text.size() && text.at(index).isLowSurrogate()) continue;  // no place between two halves
      const qreal x = sliced.CursorToX(index);
      ASSERT_NEAR(x, whole.X(index), 1.0) << "letter " << index;
      EXPECT_EQ(sliced.XToCursor(x + 0.3), index) << "letter " << index;
    }
    EXPECT_NEAR(sliced.Width(), whole.X(whole.Length()), 1.0) << "once all is laid out, the width is exact";
  }
}

TEST(LineLayoutTest, BytesAndLettersCountAlike) {
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const std::string line = Repeated("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", 20000);
  LineLayout layout(line, font, kTabStop);
  ASSERT_EQ(layout.Length(), QString::fromStdString(line).size());
  int index = 0;
  for (size_t byte = 0; byte < line.size(); ++byte) {
    if ((static_cast<unsigned char>(line[byte]) & 0xC0) == 0x80) continue;
    ASSERT_EQ(layout.IndexOf(byte), index) << "byte " << byte;
    ASSERT_EQ(layout.ByteOf(index), byte) << "letter " << index;
    index += static_cast<unsigned char>(line[byte]) >= 0xF0 ? 2 : 1;
  }
  EXPECT_EQ(layout.IndexOf(line.size()), layout.Length());
  EXPECT_EQ(layout.ByteOf(layout.Length()), line.size());
}

// Left and Right step over every letter, and over the edges of slices too.
TEST(LineLayoutTest, StepsCrossTheEdgesOfSlices) {
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const std::string line = Repeated("abc def ", 20000);
  LineLayout layout(line, font, kTabStop);
  int index = 0;
  while (index < layout.Length()) {
    const int next = layout.NextCursorPosition(index, QTextLayout::SkipCharacters);
    ASSERT_EQ(next, index + 1) << "after letter " << index;
    index = next;
  }
  for (; index > 0; --index) ASSERT_EQ(layout.PreviousCursorPosition(index, QTextLayout::SkipCharacters), index - 1);
}

}  // namespace
}  // namespace dovra
