#pragma once
// Text, number and file-information helpers. Positions count from 1; 0 means not found.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

int16_t CountOf(std::string_view text, std::string_view find);
int NthPos(std::string_view text, int n, std::string_view find);
// Hands back in `n` the position of occurrence n - 1 (0 for n = 1), the last one when
// there are fewer; n <= 0 gives the last occurrence; 0 when there is none.
void FindNth(int& n, std::string_view text, std::string_view find);
int16_t FieldCount(std::string_view text, std::string_view d);
std::string GetField(std::string_view text, int p, int q, std::string_view d);
std::string LastField(std::string_view text, std::string_view d);
void CollapseDouble(std::string& text, std::string_view d);
std::string InsertAt(std::string_view text, std::string_view part, int pos, bool keep);
std::string DeleteAt(std::string_view text, int pos, int n, bool keep);
std::string CutRight(std::string_view text, int n);

struct BaseAndExt {
  std::string base;
  std::string ext;
};
BaseAndExt SplitExt(std::string_view name);

struct DirAndName {
  std::string dir;
  std::string name;
};
DirAndName SplitPath(std::string_view path);

// Digits grouped by threes with blanks, without sign: 1234567 gives "1 234 567".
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

// 1 when the target must be written: it is missing (`exists` stays 0), or it exists
// (`exists` becomes 1) and the source is newer in whole seconds. On FAT media, which keep
// even seconds only, times within 2 seconds count as equal.
int NeedsCopy(const std::string& srcDosPath, const std::string& dstDosPath, int16_t& exists);

// Sorts a[lo..hi] ascending by character code, in place, without recursion.
void SortStrings(std::vector<std::string>& a, int lo, int hi);
// names[1..n]: mode 0 leaves them, mode 2 orders by extension then base, others by name.
void SortFileNames(std::vector<std::string>& names, int n, int mode);

}  // namespace dovra
