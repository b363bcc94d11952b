#include "fileops/view_file_logic.h"

#include <algorithm>

#include "core/platform/file_ops.h"
#include "core/text_helpers.h"

namespace dovra {

namespace {

// The characters of 0x80..0x9F in code page 1252; the five it leaves free keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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
    bool cutShort = false;
    const size_t n = Utf8SequenceAt(s, at, cutShort);
    if (n == 0) return cutShort ? at : std::string_view::npos;
    at += n;
  }
  return s.size();
}

std::string FromCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : char32_t{c});
  }
  return out;
}

void AppendLines(std::string_view bytes, std::string& text) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
    text += "\r\n";
    text.append(bytes.substr(at, end - at));
    at = end;
    if (at == bytes.size()) break;
    const bool carriageReturn = bytes[at] == '\r';
    ++at;
    if (carriageReturn && at < bytes.size() && bytes[at] == '\n') ++at;
  }
}

int NotBelowZero(int64_t v) { return static_cast<int>(std::max<int64_t>(0, v)); }

}  // namespace

std::string DecodeText(std::string_view bytes) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  const size_t utf8 = Utf8Length(bytes);
  if (utf8 != std::string_view::npos) return std::string(bytes.substr(0, utf8));
  return FromCp1252(bytes);
}

std::string CutNotice(uint64_t length, size_t cap) {
  return "[... cut here: the file holds " + GroupDigits(static_cast<int64_t>(length)) + " bytes, the first " +
         GroupDigits(static_cast<int64_t>(cap)) + " are shown]";
}

void ReadTextFile(const std::string& path, std::string& text, size_t cap) {
  ByteReader reader(path);
  const uint64_t length = reader.Length();
  const std::string bytes = reader.Read(1, static_cast<size_t>(std::min<uint64_t>(length, cap)));
  AppendLines(DecodeText(bytes), text);
  if (length > cap) text += "\r\n" + CutNotice(length, cap);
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
