#pragma once
// Text files as the platform keeps them: lines end in CR LF when written; CR and LF are
// stripped when read.

#include <cstdio>
#include <string>
#include <vector>

namespace dovra {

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
