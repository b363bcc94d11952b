#include "core/text_helpers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/platform/dos_time.h"
#include "core/platform/file_ops.h"

namespace dovra {

namespace {

constexpr size_t kNone = std::string_view::npos;

// 0-based index of the next occurrence at or after `from`, kNone when there is none.
size_t NextHit(std::string_view text, std::string_view find, size_t from) {
  if (find.empty()) return kNone;
  return text.find(find, from);
}

// The characters a text's fields span: one delimiter at the very start and one at the
// very end stand outside. Empty when the text has no field at all.
struct FieldSpan {
  size_t begin = 0;
  size_t end = 0;
  bool any = false;
};

FieldSpan FieldsOf(std::string_view text, std::string_view d) {
  if (text.empty()) return {};
  if (d.empty()) return {0, text.size(), true};
  size_t begin = text.starts_with(d) ? d.size() : 0;
  size_t end = text.size();
  if (text.ends_with(d)) end -= d.size();
  // A text that is a single delimiter: the same character opens and closes it.
  if (end < begin) return {};
  return {begin, end, true};
}

}  // namespace

int16_t CountOf(std::string_view text, std::string_view find) {
  int count = 0;
  for (size_t hit = NextHit(text, find, 0); hit != kNone; hit = NextHit(text, find, hit + 1)) {
    if (++count == std::numeric_limits<int16_t>::max()) break;
  }
  return static_cast<int16_t>(count);
}

int16_t FieldCount(std::string_view text, std::string_view d) {
  if (text.empty()) return 0;
  if (d.empty()) return 1;
  int count = CountOf(text, d);
  if (!text.ends_with(d)) ++count;
  if (text.starts_with(d)) --count;
  return static_cast<int16_t>(count);
}

std::string GetField(std::string_view text, int p, int q, std::string_view d) {
  const FieldSpan span = FieldsOf(text, d);
  if (!span.any || p < 1 || q < 1) return {};
  std::string_view fields = text.substr(span.begin, span.end - span.begin);
  if (d.empty()) return p == 1 ? std::string(fields) : std::string();

  // Skip the p - 1 fields in front.
  size_t start = 0;
  for (int k = 1; k < p; ++k) {
    size_t hit = fields.find(d, start);
    if (hit == kNone) return {};
    start = hit + d.size();
  }
  // Take q fields, or what is left.
  size_t stop = start;
  for (int k = 0; k < q; ++k) {
    size_t hit = fields.find(d, stop);
    if (hit == kNone) return std::string(fields.substr(start));
    stop = hit + (k + 1 < q ? d.size() : 0);
  }
  return std::string(fields.substr(start, stop - start));
}

std::string LastField(std::string_view text, std::string_view d) {
  return GetField(text, FieldCount(text, d), 1, d);
}

void CollapseDouble(std::string& text, std::string_view d) {
  if (d.empty()) return;
  // Each character goes on the end; a doubled d that forms there loses its second half,
  // so no run of d survives, whatever its length.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    std::string_view tail(out);
    if (tail.size() >= 2 * d.size() && tail.ends_with(d) && tail.substr(0, tail.size() - d.size()).ends_with(d)) {
      out.resize(out.size() - d.size());
    }
  }
  text = std::move(out);
}

std::string CutRight(std::string_view text, int n) {
  const size_t cut = std::min(static_cast<size_t>(std::max(n, 0)), text.size());
  return std::string(text.substr(0, text.size() - cut));
}

std::string CollapsedPath(std::string path) {
  CollapseDouble(path, "\\");
  return path;
}

std::string DirectoryForm(std::string_view dir) {
  std::string form(dir);
  if (!form.empty() && form.back() != '\\') form += '\\';
  return form;
}

BaseAndExt SplitExt(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == kNone || name.find('\\', dot + 1) != kNone) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

DirAndName SplitPath(std::string_view path) {
  const size_t sep = path.find_last_of(":\\");
  if (sep == kNone) return {{}, std::string(path)};
  return {std::string(path.substr(0, sep)), std::string(path.substr(sep + 1))};
}

std::string FolderOf(std::string_view path) {
  const std::string dir = SplitPath(path).dir;
  return dir.size() == 2 ? dir + "\\" : dir;
}

int64_t RoundedQuotient(int64_t numerator, int64_t denominator) {
  const int64_t whole = numerator / denominator;
  const int64_t rest = numerator % denominator;
  // rest < denominator, so comparing rest with denominator - rest cannot overflow.
  if (rest > denominator - rest || (rest == denominator - rest && whole % 2 != 0)) return whole + 1;
  return whole;
}

std::string CountText(int64_t count) { return (count < 0 ? "" : " ") + std::to_string(count); }

