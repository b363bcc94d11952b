#include "core/platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/platform/temp_files.h"

namespace dovra {

namespace {

constexpr size_t kReadBlockBytes = 65536;

// The permissions a new file gets: the old target's, or what the umask allows.
mode_t ModeForTarget(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& dosPath) {
  TextFileReader reader(dosPath);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(std::move(line));
  return lines;
}

TextFileReader::TextFileReader(const std::string& dosPath) : dosPath_(platform().Absolute(dosPath)) {
  platform().RequireReady(dosPath_);
  fd_ = OpenFileForReading(dosPath_, platform().ToHost(dosPath_, NameFrom::kListing));
}

TextFileReader::~TextFileReader() { close(fd_); }

bool TextFileReader::ReadLine(std::string& line) {
  line.clear();
  bool anyByte = false;
  while (position_ < buffer_.size() || Fill()) {
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (buffer_[position_] == '\n') {
        ++position_;
        continue;
      }
    }
    anyByte = true;
    const size_t end = buffer_.find_first_of("\r\n", position_);
    if (end == std::string::npos) {
      line.append(buffer_, position_);
      position_ = buffer_.size();
      continue;
    }
    line.append(buffer_, position_, end - position_);
    skipLineFeed_ = buffer_[end] == '\r';
    position_ = end + 1;
    return true;
  }
  return anyByte;
}

bool TextFileReader::Fill() {
  buffer_.resize(kReadBlockBytes);
  ssize_t n;
  do {
    n = read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    buffer_.clear();
    ThrowFromErrno(err, dosPath_);
  }
  buffer_.resize(static_cast<size_t>(n));
  position_ = 0;
  return n > 0;
}

TextFileWriter::TextFileWriter(const std::string& dosPath) : dosPath_(platform().Absolute(dosPath)) {
  platform().RequireReady(dosPath_);
  hostPath_ = platform().ToHost(dosPath_, NameFrom::kTarget);
  struct stat st {};
  if (stat(hostPath_.c_str(), &st) == 0) {
    // A FIFO or device is no file to replace: it stays what it is.
    if (!S_ISREG(st.st_mode) || (GetAttr(dosPath_) & kAttrReadOnly)) ThrowDosError(kErrPathFileAccess, dosPath_);
  }
  const int fd = CreateTempBeside(hostPath_, tempPath_);
  if (fd < 0) {
    if (errno == ENOENT) ThrowDosError(kErrPathNotFound, dosPath_);
    ThrowFromErrno(errno, dosPath_, hostPath_);
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int err = errno;
    close(fd);
    unlink(tempPath_.c_str());
    ThrowFromErrno(err, dosPath_);
  }
}

TextFileWriter::~TextFileWriter() {
  if (!file_) return;
  const int savedErrno = errno;
  std::fclose(file_);
  unlink(tempPath_.c_str());
  errno = savedErrno;
}

void TextFileWriter::WriteLine(const std::string& line) {
  if (!file_) throw std::logic_error("TextFileWriter used after Commit");
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputs("\r\n", file_) == EOF) {
    ThrowFromErrno(errno, dosPath_);
  }
}

void TextFileWriter::Commit() {
  if (!file_) throw std::logic_error("TextFileWriter committed twice");
  const int fd = fileno(file_);
  if (std::fflush(file_) != 0 || fsync(fd) != 0) ThrowFromErrno(errno, dosPath_);
  // Permissions are kept where the file system has them (FAT refuses most modes).
  (void)fchmod(fd, ModeForTarget(hostPath_));
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0 || rename(tempPath_.c_str(), hostPath_.c_str()) != 0) {
    const int err = errno;
    unlink(tempPath_.c_str());
    ThrowFromErrno(err, dosPath_);
  }
}

void WriteTextLines(const std::string& dosPath, const std::vector<std::string>& lines) {
  TextFileWriter writer(dosPath);
  for (const std::string& line : lines) writer.WriteLine(line);
  writer.Commit();
}

}  // namespace dovra
