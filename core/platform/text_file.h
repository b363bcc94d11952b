#pragma once
// Text files as the platform keeps them: lines end in CR LF when written; CR and LF are
// stripped when read.

#include <cstdio>
#include <string>
#include <vector>

namespace dovra {

// The lines of a text file (DOS path). Throws DosError (53, 71, 76, ...).
std::vector<std::string> ReadTextLines(const std::string& dosPath);

// Writes a text file line by line. Nothing replaces the target until Commit(): the lines go
// to a temporary file beside it, which Commit() renames over the target. A writer destroyed
// without Commit() removes its temporary file and leaves the old target whole.
class TextFileWriter {
 public:
  // Throws DosError when the folder cannot be written.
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