std::string GroupDigits(int64_t number) {
  // The magnitude in unsigned arithmetic, so INT64_MIN has one too.
  const uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

std::string AttrLetters(int attributes) {
  std::string out = "    ";
  if (attributes & kAttrArchive) out[0] = 'A';
  if (attributes & kAttrSystem) out[1] = 'S';
  if (attributes & kAttrHidden) out[2] = 'H';
  if (attributes & kAttrReadOnly) out[3] = 'R';
  return out;
}

FileInfo GetFileInfo(const std::string& dosPath) {
  FileInfo info;
  info.size = GroupDigits(static_cast<int64_t>(FileLen(dosPath)));
  const std::string stamp = FileDateTime(dosPath);
  info.date = stamp.substr(0, 8);
  info.time = stamp.size() > 9 ? stamp.substr(9) : std::string();
  info.attributes = AttrLetters(GetAttr(dosPath));
  return info;
}

FileInfo GetFileInfo(const DirEntry& entry) {
  return FileInfo{GroupDigits(static_cast<int64_t>(entry.size)), FormatDate(entry.mtime), FormatTime(entry.mtime),
                  AttrLetters(entry.attributes)};
}

bool IsNewer(int64_t srcMTime, int64_t dstMTime, bool onFat) {
  if (srcMTime <= dstMTime) return false;
  // The difference of two ordered int64_t values is exact in unsigned arithmetic.
  const uint64_t later = static_cast<uint64_t>(srcMTime) - static_cast<uint64_t>(dstMTime);
  return !onFat || later >= 2;
}

std::optional<DirEntry> FindCopyTarget(const std::string& dstDosPath) {
  return FindFile(dstDosPath, NameFrom::kTarget, kAttrHidden | kAttrSystem);
}

int NeedsCopy(const DirEntry& source, const std::optional<DirEntry>& target, bool onFat) {
  return !target || IsNewer(source.mtime, target->mtime, onFat) ? 1 : 0;
}

int NeedsCopy(const std::string& srcDosPath, const std::string& dstDosPath, int16_t& exists) {
  const std::optional<DirEntry> target = FindCopyTarget(dstDosPath);
  if (!target) return 1;
  exists = 1;
  const bool onFat = IsOnFatMedia(srcDosPath) || IsOnFatMedia(dstDosPath);
  return IsNewer(FileMTime(srcDosPath), target->mtime, onFat) ? 1 : 0;
}

void SortStrings(std::vector<std::string>& a, int lo, int hi) {
  if (a.empty()) return;
  lo = std::max(lo, 0);
  hi = std::min(hi, static_cast<int>(a.size()) - 1);
  // Ranges still to sort. The larger part of each partition waits here while the smaller
  // one is sorted first, so no more than log2(n) ranges ever wait.
  std::vector<std::pair<int, int>> pending;
  pending.emplace_back(lo, hi);
  while (!pending.empty()) {
    auto [l, h] = pending.back();
    pending.pop_back();
    while (l < h) {
      const std::string pivot = a[l + (h - l) / 2];
      int i = l;
      int j = h;
      while (j >= i) {
        while (a[i] < pivot) ++i;
        while (pivot < a[j]) --j;
        if (j < i) break;
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
      // Now l..j and i..h are left, each holding only texts on its side of the pivot.
      if (j - l < h - i) {
        pending.emplace_back(i, h);
        h = j;
      } else {
        pending.emplace_back(l, j);
        l = i;
      }
    }
  }
}

void SortFileNames(std::vector<std::string>& names, int n, int mode) {
  n = std::min(n, static_cast<int>(names.size()) - 1);
  if (mode == 0 || n < 2) return;
  if (mode != 2) {
    SortStrings(names, 1, n);
    return;
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(n);
  for (int k = 1; k <= n; ++k) {
    BaseAndExt parts = SplitExt(names[k]);
    keyed.emplace_back(parts.ext + "." + parts.base, std::move(names[k]));
  }
  // Ties in the key (NAME and NAME. both give .NAME) fall back to the name itself.
  std::sort(keyed.begin(), keyed.end());
  for (int k = 1; k <= n; ++k) names[k] = std::move(keyed[k - 1].second);
}

namespace {

// A host name as a user can read it in any font: each control character as its ASCII
// mnemonic in brackets, a line feed as [LF].
std::string VisibleName(const std::string& name) {
  static constexpr const char* kMnemonics[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                                 "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                                 "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                                 "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string shown;
  for (const char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32) {
      shown += std::string("[") + kMnemonics[code] + "]";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string UncarriedFilesText(const std::string& dir, const std::vector<std::string>& names,
                               const std::string& fate) {
  constexpr size_t kMostNames = 10;
  std::string text = std::to_string(names.size()) + (names.size() == 1 ? " file of " : " files of ") + dir +
                     (names.size() == 1 ? " is " : " are ") + fate + ":\r";
  const size_t shown = std::min(names.size(), kMostNames);
  for (size_t i = 0; i < shown; ++i) text += "\r" + VisibleName(names[i]);
  if (names.size() > shown) text += "\r... and " + std::to_string(names.size() - shown) + " more";
  return text + (names.size() == 1 ? "\r\rIts name holds" : "\r\rTheir names hold") +
         " a backslash or a control character (a line break, a tab), which Dovra cannot use in a path.";
}

}  // namespace dovra
