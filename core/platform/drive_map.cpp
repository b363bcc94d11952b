/*
 * Turns drive map text into drive declarations, lays them over a drive table, and rewrites one
 * label inside the text. A line is first cut into words that remember where they stood; parsing
 * reads their unquoted text, while relabelling uses the positions to splice in a new word and
 * leave the rest of the line alone. Parsing and relabelling both go through ReadMapLine, so they
 * agree on which lines count. A bad line gives a problem text and is passed over, and the lines
 * after it are still read.
 */
#include "core/platform/drive_map.h"


#include "core/platform/blanks.h"
#include "core/platform/case_fold.h"
#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace dovra {
namespace {

constexpr std::string_view kLabelPrefix = "label=";

struct Word {
  std::string text;  // quotes taken away, escapes resolved
  size_t begin = 0;  // where the word stands in its line
  size_t end = 0;
};

// A line's words, or the problem that stops reading it.
struct SplitLine {
  std::vector<Word> words;
  std::string problem;
};

// Reads up to the first blank outside quotes and leaves pos there. Quotes may open in mid-word, so
// label="ZIP disk" is one word whose text is label=ZIP disk, while begin and end still span the
// quotes.
Word ReadWord(std::string_view line, size_t& pos, bool& unclosedQuote) {
  Word word;
  word.begin = pos;
  bool quoted = false;
  for (; pos < line.size() && (quoted || !IsLineBlank(line[pos])); ++pos) {
    char c = line[pos];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted && c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '"' || line[pos + 1] == '\\')) {
      // Steps over the backslash and takes the character after it as text, so an escaped quote
      // does not end the quoted part.
      word.text += line[++pos];
    } else {
      word.text += c;
    }
  }
  word.end = pos;
  unclosedQuote = quoted;
  return word;
}

SplitLine SplitWords(std::string_view line) {
  SplitLine split;
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && IsLineBlank(line[pos])) ++pos;
    // A '#' counts only where a word starts: the folder /media/disk#2 keeps its '#'.
    if (pos >= line.size() || line[pos] == '#') return split;
    bool unclosedQuote = false;
    split.words.push_back(ReadWord(line, pos, unclosedQuote));
    if (unclosedQuote) {
      split.problem = "missing closing quote";
      return split;
    }
  }
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::optional<int> DriveTypeOfWord(std::string_view word) {
  static const std::pair<std::string_view, int> kTypes[] = {
      {"removable", kDriveRemovable}, {"fixed", kDriveFixed}, {"network", kDriveRemote},
      {"cdrom", kDriveCdRom},         {"ram", kDriveRamDisk},   {"2", kDriveRemovable},
      {"3", kDriveFixed},             {"4", kDriveRemote},      {"5", kDriveCdRom},
      {"6", kDriveRamDisk},
  };
  // The comparison is exact, so "Fixed" with a capital is an unknown type.
  for (const auto& [name, type] : kTypes) {
    if (word == name) return type;
  }
  return std::nullopt;
}

// Gives the form Drive::hostRoot asks for: /media/zip// becomes /media/zip and "/" stays.
// ApplyDriveMap compares folders as plain strings, so a slash left behind would hide a match.
std::string WithoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Reads the words after the letter; returns the problem, empty when the line is good.
std::string ReadDriveWords(const std::vector<Word>& words, DriveMapLine& line) {
  if (words.size() < 2) return "drive type missing";
  if (words[1].text == "none") {
    line.removes = true;
    return words.size() > 2 ? "unknown word " + Quoted(words[2].text) : "";
  }
  std::optional<int> type = DriveTypeOfWord(words[1].text);
  if (!type) return "unknown drive type " + Quoted(words[1].text);
  // The line is filled in while later words are still unchecked; when one of them is bad,
  // ReadMapLine throws the half-filled line away.
  line.drive.type = *type;
  if (words.size() < 3) return "host folder missing";
  // A word written as "" is empty, and front() must not be called on it.
  if (words[2].text.empty() || words[2].text.front() != '/') {
    return "host folder " + Quoted(words[2].text) + " is not an absolute path";
  }
  line.drive.hostRoot = WithoutTrailingSlashes(words[2].text);
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i].text;
    if (word.starts_with(kLabelPrefix)) {
      // label= with nothing after it sets an empty label, which differs from a drive with no label
      // word at all.
      line.drive.mapLabel = word.substr(kLabelPrefix.size());
    } else if (word == "mounted") {
      line.drive.mustBeMounted = true;
    } else {
      return "unknown word " + Quoted(word);
    }
  }
  // Checked after the loop, so the two words are caught in either order.
  if (line.drive.mustBeMounted && line.drive.mapLabel) {
    return "label= and mounted do not go together: a mounted disk carries its own label";
  }
  return "";
}

