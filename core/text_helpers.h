#pragma once
// Text, number and file-information helpers. Positions count from 1; 0 means not found.
// Searches restart one character after each hit, so occurrences may overlap. A delimiter d
// is one character (in practice the backslash); an empty find text or delimiter finds
// nothing. Out-of-range positions and counts are clamped; nothing here fails on bad
// arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_ops.h"

namespace dovra {

// Whether `c` is one of the digits 0 to 9 (never a byte of another letter, whatever the locale).
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Occurrences of `find` in `text` (overlapping: "aa" is twice in "aaa"); at most 32767.
int16_t CountOf(std::string_view text, std::string_view find);

// Fields of a delimited text: a delimiter at the very start or end opens no empty field,
// two in a row enclose one, the empty text has none. C:\DIR\SUB and \C:\DIR\SUB\ both have
// the three fields C:, DIR and SUB.
int16_t FieldCount(std::string_view text, std::string_view d);
// Fields p to p + q - 1 (fewer at the end) as they stand in the text, delimiters between
// them included. Empty when p < 1, p is beyond the last field or q < 1.
std::string GetField(std::string_view text, int p, int q, std::string_view d);
// The last field; empty for a text without fields.
std::string LastField(std::string_view text, std::string_view d);
// Makes every run of d in `text` a single d.
void CollapseDouble(std::string& text, std::string_view d);
// `path` with every run of backslashes made one: CollapseDouble(path, "\\").
std::string CollapsedPath(std::string path);

// `text` without its last n characters; empty when n exceeds the length, `text` when n <= 0.
std::string CutRight(std::string_view text, int n);

// A directory ready for a file name to be appended: a backslash added unless it ends in one
// already (a root such as C:\ keeps its own); the empty text stays empty.
std::string DirectoryForm(std::string_view dir);

struct BaseAndExt {
  std::string base;
  std::string ext;
};
// Splits at the first dot; no dot, or a backslash after it, gives the whole name as base.
BaseAndExt SplitExt(std::string_view name);

struct DirAndName {
  std::string dir;
  std::string name;
};
// Splits at the last colon or backslash, which belongs to neither part: C:\X.TXT gives C:
// and X.TXT, \X.TXT and a bare name give an empty directory.
DirAndName SplitPath(std::string_view path);
// The folder a file's path names, as the tree writes it: SplitPath's directory, a drive
// with its backslash (C:\X.TXT gives C:\, C:\DIR\X.TXT gives C:\DIR).
std::string FolderOf(std::string_view path);

// numerator / denominator (numerator >= 0, denominator > 0) to the nearest whole number,
// halves to the even neighbour, as the platform turns a number into a whole one.
int64_t RoundedQuotient(int64_t numerator, int64_t denominator);

// A count as the platform's number-to-text writes it: one blank (the sign's place) in front
// of a number that is not negative: " 3", "-1".
std::string CountText(int64_t count);

// Digits grouped by threes with blanks, without sign: 1234567 and -1234567 give
// "1 234 567". Every int64_t value, INT64_MIN included.
std::string GroupDigits(int64_t number);
// "ASHR", a blank for each bit that is clear.
std::string AttrLetters(int attributes);

struct FileInfo {
  std::string size;        // GroupDigits of the length
  std::string date;        // 8 characters
  std::string time;        // hh:mm:ss
  std::string attributes;  // AttrLetters
};
// Throws DosError when the file cannot be read.
FileInfo GetFileInfo(const std::string& dosPath);
// The same from the entry a listing gave; asks the disk nothing.
FileInfo GetFileInfo(const DirEntry& entry);

// Whether a source changed at `srcMTime` is newer than its copy changed at `dstMTime`
// (seconds since the epoch). Strictly later counts; with `onFat` set a difference of one
// second counts as equal, because FAT keeps even seconds only and a copy's time lands on
// the even second below or above the source's: a fresh copy never looks older, while a
// source changed two seconds or more after the copy is newer.
bool IsNewer(int64_t srcMTime, int64_t dstMTime, bool onFat);

// 1 when the target must be written: no file of exactly its name is there (FindFile as a
// target; hidden and system files count, a folder does not) and `exists` is left as it is
// (the caller sets it to 0); or it exists (`exists` becomes 1) and the source is newer by
// IsNewer, with the FAT rule when either file lies on FAT media. 0 otherwise. Throws
// DosError when the target's drive is not ready, or the target exists and the source
// cannot be read.
int NeedsCopy(const std::string& srcDosPath, const std::string& dstDosPath, int16_t& exists);
// The target as NeedsCopy looks for it: the file of exactly its name (hidden and system ones
// too, no folder); nullopt when there is none. Throws DosError when its drive is not ready.
std::optional<DirEntry> FindCopyTarget(const std::string& dstDosPath);
// NeedsCopy for a source its listing described, against the target FindCopyTarget found:
// 1 when there is none or the source is newer by IsNewer (the FAT rule when `onFat`: either
// folder lies on FAT media), else 0. Asks the disk nothing.
int NeedsCopy(const DirEntry& source, const std::optional<DirEntry>& target, bool onFat);

// Sorts a[lo..hi] ascending by byte value, in place, without recursion (a quicksort whose
// own stack stays O(log n) deep). The range is clamped to the vector.
void SortStrings(std::vector<std::string>& a, int lo, int hi);
// names[1..n] (index 0 unused, n clamped to the vector): mode 0 leaves them, mode 2 orders
// them by the key extension, dot, base (README has ".README", LETTER.TXT "TXT.LETTER"),
// any other mode by name; both by byte value.
void SortFileNames(std::vector<std::string>& names, int n, int mode);

// What a user is told of files of `dir` whose names no DOS path can carry: "N files of DIR
// are " + `fate` + ":", an empty line, the names one a line (at most 10, then "... and N
// more"; each control character as its ASCII mnemonic in brackets, a line feed as [LF]),
// an empty line and why. Lines split by CR.
std::string UncarriedFilesText(const std::string& dir, const std::vector<std::string>& names,
                               const std::string& fate);

}  // namespace dovra
