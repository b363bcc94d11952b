/*
 * Reads and writes DOS-named files through host system calls, and finds line ends in memory. One
 * path loads the start of a file in one go, together with a stamp that later shows whether the
 * file has changed. Another streams lines: blocks are read into a buffer, cut at line ends, and
 * joined again where a line crosses a block. Written lines go through stdio into a temporary
 * beside the target, which takes the target's name only at the commit, so a failure before that
 * leaves the old file as it was.
 */
#include "core/platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // The umask can only be read by setting it, so it is put back at once. A umask of 022 gives a
  // new file 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Nanoseconds since the epoch.
int64_t Nanoseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// The change time is kept beside the modification time because a program can set the latter back
// to an old value.
FileStamp StampOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// In "a\r\nb\r" the CR at 1 ends nothing, the LF at 2 ends the first line and the CR at 4, the
// last byte, ends the second.
bool EndsLine(std::string_view bytes, size_t at) {
  return bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'));
}

}  // namespace

// Both scans look at 16 bytes at a time where the processor can: a text file's lines are
// short, and the viewer scans all of a file of many megabytes before it shows it.
size_t FindLineEnd(std::string_view bytes, size_t from) {
  const char* p = bytes.data();
  size_t at = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; at + 16 <= bytes.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    // Bit i of the mask stands for byte i, so the lowest set bit is the first end: a block
    // starting "ab\r\n" sets bits 2 and 3, and two trailing zeros give offset 2.
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    if (ends != 0) return at + static_cast<size_t>(std::countr_zero(ends));
  }
#endif
  for (; at < bytes.size(); ++at) {
    if (p[at] == '\n' || p[at] == '\r') return at;
  }
  return std::string_view::npos;
}

// `to` must not pass the end of `bytes`: the byte loop indexes up to it unchecked.
size_t CountLineEnds(std::string_view bytes, size_t from, size_t to) {
  size_t count = 0;
  size_t at = from;
#if defined(__SSE2__)
  const char* p = bytes.data();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  // A vector looks at the byte after it too; each lane counts up to 255 ends before the
  // lanes are summed.
  const size_t vectorEnd = bytes.empty() ? 0 : std::min(to, bytes.size() - 1);
  // With 100 bytes and `to` 100, vectorEnd is 99: six blocks cover bytes 0 to 95, the last
  // look-ahead reads byte 96, and the byte loop takes the remaining four.
  while (at + 16 <= vectorEnd) {
    __m128i lanes = zero;
    for (int round = 0; round < 255 && at + 16 <= vectorEnd; ++round, at += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
      const __m128i loneCr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr));
      // A match is 0xFF, that is -1, so subtracting it adds one to the lane. A 256th round could
      // wrap a lane to 0.
      lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, lf), loneCr));
    }
    // Each half of the vector sums its eight lanes, at most 8 * 255 = 2040, so the low 16 bits of
    // the upper half hold its whole sum.
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at < to; ++at) count += EndsLine(bytes, at) ? 1 : 0;
  return count;
}

ByteBuffer::ByteBuffer(size_t size) { Resize(size); }

ByteBuffer::ByteBuffer(std::string_view bytes) : ByteBuffer(bytes.size()) {
  // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
}

void ByteBuffer::Resize(size_t size) {
  if (size == 0) {
    data_.reset();
  } else {
    // On success realloc has already disposed of the old block, so the pointer is released, not
    // freed again. On failure the old block is still owned and size_ is unchanged.
    void* grown = std::realloc(data_.get(), size);
    if (!grown) throw std::bad_alloc();
    (void)data_.release();
    data_.reset(static_cast<char*>(grown));
  }
  size_ = size;
}

std::optional<FileStamp> StampOfFile(const std::string& dosPath) {
  try {
    struct stat st {};
    if (stat(platform().ToHost(platform().Absolute(dosPath), NameFrom::kListing).c_str(), &st) != 0) return std::nullopt;
    return StampOf(st);
  } catch (const DosError&) {
    return std::nullopt;
  }
}