// One line of the map: nullopt for a blank or comment line; the problem in `problem`.
std::optional<DriveMapLine> ReadMapLine(std::string_view text, int lineNumber, std::string& problem) {
  SplitLine split = SplitWords(text);
  problem = split.problem;
  if (!problem.empty()) return std::nullopt;
  // A blank or comment line returns nullopt with an empty problem, which is how ParseDriveMap
  // tells it from a bad line.
  if (split.words.empty()) return std::nullopt;
  const std::string& letterWord = split.words[0].text;
  if (letterWord.size() != 2 || letterWord[1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(letterWord[0]))) {
    problem = "bad drive letter " + Quoted(letterWord);
    return std::nullopt;
  }
  DriveMapLine line;
  line.lineNumber = lineNumber;
  line.drive.letter = UpperAscii(letterWord[0]);
  problem = ReadDriveWords(split.words, line);
  if (!problem.empty()) return std::nullopt;
  return line;
}

// getline drops the '\n' and adds no empty line after a final one: "a\n" and "a" both give one
// line. SetLabelInDriveMapText therefore has to look at the text itself to restore the ending.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A label as one word of the map: quoted when it holds blanks or quotes, or is empty.
std::string LabelWord(const std::string& label) {
  std::string clean;
  for (char c : label) {
    // The cast keeps UTF-8 bytes, which may be negative as plain char, from being dropped as
    // control characters.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
  }
  // A backslash alone needs no quotes, since ReadWord treats it as an escape only inside them: a\b
  // is written as label=a\b.
  bool needsQuotes = clean.empty() || clean.find_first_of(" \t\"") != std::string::npos;
  if (!needsQuotes) return std::string(kLabelPrefix) + clean;
  std::string word = std::string(kLabelPrefix) + "\"";
  for (char c : clean) {
    // Undone by ReadWord: the label ZIP "A" is written label="ZIP \"A\"" and reads back the same.
    if (c == '"' || c == '\\') word += '\\';
    word += c;
  }
  return word + "\"";
}

// The line `text` with its label word set to `label`: the last label word, the one reading
// keeps.
std::string WithLabel(const std::string& text, const std::string& label) {
  std::vector<Word> words = SplitWords(text).words;
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    if (word->text.starts_with(kLabelPrefix)) {
      return text.substr(0, word->begin) + LabelWord(label) + text.substr(word->end);
    }
  }
  // The line must hold at least one word, which is so for a line ReadMapLine accepted. The label
  // goes after the last word and before a comment: "E: fixed /x # old" becomes "E: fixed /x
  // label=ZIP # old".
  size_t end = words.back().end;
  return text.substr(0, end) + " " + LabelWord(label) + text.substr(end);
}

}  // namespace

DriveMap ParseDriveMap(const std::string& text) {
  DriveMap map;
  std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    int lineNumber = static_cast<int>(i) + 1;
    std::string problem;
    std::optional<DriveMapLine> line = ReadMapLine(lines[i], lineNumber, problem);
    if (line) {
      map.lines.push_back(std::move(*line));
    } else if (!problem.empty()) {
      map.problems.push_back(std::string(kDriveMapFileName) + " line " + std::to_string(lineNumber) + ": " + problem);
    }
  }
  return map;
}

void ApplyDriveMap(DriveTable& table, const DriveMap& map) {
  for (const DriveMapLine& line : map.lines) {
    if (line.removes) {
      table.remove(line.drive.letter);
      continue;
    }
    Drive drive = line.drive;
    for (const Drive& known : table.drives()) {
      // Matched by folder, not letter, so a disk found as D: lends its device to a map line that
      // declares the same folder as E:. This must come before put, which may replace the very
      // drive matched. foundAsMount is not copied; HostDrives::WithMap sets it afterwards.
      if (known.hostRoot == drive.hostRoot && !known.device.empty()) {
        drive.device = known.device;
        drive.fsType = known.fsType;
      }
    }
    table.put(std::move(drive));
  }
}

std::string SetLabelInDriveMapText(const std::string& text, char letter, const std::string& label) {
  std::vector<std::string> lines = SplitLines(text);
  std::optional<size_t> declaring;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string problem;
    std::optional<DriveMapLine> line = ReadMapLine(lines[i], static_cast<int>(i) + 1, problem);
    if (line && line->drive.letter == UpperAscii(letter)) {
      // Each later line for the letter overrides the earlier choice, even back to none: "E: fixed
      // /a" followed by "E: none" leaves nothing to relabel.
      declaring = line->removes || line->drive.mustBeMounted ? std::nullopt : std::optional<size_t>(i);
    }
  }
  if (!declaring) return text;
  lines[*declaring] = WithLabel(lines[*declaring], label);
  std::string result;
  for (const std::string& line : lines) result += line + "\n";
  // The loop ended every line with '\n'; the last one is taken off when the text had none there.
  if (!text.empty() && text.back() != '\n') result.pop_back();
  return result;
}

}  // namespace dovra
