/*
 * Keeps a text record of backup runs, one line per event: the local time, the event and its
 * fields, parted by tabs. The events of a run, from Start to End, become lines in Write, which
 * gathers them until Flush appends them to the file. End adds the run's counts and then lets Trim
 * cut old runs from the front. A write error is not thrown: the first one of a run is kept as a
 * text that TakeFailureText hands out once.
 */
#include "backup/backup_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/platform/case_fold.h"
#include "core/platform/host_path.h"
#include "core/text_helpers.h"

namespace dovra {

namespace {

// Tabs and line ends part the record's fields and lines, so a name holding one must not bring it
// in raw. The percent sign is escaped too, which keeps escapes distinct from plain text: a tab
// becomes %09 and "50%" becomes "50%25".
bool IsEscaped(char32_t c, size_t length) {
  if (length == 1 && c >= 0x80) return true;  // a byte that starts no UTF-8 character
  return c < 0x20 || c == 0x7F || c == '%' || (c >= 0x80 && c <= 0x9F);
}

// Makes every missing folder of `dir` (mode 0700). False with errno set when one cannot be.
bool MakeFolders(const std::string& dir) {
  struct stat st {};
  // The comma expression sets errno for the caller and yields false when the path exists but is no
  // folder.
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  const std::string parent = HostParent(dir);
  if (parent != dir && !MakeFolders(parent)) return false;
  // Another process may make the folder between the stat and this call; that counts as success.
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool ReadAll(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
}

bool IsRunStart(std::string_view text, size_t lineStart) {
  constexpr std::string_view kStart = "\tstart\t";
  // The width of "0000-00-00 00:00:00", the form in which Write puts the time. A change there has
  // to be made here too, or no run start is found.
  constexpr size_t kTimeWidth = 19;
  return text.substr(lineStart + kTimeWidth, kStart.size()) == kStart;
}

// Where the text of the runs to keep begins: the oldest run start after which the rest
// fits below `limit`, else the newest run's start; 0 when no run starts at all.
size_t KeptFrom(std::string_view text, uint64_t limit) {
  std::vector<size_t> starts;
  for (size_t at = 0; at < text.size();) {
    if (IsRunStart(text, at)) starts.push_back(at);
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (starts.empty()) return 0;
  // With runs starting at 0, 120 and 250 in a text of 300 bytes, a limit of 200 keeps 180 bytes
  // from 120 on; a limit of 40 fits no run, so the newest is kept whole from 250.
  for (const size_t start : starts) {
    if (text.size() - start < limit) return start;
  }
  return starts.back();
}

std::string Counts(int copied, int leftOut, int failed) {
  return std::to_string(copied) + " copied, " + std::to_string(leftOut) + " left out, " + std::to_string(failed) +
         " failed";
}

}  // namespace

std::string_view RunKindText(BackupRunKind kind) {
  switch (kind) {
    case BackupRunKind::kFilesWithList:
      return "files with the list";
    case BackupRunKind::kFilesWithoutList:
      return "files without the list";
    case BackupRunKind::kSpecialToFloppy:
      return "special backup, hard disk to floppy";
    case BackupRunKind::kSpecialFromFloppy:
      return "special backup, floppy to hard disk";
    case BackupRunKind::kSpecialToZip:
      return "special backup, hard disk to ZIP drive";
    case BackupRunKind::kTreeToZip:
      return "tree backup to ZIP drive";
  }
  return "backup";
}

std::string BackupLogPath() {
  const std::string state = XdgFolder("XDG_STATE_HOME", ".local/state");
  return state.empty() ? "" : state + "/dovra/backup.log";
}

std::string LogField(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string field;
  field.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t begin = pos;
    // NextCharacter moves `pos` past the character, so `pos - begin` is its length in bytes; a
    // character to escape is written byte by byte.
    const char32_t c = NextCharacter(text, pos);
    if (!IsEscaped(c, pos - begin)) {
      field.append(text.substr(begin, pos - begin));
      continue;
    }
    for (size_t i = begin; i < pos; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      field += '%';
      field += kHex[byte >> 4];
      field += kHex[byte & 0xF];
    }
  }
  return field;
}

BackupLog::BackupLog(std::string path, uint64_t limit, std::function<int64_t()> clock)
    : path_(std::move(path)), limit_(limit), clock_(std::move(clock)) {}

namespace {

// How long gathered lines wait at most, and how much of them.
constexpr auto kGatherFor = std::chrono::milliseconds(50);
constexpr size_t kGatherBytes = 64 * 1024;

}  // namespace

BackupLog::~BackupLog() {
  Flush();
  if (fd_ >= 0) close(fd_);
}

void BackupLog::Start(BackupRunKind kind) {
  // Counts and failure belong to one run, so a new run can report a failure of its own.
  copied_ = leftOut_ = failed_ = 0;
  failure_.reset();
  told_ = false;
  Write("start", {RunKindText(kind)}, true);
}

void BackupLog::Set(const std::string& sourceDir, const std::string& targetDir, const std::string& label) {
  const std::string labelField = label.empty() ? "no label" : "label " + LogField(label);
  Write("set", {LogField(sourceDir), LogField(targetDir), labelField}, false);
}

void BackupLog::Copied(const std::string& source, const std::string& target, uint64_t bytes) {
  ++copied_;
  Write("copied", {LogField(source), LogField(target), GroupDigits(static_cast<int64_t>(bytes)) + " bytes"}, false);
}

void BackupLog::LeftOut(const std::string& source, const std::string& target, const std::string& reason) {
  ++leftOut_;
  Write("left-out", {LogField(source), LogField(target), LogField(reason)}, false);
}

void BackupLog::Failed(const std::string& source, const std::string& target, const std::string& reason) {
  ++failed_;
  // Written at once, and the lines gathered before it go out in the same flush, so the file keeps
  // the order of events.
  Write("failed", {LogField(source), LogField(target), LogField(reason)}, true);
}

void BackupLog::End(bool stopped) {
  Write(stopped ? "stopped" : "end", {Counts(copied_, leftOut_, failed_)}, true);
  // Trim follows the end line, which Write has flushed by now. It may put a new file under the
  // name, so the descriptor is closed afterwards and the next run opens the file anew.
  Trim();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::optional<std::string> BackupLog::TakeFailureText() {
  if (!failure_ || told_) return std::nullopt;
  told_ = true;
  return failure_;
}

void BackupLog::Write(std::string_view event, std::initializer_list<std::string_view> fields, bool atOnce) {
  const time_t now = clock_ ? static_cast<time_t>(clock_()) : time(nullptr);
  struct tm local {};
  char when[32] = "0000-00-00 00:00:00";
  if (localtime_r(&now, &local) != nullptr) strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(when) + "\t" + std::string(event);
  for (const std::string_view field : fields) line += "\t" + std::string(field);
  line += '\n';
  // This is the time of the first gathered line. With lines at 0, 20 and 60 ms and none written at
  // once, the third finds 60 ms gone and sends all three.
  if (pending_.empty()) lastFlush_ = std::chrono::steady_clock::now();
  pending_ += line;
  if (atOnce || pending_.size() >= kGatherBytes || std::chrono::steady_clock::now() - lastFlush_ >= kGatherFor) Flush();
}

void BackupLog::Flush() {
  if (pending_.empty()) return;
  if (!Append(pending_)) Fail(errno);
  // Cleared after a failure too: those lines are dropped, not tried again with the next ones.
  pending_.clear();
}

bool BackupLog::Open() {
  if (path_.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!MakeFolders(HostParent(path_))) return false;
  // O_APPEND puts each write at the file's end as it then is, even when another process has added
  // lines. O_NOFOLLOW refuses a symbolic link in the file's place.
  fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  return fd_ >= 0;
}

// A shared lock for the lines, against a trim in another Dovra; a file that a trim replaced
// meanwhile is opened anew, so the lines go to the record that stays.
bool BackupLog::Append(const std::string& lines) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ < 0 && !Open()) return false;
    flock(fd_, LOCK_SH);
    struct stat held {};
    struct stat named {};
    // Compared only once the lock has been asked for, since a trim can replace the file while this
    // call waits.
    if (fstat(fd_, &held) == 0 && stat(path_.c_str(), &named) == 0 && IsSameFile(held, named)) {
      const int err = WriteAll(fd_, lines);
      flock(fd_, LOCK_UN);
      // Set after the unlock, which may change errno; Flush passes errno on to Fail.
      errno = err;
      return err == 0;
    }
    close(fd_);
    fd_ = -1;
  }
  return false;
}

