// A file's bytes as the viewer takes them: any bytes decode without a fault and without
// reading or writing outside the buffer, into well-formed UTF-8 that keeps UTF-8 as it was;
// the lines found without a start kept for each are the lines a plain split finds.
//
// Input: the bytes of a file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/view_file_logic.h"
#include "fileops/view_text.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/utf8_check.h"

namespace {

// CR LF, LF and a lone CR end a line; a last line needs no end; no bytes, no line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using dovra::fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  dovra::ByteBuffer bytes(input);
  const dovra::ByteRange range = dovra::DecodeText(bytes);
  Require(range.begin <= range.end && range.end <= bytes.size(), "the text lies in the buffer");
  const std::string text(bytes.view().substr(range.begin, range.end - range.begin));
  Require(dovra::testing::IsUtf8(text), "the text is well-formed UTF-8", text);
  std::string_view unmarked = input;
  if (unmarked.starts_with("\xEF\xBB\xBF")) unmarked.remove_prefix(3);
  if (dovra::testing::IsUtf8(unmarked)) Require(text == unmarked, "UTF-8 stays as it is", text);

  const dovra::LineBlock block(std::move(bytes), range.begin, range.end);
  const std::vector<std::string_view> lines = SplitLines(text);
  Require(block.LineCount() == lines.size(), "as many lines as a split finds", text);
  size_t index = 0;
  block.ForEachLine(0, block.LineCount(), [&](std::string_view line) {
    Require(line == lines[index] && block.Line(index) == line, "each line as a split finds it", text);
    ++index;
  });
  return 0;
}
