#include "core/platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"

namespace dovra {

namespace {

std::string ReadWholeFile(int fd, const std::string& dosPath) {
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFromErrno(errno, dosPath);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// Lines end in CR LF, LF or a lone CR; the last line needs no end.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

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
  const std::string abs = platform().Absolute(dosPath);
  platform().RequireReady(abs);
  const std::string host = platform().ToHost(abs);
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFromErrno(errno, abs, host);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) ThrowDosError(kErrPathFileAccess, abs);
  return SplitLines(ReadWholeFile(fd, abs));
}

TextFileWriter::TextFileWriter(const std::string& dosPath) : dosPath_(platform().Absolute(dosPath)) {
  platform().RequireReady(dosPath_);
  hostPath_ = platform().ToHost(dosPath_);
  struct stat st {};
  if (stat(hostPath_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (GetAttr(dosPath_) & kAttrReadOnly)) ThrowDosError(kErrPathFileAccess, dosPath_);
  }
  tempPath_ = TempTemplateBeside(hostPath_);
  const int fd = mkostemp(tempPath_.data(), O_CLOEXEC);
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
