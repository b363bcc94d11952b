// The drive map file: any text is read without a fault into drives that make sense, and
// setting a drive's label changes that label and nothing else the file says.
//
// Input: a letter byte, the new label up to a zero byte, then the text of the map.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/platform/drive_map.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using dovra::DriveMap;
using dovra::DriveMapLine;

void RequireSensibleLines(const DriveMap& map, const std::string& text) {
  for (const DriveMapLine& line : map.lines) {
    const dovra::Drive& d = line.drive;
    dovra::fuzz::Require(d.letter >= 'A' && d.letter <= 'Z', "a drive letter is A to Z", text);
    // A line that removes a drive is held to its letter alone; its other fields are not looked at.
    if (line.removes) continue;
    dovra::fuzz::Require(d.type >= dovra::kDriveRemovable && d.type <= dovra::kDriveRamDisk, "a known drive type",
                         text);
    dovra::fuzz::Require(!d.hostRoot.empty() && d.hostRoot.front() == '/', "an absolute host folder", text);
    // The root folder is the one path whose last character may be a slash.
    dovra::fuzz::Require(d.hostRoot == "/" || d.hostRoot.back() != '/', "no trailing slash", text);
    dovra::fuzz::Require(!(d.mustBeMounted && d.mapLabel), "label= and mounted never together", text);
  }
}

// An absent label and an empty one count as different. The line number is compared too, so an edit
// that shifts later lines shows up.
bool SameLine(const DriveMapLine& a, const DriveMapLine& b) {
  return a.lineNumber == b.lineNumber && a.removes == b.removes && a.drive.letter == b.drive.letter &&
         a.drive.type == b.drive.type && a.drive.hostRoot == b.drive.hostRoot &&
         a.drive.mapLabel == b.drive.mapLabel && a.drive.mustBeMounted == b.drive.mustBeMounted;
}

// The label expected to be read back after SetLabelInDriveMapText: bytes below 0x20 and 0x7f are
// dropped, so A, tab, B gives AB. Without the cast, bytes from 0x80 up would be negative where
// char is signed and would be dropped as well.
std::string WithoutControlCharacters(const std::string& label) {
  std::string clean;
  for (char c : label) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  }
  return clean;
}

// The index of the line that carries `letter`'s label: the last line for the letter, when
// it declares a folder-backed drive.
std::optional<size_t> LabelLine(const DriveMap& map, char letter) {
  std::optional<size_t> last;
  // Runs to the end without stopping at a match, because a later line overrides an earlier one: a
  // folder for D followed by a line removing D leaves no label line.
  for (size_t i = 0; i < map.lines.size(); ++i) {
    if (map.lines[i].drive.letter == letter) last = i;
  }
  if (!last || map.lines[*last].removes || map.lines[*last].drive.mustBeMounted) return std::nullopt;
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Any byte gives a letter: 0 gives A, 67 gives P. The unsigned cast keeps the remainder from
  // going negative.
  const char letter = static_cast<char>('A' + static_cast<unsigned char>(input[0]) % 26);
  // The search starts after the letter byte, which may itself be zero.
  const size_t zero = input.find('\0', 1);
  if (zero == std::string::npos) return 0;
  // The label starts at index 1, so its length is zero - 1; a zero byte at index 1 means an empty
  // label.
  const std::string label = input.substr(1, zero - 1);
  const std::string text = input.substr(zero + 1);

  const DriveMap map = dovra::ParseDriveMap(text);
  RequireSensibleLines(map, text);

  // C and E exist before the map is applied, so lines for them meet a drive already in the table.
  dovra::DriveTable table({{'C', dovra::kDriveFixed, "/", "/dev/sda1", "ext4", std::nullopt, false},
                           {'E', dovra::kDriveRemovable, "/media/stick", "/dev/sdb1", "vfat", std::nullopt, true}});
  dovra::ApplyDriveMap(table, map);
  std::set<char> letters;
  for (const dovra::Drive& d : table.drives()) {
    dovra::fuzz::Require(letters.insert(d.letter).second, "one drive per letter", text);
  }

  const std::string changed = dovra::SetLabelInDriveMapText(text, letter, label);
  const std::optional<size_t> labelLine = LabelLine(map, letter);
  // With no line to carry the label, the text must come back byte for byte.
  if (!labelLine) {
    dovra::fuzz::Require(changed == text, "a map that does not declare the drive is left as it was", text);
    return 0;
  }
  const DriveMap after = dovra::ParseDriveMap(changed);
  const std::string detail = "letter " + std::string(1, letter) + " label [" + label + "]\n--- before\n" + text +
                             "\n--- after\n" + changed;
  dovra::fuzz::Require(after.problems == map.problems, "the same lines are still unreadable", detail);
  // Compared before the loop, which indexes after.lines by the positions of map.lines.
  dovra::fuzz::Require(after.lines.size() == map.lines.size(), "the same lines are still read", detail);
  for (size_t i = 0; i < map.lines.size(); ++i) {
    DriveMapLine expected = map.lines[i];
    // The one permitted difference; a label of control characters alone is expected back as
    // present but empty.
    if (i == *labelLine) expected.drive.mapLabel = WithoutControlCharacters(label);
    dovra::fuzz::Require(SameLine(after.lines[i], expected), "only the drive's label changed", detail);
  }
  return 0;
}
