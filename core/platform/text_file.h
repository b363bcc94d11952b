#pragma once
// Text files as the platform keeps them: lines end in CR LF when written; CR and LF are
// stripped when read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// The position of the first CR or LF in `bytes` at or after `from`; npos when there is none.
size_t FindLineEnd(std::string_view bytes, size_t from = 0);

// How many lines end in bytes [from, to) of `bytes`: at every LF, and at every CR that no
// LF follows (a CR LF ends its line at the LF). The byte at `to`, where there is one, tells
// whether a CR just before it ends a line.
size_t CountLineEnds(std::string_view bytes, size_t from, size_t to);

// Bytes in memory. A new buffer is left uninitialised, and growing a large one remaps it
// where the allocator can rather than copying it, so a whole file is held only once.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // `size` bytes of unspecified value. Throws std::bad_alloc.
  explicit ByteBuffer(size_t size);
  // A copy of `bytes`. Throws std::bad_alloc.
  explicit ByteBuffer(std::string_view bytes);

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_.get(), size_}; }
  // Keeps the first bytes, up to the new size; bytes added are of unspecified value.
  // Throws std::bad_alloc and then leaves the buffer as it was.
  void Resize(size_t size);

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
};

// What tells one state of a file from another: a write changes its size or times, a file
// put in its place (saved under a temporary name, then renamed) has another inode.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file the DOS path names as it is now; nullopt when it cannot be looked
// at (no such file, drive not ready).
std::optional<FileStamp> StampOfFile(const std::string& dosPath);

// The beginning of a file, read into memory at once.
struct FileStart {
  ByteBuffer bytes;     // at most the `cap` bytes asked for
  uint64_t length = 0;  // the file's whole length while it was read
  FileStamp stamp;      // the file as it was opened
};

// Reads the first `cap` bytes of the file at the DOS path (all of a shorter one). Throws
// DosError: 53 missing, 76 folder missing, 71 drive not ready, 75 for a folder, FIFO or
// device (never opened for waiting), others as the platform reports a failed read.
FileStart ReadFileStart(const std::string& dosPath, size_t cap);

// The lines of a text file (DOS path). Throws DosError (53, 71, 76, 75 for a folder, FIFO
// or device, ...).
std::vector<std::string> ReadTextLines(const std::string& dosPath);

// Reads a text file one line at a time, so a long file never has to fit in memory. Lines
// end in CR LF, LF or a lone CR; the last line needs no end.
class TextFileReader {
 public:
  // Throws DosError as ReadTextLines does.
  explicit TextFileReader(const std::string& dosPath);
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Puts the next line, without its end, into `line`; false (and `line` empty) at the end
  // of the file. Throws DosError when the file cannot be read.
  bool ReadLine(std::string& line);

 private:
  // Reads the next block into the buffer; false at the end of the file.
  bool Fill();

  std::string dosPath_;
  int fd_ = -1;
  std::string buffer_;
  size_t position_ = 0;
  bool skipLineFeed_ = false;  // the last line ended in CR: an LF right after belongs to it
};

// Writes a text file line by line. Nothing replaces the target until Commit(): the lines go
// to a temporary file beside it, which Commit() renames over the target. A writer destroyed
// without Commit() removes its temporary file and leaves the old target whole.
class TextFileWriter {
 public:
  // Throws DosError when the folder cannot be written, 75 when the target is read-only or
  // no file (a folder, FIFO or device).
  explicit TextFileWriter(const std::string& dosPath);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Throws DosError (61 disk full, ...).
  void WriteLine(const std::string& line);
  void Commit();

 private:
  std::string dosPath_;
  std::string hostPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
};

// Writes all lines at once (WriteLine each, then Commit).
void WriteTextLines(const std::string& dosPath, const std::vector<std::string>& lines);

}  // namespace dovra