void BackupLog::Trim() {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) < limit_) return;
  const UniqueFd record(open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // The exclusive lock waits for writers holding the shared one. Append has already released its
  // own, which would otherwise block this call, as flock treats each opening of the file
  // separately.
  if (!record.valid() || flock(record.get(), LOCK_EX) != 0) return Fail(errno);
  std::string text;
  if (!ReadAll(record.get(), text)) return Fail(errno);
  const size_t from = KeptFrom(text, limit_);
  // Either no run start was found or the text to keep begins at the first byte; there is nothing
  // to cut.
  if (from == 0) return;
  std::string temp = HostParent(path_) + "/.backup.log.XXXXXX";
  const UniqueFd out(mkostemp(temp.data(), O_CLOEXEC));
  if (!out.valid()) return Fail(errno);
  const int writeErr = WriteAll(out.get(), std::string_view(text).substr(from));
  // The data is synced before the rename, so the name does not come to stand for a file still
  // unwritten. The temporary file lies in the same folder because rename cannot cross file
  // systems.
  if (writeErr != 0 || fdatasync(out.get()) != 0 || rename(temp.c_str(), path_.c_str()) != 0) {
    // Saved first, as unlink may change errno.
    const int err = writeErr != 0 ? writeErr : errno;
    unlink(temp.c_str());
    return Fail(err);
  }
}

void BackupLog::Fail(int err) {
  // Later errors of the run are ignored, so the user is told the first cause.
  if (failure_) return;
  const std::string where = path_.empty() ? "(no home folder to keep it in)" : path_;
  failure_ = "Dovra could not write the record of this back up to\r" + where + "\r" + std::strerror(err) +
             "\r\rThe back up goes on without it.";
}

}  // namespace dovra