FileStart ReadFileStart(const std::string& dosPath, size_t cap) {
  const std::string absolute = platform().Absolute(dosPath);
  platform().RequireReady(absolute);
  struct stat st {};
  const int fd = OpenFileForReading(absolute, platform().ToHost(absolute, NameFrom::kListing), st);
  FileStart start;
  start.stamp = StampOf(st);
  start.length = static_cast<uint64_t>(st.st_size);
  try {
    start.bytes.Resize(static_cast<size_t>(std::min<uint64_t>(start.length, cap)));
    size_t done = 0;
    // read() may return fewer bytes than asked for, so it is repeated until the buffer is full or
    // the file ends.
    while (done < start.bytes.size()) {
      const ssize_t n = read(fd, start.bytes.data() + done, start.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ThrowFromErrno(errno, absolute);
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    // A file cut shorter since it was opened is what was read of it.
    if (done < start.bytes.size()) {
      start.bytes.Resize(done);
      start.length = done;
    }
  } catch (...) {
    // The descriptor is a plain int with no owner, so both a failed allocation and a failed read
    // must pass through here to close it.
    close(fd);
    throw;
  }
  close(fd);
  return start;
}

std::vector<std::string> ReadTextLines(const std::string& dosPath) {
  TextFileReader reader(dosPath);
  std::vector<std::string> lines;
  // The string is moved from on each round; ReadLine clears it before filling it again.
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
  // Tells an unterminated last line from the end of the file: "a\nb" gives two lines, "a\n" only
  // one.
  bool anyByte = false;
  while (position_ < buffer_.size() || Fill()) {
    // The flag outlasts the call because a CR may be the last byte of one block and its LF the
    // first of the next. The LF does not count as a byte of a new line, so "a\r\n" yields no empty
    // second line.
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (buffer_[position_] == '\n') {
        ++position_;
        continue;
      }
    }
    anyByte = true;
    const size_t end = FindLineEnd(buffer_, position_);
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
    // The buffer was enlarged for the read; left so, its filler bytes could be taken for text by a
    // later ReadLine.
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
    // The temporary is being created, so ENOENT speaks of its folder, not of a missing file.
    if (errno == ENOENT) ThrowDosError(kErrPathNotFound, dosPath_);
    ThrowFromErrno(errno, dosPath_, hostPath_);
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const int err = errno;
    // fdopen takes over the descriptor only when it succeeds, and a constructor that throws gets
    // no destructor call, so both are cleaned up by hand.
    close(fd);
    unlink(tempPath_.c_str());
    ThrowFromErrno(err, dosPath_);
  }
}

TextFileWriter::~TextFileWriter() {
  if (!file_) return;
  // errno is kept because the destructor may run while an error is still being handled.
  const int savedErrno = errno;
  std::fclose(file_);
  unlink(tempPath_.c_str());
  errno = savedErrno;
}

void TextFileWriter::WriteLine(const std::string& line) {
  if (!file_) throw std::logic_error("TextFileWriter used after Commit");
  // The stream is buffered, so a full disk may show only in a later call or in Commit.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputs("\r\n", file_) == EOF) {
    ThrowFromErrno(errno, dosPath_);
  }
}

void TextFileWriter::Commit() {
  if (!file_) throw std::logic_error("TextFileWriter committed twice");
  const int fd = fileno(file_);
  // The data reaches the disk before the rename, so the target's name is not given to a file still
  // unwritten. A failure here leaves file_ set, and the destructor removes the temporary.
  if (std::fflush(file_) != 0 || fsync(fd) != 0) ThrowFromErrno(errno, dosPath_);
  // Permissions are kept where the file system has them (FAT refuses most modes).
  (void)fchmod(fd, ModeForTarget(hostPath_));
  std::FILE* file = file_;
  // Cleared first because fclose ends the stream even when it fails, and the destructor must not
  // close it again. From here on the temporary is removed below instead.
  file_ = nullptr;
  if (std::fclose(file) != 0 || rename(tempPath_.c_str(), hostPath_.c_str()) != 0) {
    const int err = errno;
    unlink(tempPath_.c_str());
    ThrowFromErrno(err, dosPath_);
  }
}

void WriteTextLines(const std::string& dosPath, const std::vector<std::string>& lines) {
  // If a line cannot be written, the writer's destructor drops the temporary and the old target
  // stays.
  TextFileWriter writer(dosPath);
  for (const std::string& line : lines) writer.WriteLine(line);
  writer.Commit();
}

}  // namespace dovra
