#include "fileops/view_file_logic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text_helpers.h"

namespace dovra {

namespace {

// The characters of 0x80..0x9F in code page 1252; the five it leaves free keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The UTF-8 of a code page 1252 byte, one to three bytes long.
struct Cp1252Utf8 {
  char bytes[3];
  unsigned char length;
};

constexpr Cp1252Utf8 Cp1252ToUtf8(unsigned char b) {
  const char32_t c = b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char32_t{b};
  if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
  if (c < 0x800) return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

constexpr auto kCp1252Utf8 = [] {
  std::array<Cp1252Utf8, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = Cp1252ToUtf8(static_cast<unsigned char>(b));
  return table;
}();

// The first byte at or after `at` that is no ASCII, or the end. Text is mostly ASCII, so
// 16 bytes are looked at at once where the processor can.
size_t SkipAscii(std::string_view s, size_t at) {
#if defined(__SSE2__)
  for (; at + 16 <= s.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high != 0) return at + static_cast<size_t>(std::countr_zero(high));
  }
#endif
  while (at < s.size() && static_cast<unsigned char>(s[at]) < 0x80) ++at;
  return at;
}

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none; `cutShort`
// is set when the bytes end inside a sequence that was well-formed so far.
size_t Utf8SequenceAt(std::string_view s, size_t at, bool& cutShort) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(at);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= s.size()) {
      cutShort = true;
      return 0;
    }
    const unsigned char next = b(at + i);
    if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
  }
  return length;
}

// The length of `s` that is well-formed UTF-8 (a sequence cut at the end left out), or
// npos when a byte anywhere else breaks it.
size_t Utf8Length(std::string_view s) {
  for (size_t at = SkipAscii(s, 0); at < s.size(); at = SkipAscii(s, at)) {
    bool cutShort = false;
    const size_t n = Utf8SequenceAt(s, at, cutShort);
    if (n == 0) return cutShort ? at : std::string_view::npos;
    at += n;
  }
  return s.size();
}

// Turns bytes [begin, size) of `bytes` from code page 1252 into UTF-8 in place, from the
// last byte back, so that no byte is written over before it was read; returns the end.
size_t FromCp1252(ByteBuffer& bytes, size_t begin) {
  const size_t size = bytes.size();
  size_t length = begin;
  for (size_t at = begin; at < size; ++at) length += kCp1252Utf8[static_cast<unsigned char>(bytes.data()[at])].length;
  bytes.Resize(length);
  char* p = bytes.data();
  size_t out = length;
  for (size_t at = size; at-- > begin;) {
    const Cp1252Utf8& c = kCp1252Utf8[static_cast<unsigned char>(p[at])];
    out -= c.length;
    std::copy_n(c.bytes, c.length, p + out);
  }
  return length;
}

int NotBelowZero(int64_t v) { return static_cast<int>(std::max<int64_t>(0, v)); }

}  // namespace

ByteRange DecodeText(ByteBuffer& bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  const size_t begin = bytes.view().starts_with(kBom) ? kBom.size() : 0;
  const size_t utf8 = Utf8Length(bytes.view().substr(begin));
  if (utf8 != std::string_view::npos) return {begin, begin + utf8};
  return {begin, FromCp1252(bytes, begin)};
}

std::string CutNotice(uint64_t length, size_t cap) {
  return "[... cut here: the file holds " + GroupDigits(static_cast<int64_t>(length)) + " bytes, the first " +
         GroupDigits(static_cast<int64_t>(cap)) + " are shown]";
}

FileStamp ReadTextFile(const std::string& path, ViewText& text, size_t cap) {
  FileStart start = ReadFileStart(path, cap);
  const ByteRange range = DecodeText(start.bytes);
  text.Append(std::make_shared<const LineBlock>(std::move(start.bytes), range.begin, range.end));
  if (start.length > cap) text.AppendLine(CutNotice(start.length, cap));
  return start.stamp;
}

PaneLayout DesignPanes() { return {{24, 444, 5292, 7212}, {5460, 432, 5412, 7212}, 4872, 5520}; }

PaneLayout LayoutPanes(const PaneLayout& design, int windowWidth, int windowHeight, bool twoPanes, int buttonHeight,
                       int buttonWidth) {
  PaneLayout l = design;
  const int64_t height = int64_t{windowHeight} - buttonHeight - 400;
  l.Text1.height = NotBelowZero(height);
  if (!twoPanes) {
    l.Text1.width = NotBelowZero(int64_t{windowWidth} - 100);
    l.button3Left = l.Text1.width - buttonWidth;
    return l;
  }
  l.Text1.width = NotBelowZero(int64_t{windowWidth} / 2 - 100);
  l.Text2.width = NotBelowZero(int64_t{l.Text1.width} - 30);
  l.Text2.left = l.Text1.width + 20;
  l.Text2.height = l.Text1.height;
  l.button3Left = l.Text1.width - buttonWidth;
  l.button1Left = l.Text1.width + buttonWidth;
  return l;
}

}  // namespace dovra
