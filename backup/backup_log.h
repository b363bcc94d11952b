#pragma once
// The record of every backup run: plain text lines appended to
// $XDG_STATE_HOME/dovra/backup.log, which a person reads and greps. Plain C++, no widget:
// the run writes it, and shows through the Ui what the writer hands back when it failed.
//
// One line per event, its fields separated by a tab, the first two always the local time
// (YYYY-MM-DD HH:MM:SS) and the event:
//
//   WHEN  start     KIND                      a run begins (KIND: RunKindText)
//   WHEN  set       SOURCE  TARGET  LABEL     a folder to a folder; LABEL "label X" or "no label"
//   WHEN  copied    SOURCE  TARGET  BYTES     BYTES as "1 234 bytes"
//   WHEN  left-out  SOURCE  TARGET  REASON    not copied, as the user was told or chose
//   WHEN  failed    SOURCE  TARGET  REASON    the copy failed (or read back wrong), REASON as shown
//   WHEN  end       COUNTS                    the run ended ("3 copied, 1 left out, 0 failed")
//   WHEN  stopped   COUNTS                    the run was stopped before its end
//
// In a field, every control character (tab, line end, escape...), DEL, a byte that is no
// UTF-8 and '%' itself are written %XX (two hex digits), so a name cannot break a line or
// a field and reads back exactly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dovra {

enum class BackupRunKind {
  kFilesWithList,      // Back up with the list of files (frmBac)
  kFilesWithoutList,   // Back up without the list
  kSpecialToFloppy,    // special backup, hard disk to floppy
  kSpecialFromFloppy,  // special backup, floppy back to hard disk
  kSpecialToZip,       // special backup, hard disk to the ZIP drive
  kTreeToZip,          // a directory tree to the ZIP drive
};

// The KIND of a start line: "files with the list", "special backup, floppy to hard disk"...
std::string_view RunKindText(BackupRunKind kind);

// The record's file: $XDG_STATE_HOME/dovra/backup.log, where XDG_STATE_HOME is an absolute
// path; otherwise (unset, empty, relative) $HOME/.local/state/dovra/backup.log, HOME taken
// from the user database where the environment has no absolute one. Empty when neither
// gives a home.
std::string BackupLogPath();

// `text` as a field of a line: %XX for control characters, DEL, '%' and bytes that are no
// UTF-8; everything else as it is.
std::string LogField(std::string_view text);

// The file is kept below this many bytes by dropping its oldest runs.
inline constexpr uint64_t kBackupLogLimit = 1000000;

// The writer of one run. Each event is one line. The start, a failed file and the last line
// are appended at once; the lines of copied and left-out files, and of sets, are gathered
// and appended together at most 50 ms later (or at 64 KiB), so a run of many small files
// does not pay a write and its locks for each: a Dovra that dies loses at most those last
// lines. Every write holds whole lines, so a second Dovra writing at the same time
// interleaves whole lines. Missing folders are made
// (mode 0700), the file with mode 0600. Never throws and never stops the backup: a line
// that cannot be written is lost, and the first such failure of the run is handed out
// once by TakeFailureText.
class BackupLog {
 public:
  // `path`: the record (BackupLogPath() in the program); `limit`: kBackupLogLimit but in
  // tests; `clock`: the time of each line in seconds since the epoch (time(nullptr) when
  // empty).
  explicit BackupLog(std::string path = BackupLogPath(), uint64_t limit = kBackupLogLimit,
                     std::function<int64_t()> clock = {});
  ~BackupLog();
  BackupLog(const BackupLog&) = delete;
  BackupLog& operator=(const BackupLog&) = delete;

  void Start(BackupRunKind kind);
  void Set(const std::string& sourceDir, const std::string& targetDir, const std::string& label);
  void Copied(const std::string& source, const std::string& target, uint64_t bytes);
  void LeftOut(const std::string& source, const std::string& target, const std::string& reason);
  void Failed(const std::string& source, const std::string& target, const std::string& reason);
  // The last line of the run: "stopped" when `stopped`, else "end", with the counts of the
  // run. Then, when the file has grown past the limit, it is rewritten without its oldest
  // whole runs (through a temporary file renamed over it): the runs kept are the newest
  // that fit below the limit, and always the newest run, even one larger than the limit.
  void End(bool stopped);

  // The text to show the user (through the Ui) when a line of this run could not be
  // written: the file and the reason. Given once per run; nullopt before a failure and
  // after it was taken.
  std::optional<std::string> TakeFailureText();

  // Appends the lines gathered so far now (at the end of a set, before the user may be
  // asked anything for a while).
  void Flush();

 private:
  // `atOnce`: appended with what waits, rather than gathered.
  void Write(std::string_view event, std::initializer_list<std::string_view> fields, bool atOnce);
  bool Append(const std::string& lines);
  bool Open();
  void Trim();
  void Fail(int err);

  std::string path_;
  uint64_t limit_;
  std::function<int64_t()> clock_;
  int fd_ = -1;
  std::string pending_;  // whole lines not yet appended
  std::chrono::steady_clock::time_point lastFlush_;
  int copied_ = 0;
  int leftOut_ = 0;
  int failed_ = 0;
  std::optional<std::string> failure_;  // the first failure of the run, until taken
  bool told_ = false;                   // this run's failure was handed out
};

}  // namespace dovra
