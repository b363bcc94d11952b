/*
 * Turns key=value text into an ordered list of lines and back, and moves the options in and out of
 * that list. Parse hands each line to ParseLine and keeps what it accepts, so comments and unknown
 * keys survive a round trip through Format while blank and damaged lines are lost. OptionsOf and
 * PutOptions reach the list through Value and Set, so a save runs Parse, PutOptions and Format in
 * that order.
 */
#include "mainwin/dovra_conf.h"

#include <algorithm>
#include <stdexcept>

namespace dovra {

namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// The line as a setting or comment; nullopt for a blank or damaged line.
std::optional<ConfLine> ParseLine(std::string_view raw) {
  const std::string_view line = Trimmed(raw);
  if (line.empty()) return std::nullopt;
  // The empty key marks a comment; IsConfKey refuses an empty key, so no setting can be mistaken
  // for one.
  if (line.front() == '#') return ConfLine{{}, std::string(line)};
  // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trimmed(line.substr(0, equals));
  if (!IsConfKey(key)) return std::nullopt;
  return ConfLine{std::string(key), std::string(Trimmed(line.substr(equals + 1)))};
}

}  // namespace

bool IsConfKey(std::string_view key) { return !key.empty() && std::all_of(key.begin(), key.end(), IsKeyCharacter); }

ConfDocument ConfDocument::Parse(std::string_view text) {
  ConfDocument doc;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (std::optional<ConfLine> line = ParseLine(text.substr(0, end))) doc.lines_.push_back(std::move(*line));
    // Without the npos case end + 1 would wrap to 0, and a last line with no LF would be parsed
    // forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return doc;
}

std::string ConfDocument::Format() const {
  std::string text;
  for (const ConfLine& line : lines_) text += (line.key.empty() ? line.value : line.key + "=" + line.value) + "\n";
  return text;
}

std::optional<std::string> ConfDocument::Value(std::string_view key) const {
  const auto last = std::find_if(lines_.rbegin(), lines_.rend(), [key](const ConfLine& l) { return l.key == key; });
  if (last == lines_.rend()) return std::nullopt;
  return last->value;
}

void ConfDocument::Set(const std::string& key, const std::string& value) {
  // Both checks come before any change, so a throw leaves the lines as they were. An empty key
  // would otherwise match the comments.
  if (!IsConfKey(key)) throw std::invalid_argument("not a key of dovra.conf: \"" + key + "\"");
  if (value.find_first_of("\n\r") != std::string::npos || Trimmed(value) != value) {
    throw std::invalid_argument("a value of dovra.conf holds no line end and no blanks at its ends");
  }
  const auto first = std::find_if(lines_.begin(), lines_.end(), [&key](const ConfLine& l) { return l.key == key; });
  if (first == lines_.end()) {
    lines_.push_back(ConfLine{key, value});
    return;
  }
  first->value = value;
  // Value reads the last setting, so a later duplicate left here would hide the new value: a=1,
  // b=2, a=3 with a set to 4 becomes a=4, b=2.
  lines_.erase(std::remove_if(first + 1, lines_.end(), [&key](const ConfLine& l) { return l.key == key; }),
               lines_.end());
}

std::optional<bool> ParseConfBool(std::string_view value) {
  for (const std::string_view yes : {"true", "yes", "on", "1"}) {
    if (EqualsIgnoringCase(value, yes)) return true;
  }
  for (const std::string_view no : {"false", "no", "off", "0"}) {
    if (EqualsIgnoringCase(value, no)) return false;
  }
  return std::nullopt;
}

namespace {

void ReadBool(const ConfDocument& doc, const char* key, bool& option) {
  // Only the last setting counts: with "true" and then "maybe" for one key, the option keeps the
  // value it came in with.
  if (const std::optional<std::string> value = doc.Value(key)) option = ParseConfBool(*value).value_or(option);
}

void PutBool(ConfDocument& doc, const char* key, bool option, bool firstRun) {
  // A key already there is written even at its first-run value; otherwise an old "true" would
  // outlive switching the option off.
  if (option != firstRun || doc.Value(key)) doc.Set(key, option ? "true" : "false");
}

}  // namespace

DovraOptions OptionsOf(const ConfDocument& doc) {
  DovraOptions options;
  ReadBool(doc, kDeleteToTrashKey, options.deleteToTrash);
  ReadBool(doc, kVerifyBackupCopiesKey, options.verifyBackupCopies);
  return options;
}

void PutOptions(ConfDocument& doc, const DovraOptions& options) {
  const DovraOptions firstRun;
  PutBool(doc, kDeleteToTrashKey, options.deleteToTrash, firstRun.deleteToTrash);
  PutBool(doc, kVerifyBackupCopiesKey, options.verifyBackupCopies, firstRun.verifyBackupCopies);
}

}  // namespace dovra
