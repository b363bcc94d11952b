#pragma once
// dovra.conf: the options Dovra keeps beside DOVRA95.INI, whose 13 lines other tools may
// read and so never grow. One "key=value" a line; a new option is one more key. The parser
// and formatter are plain functions; only LoadOptionsFile and SaveOptionsFile touch the disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

inline constexpr const char* kOptionsFileName = "dovra.conf";

// One line of the file: a setting, or (key empty) a comment kept as it stood.
struct ConfLine {
  std::string key;
  std::string value;  // a comment's whole text
  bool operator==(const ConfLine&) const = default;
};

// The lines of the file in their order, keys this Dovra does not know among them, so that
// the options of a newer Dovra survive the writing of an older one.
class ConfDocument {
 public:
  // Lines end at LF; blanks, tabs and CRs at either end of a line, a key and a value are
  // dropped. A line starting with '#' is a comment; "key=value" a setting (the value may
  // hold '=' and be empty), where a key is letters, digits, '-', '_' and '.'. Blank lines
  // go; any other line (no '=', no key, a key with another character) is damaged and is
  // skipped. Never throws.
  static ConfDocument Parse(std::string_view text);
  // Every line ended by LF: "key=value", a comment as kept. Parse gives the same lines back.
  std::string Format() const;

  // The value of the last setting of `key`; nullopt when there is none.
  std::optional<std::string> Value(std::string_view key) const;
  // The first setting of `key` takes `value` and any later one goes; a new key is added at
  // the end. Throws std::invalid_argument for a key Parse would not read, or a value with a
  // line end or blanks at either end (Parse would not give it back).
  void Set(const std::string& key, const std::string& value);

  const std::vector<ConfLine>& lines() const { return lines_; }

 private:
  std::vector<ConfLine> lines_;
};

// Whether Parse reads `key` as a key.
bool IsConfKey(std::string_view key);

// A yes/no value: "true" or "false" as written; also yes/no, on/off and 1/0, any case.
// nullopt for any other text.
std::optional<bool> ParseConfBool(std::string_view value);

// What the file keeps, with the values of a first run.
struct DovraOptions {
  // "delete-to-trash": Delete and Delete directory move what they delete to the trash.
  bool deleteToTrash = false;
  // "verify-backup-copies": every copy a backup writes is read back and compared.
  bool verifyBackupCopies = false;
  bool operator==(const DovraOptions&) const = default;
};

inline constexpr const char* kDeleteToTrashKey = "delete-to-trash";
inline constexpr const char* kVerifyBackupCopiesKey = "verify-backup-copies";

// The options a document holds: a key that is missing, or whose value means nothing, keeps
// its first-run value.
DovraOptions OptionsOf(const ConfDocument& doc);
// Sets the key of every option in `doc` that holds it or whose value is not the first-run
// one, so a file gains a key only once its option is changed; other lines stay as they are.
void PutOptions(ConfDocument& doc, const DovraOptions& options);

// The options of dovra.conf in the settings folder; the first-run values when it is missing
// or cannot be read. Never throws, never shows anything.
DovraOptions LoadOptionsFile();
// Writes the options into dovra.conf, keeping its other keys and comments (a new file gets
// a comment saying what it is). The text goes to a temporary file that replaces the old one
// only once complete, so a failed write leaves the old file whole. False when it could not
// be written. Never throws, never shows anything.
bool SaveOptionsFile(const DovraOptions& options);

}  // namespace dovra
