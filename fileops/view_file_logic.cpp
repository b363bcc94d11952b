#include "fileops/view_file_logic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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

// The UTF-8 of a code page 1252 byte, one to three bytes long, at the end of four.
struct Cp1252Utf8 {
  char bytes[4];
  unsigned char length;
};

constexpr Cp1252Utf8 Cp1252ToUtf8(unsigned char b) {
  const char32_t c = b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char32_t{b};
  if (c < 0x80) return {{0, 0, 0, static_cast<char>(c)}, 1};
  if (c < 0x800) return {{0, 0, static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
  return {{0, static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

constexpr auto kCp1252Utf8 = [] {
  std::array<Cp1252Utf8, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = Cp1252ToUtf8(static_cast<unsigned char>(b));
  return table;
}();

// The first byte at or after `at` that is no ASCII, or the end; 16 bytes at a time where
// the processor can.
size_t SkipAscii(std::string_view s, size_t at) {
#if defined(__SSE2__)
  for (; at + 16 <= s.size(); at += 16) {
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at))));
    if (high != 0) return at + static_cast<size_t>(std::countr_zero(high));
  }
#endif
  while (at < s.size() && static_cast<unsigned char>(s[at]) < 0x80) ++at;
  return at;
}

// Where the bytes from `at` stop being ASCII or well-formed two-byte letters (the
// letters of most European text); never inside a letter. Sixteen bytes are checked at
// once where the processor can: there, every continuation byte must follow a lead byte of
// a two-byte letter and every such lead must be followed by one.
size_t SkipAsciiAndTwoByteLetters(std::string_view s, size_t at) {
#if defined(__SSE2__)
  const __m128i continuationBelow = _mm_set1_epi8(-64);  // 0x80..0xBF as signed bytes
  const __m128i leadAbove = _mm_set1_epi8(-63);          // 0xC2..0xDF
  const __m128i leadBelow = _mm_set1_epi8(-32);
  unsigned carry = 0;  // the block before ended in a lead byte
  for (; at + 16 <= s.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const auto continuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, continuationBelow)));
    const auto lead = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, leadAbove), _mm_cmplt_epi8(v, leadBelow))));
    if ((high & ~(continuation | lead)) != 0 || (((lead << 1) | carry) & 0xFFFF) != continuation) break;
    carry = lead >> 15;
  }
  // A letter begun in the last block checked is checked again from its lead.
  if (carry != 0) --at;
#endif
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
  for (size_t at = 0; at < s.size();) {
    at = SkipAsciiAndTwoByteLetters(s, SkipAscii(s, at));
    // Letter by letter for a stretch, as in text of other scripts few blocks hold only
    // two-byte letters.
    for (const size_t stretchEnd = at + 16; at < s.size() && at < stretchEnd;) {
      bool cutShort = false;
      const size_t n = Utf8SequenceAt(s, at, cutShort);
      if (n == 0) return cutShort ? at : std::string_view::npos;
      at += n;
    }
  }
  return s.size();
}

// The bytes of the UTF-8 of code page 1252 text: one more for every byte from 0x80, and
// one more again for most of 0x80..0x9F (punctuation and the euro sign).
size_t Cp1252Utf8Length(std::string_view s) {
  size_t length = s.size();
  size_t at = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i aboveC1 = _mm_set1_epi8(-96);  // 0xA0 as a signed byte
  while (at + 16 <= s.size()) {
    __m128i lanes = zero;  // each counts up to 255 bytes from 0x80 before they are summed
    for (int round = 0; round < 255 && at + 16 <= s.size(); ++round, at += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
      lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(v, zero));
      for (auto c1 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, aboveC1))); c1 != 0; c1 &= c1 - 1) {
        length += kCp1252Utf8[static_cast<unsigned char>(s[at + static_cast<size_t>(std::countr_zero(c1))])].length - 2u;
      }
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    length += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at < s.size(); ++at) length += kCp1252Utf8[static_cast<unsigned char>(s[at])].length - 1u;
  return length;
}

// Turns bytes [begin, size) of `bytes` from code page 1252 into UTF-8 in place, from the
// last byte back, so that no byte is written over before it was read; returns the end.
size_t FromCp1252(ByteBuffer& bytes, size_t begin) {
  const size_t size = bytes.size();
  const size_t length = begin + Cp1252Utf8Length(bytes.view().substr(begin));
  bytes.Resize(length);
  char* p = bytes.data();
  size_t at = size;
  size_t out = length;
#if defined(__SSE2__)
  // While what is left to write ends 48 bytes or more past what is left to read, a block
  // of 16 bytes is turned at once: its ASCII moves in copies of 16, whose bytes below the
  // ones moved land where later bytes are written again, and each byte from 0x80 is
  // written from the table.
  while (at >= begin + 16 && out - at >= 48) {
    at -= 16;
    char block[32] = {};  // 16 bytes of nothing before the block, so that a copy may begin there
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16), v);
    auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    for (size_t end = 16;;) {
      const auto top = static_cast<size_t>(std::bit_width(high));  // block bytes [top, end) are ASCII
      std::memcpy(p + out - 16, block + end, 16);
      out -= end - top;
      if (high == 0) break;
      const Cp1252Utf8& c = kCp1252Utf8[static_cast<unsigned char>(block[16 + top - 1])];
      std::memcpy(p + out - 4, c.bytes, 4);
      out -= c.length;
      end = top - 1;
      high &= ~(1u << end);
    }
  }
#endif
  while (at > begin) {
    const Cp1252Utf8& c = kCp1252Utf8[static_cast<unsigned char>(p[--at])];
    out -= c.length;
    std::memcpy(p + out, c.bytes + 4 - c.length, c.length);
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
