#include "core/platform/zip_directory.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/platform/file_ops.h"

namespace dovra {

namespace {

constexpr std::string_view kCentralHeaderSignature("PK\1\2", 4);
constexpr std::string_view kEndRecordSignature("PK\5\6", 4);
constexpr std::string_view kZip64LocatorSignature("PK\6\7", 4);
constexpr std::string_view kZip64EndRecordSignature("PK\6\6", 4);
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kEndRecordBytes = 22;
constexpr size_t kLongestComment = 0xFFFF;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kZip64EndRecordBytes = 56;
constexpr size_t kFileWindowBytes = 1 << 20;

uint64_t Little(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Where an archive's bytes come from: a buffer, or a file read in windows.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Length() = 0;
  // Up to `count` bytes from `offset` (fewer at the end); valid until the next call.
  virtual std::string_view Read(uint64_t offset, size_t count) = 0;
};

class BufferBytes : public ByteSource {
 public:
  explicit BufferBytes(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Length() override { return bytes_.size(); }
  std::string_view Read(uint64_t offset, size_t count) override {
    if (offset >= bytes_.size()) return {};
    return bytes_.substr(offset, count);
  }

 private:
  std::string_view bytes_;
};

// Keeps one window of the file, so a walk of many small headers reads big blocks.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(const std::string& dosPath) : reader_(dosPath), length_(reader_.Length()) {}
  uint64_t Length() override { return length_; }
  std::string_view Read(uint64_t offset, size_t count) override {
    if (offset >= length_) return {};
    count = static_cast<size_t>(std::min<uint64_t>(count, length_ - offset));
    if (offset < windowStart_ || offset + count > windowStart_ + window_.size()) {
      windowStart_ = offset;
      window_ = reader_.Read(offset + 1, std::max(count, kFileWindowBytes));
    }
    return std::string_view(window_).substr(offset - windowStart_, count);
  }

 private:
  ByteReader reader_;
  uint64_t length_;
  uint64_t windowStart_ = 0;
  std::string window_;
};

struct Span {
  uint64_t begin = 0;
  uint64_t end = 0;
};

bool SignatureAt(ByteSource& source, uint64_t offset, std::string_view signature) {
  return source.Read(offset, signature.size()) == signature;
}

// The offset of the end-of-central-directory record: the last one whose comment reaches
// exactly to the end of the file, else the last one that fits.
std::optional<uint64_t> FindEndRecord(ByteSource& source) {
  const uint64_t length = source.Length();
  if (length < kEndRecordBytes) return std::nullopt;
  const uint64_t tailStart = length - std::min<uint64_t>(length, kEndRecordBytes + kLongestComment);
  const std::string tail(source.Read(tailStart, static_cast<size_t>(length - tailStart)));
  std::optional<uint64_t> lastThatFits;
  for (size_t at = tail.size() - kEndRecordBytes + 1; at-- > 0;) {
    if (std::string_view(tail).substr(at, 4) != kEndRecordSignature) continue;
    if (at + kEndRecordBytes + Little(tail, at + 20, 2) == tail.size()) return tailStart + at;
    if (!lastThatFits) lastThatFits = tailStart + at;
  }
  return lastThatFits;
}

struct DirectoryFields {
  uint64_t recordOffset;  // where the record after the directory starts
  uint64_t size;
  uint64_t offset;
};

// The directory's size and offset from the end record, or from the ZIP64 record that a
// locator right before it points to when the end record's fields are full.
DirectoryFields ReadDirectoryFields(ByteSource& source, uint64_t endRecord) {
  const std::string record(source.Read(endRecord, kEndRecordBytes));
  DirectoryFields fields{endRecord, Little(record, 12, 4), Little(record, 16, 4)};
  const bool full = Little(record, 10, 2) == 0xFFFF || fields.size == 0xFFFFFFFF || fields.offset == 0xFFFFFFFF;
  if (!full || endRecord < kZip64LocatorBytes) return fields;
  const uint64_t locatorAt = endRecord - kZip64LocatorBytes;
  const std::string locator(source.Read(locatorAt, kZip64LocatorBytes));
  if (std::string_view(locator).substr(0, 4) != kZip64LocatorSignature) return fields;
  // Data in front of the archive shifts the stored offset; the record usually sits right
  // before its locator.
  for (const uint64_t at : {Little(locator, 8, 8), locatorAt - std::min<uint64_t>(locatorAt, kZip64EndRecordBytes)}) {
    if (at >= locatorAt || !SignatureAt(source, at, kZip64EndRecordSignature)) continue;
    const std::string zip64(source.Read(at, kZip64EndRecordBytes));
    if (zip64.size() < kZip64EndRecordBytes) continue;
    return {at, Little(zip64, 40, 8), Little(zip64, 48, 8)};
  }
  return fields;
}

// The bytes of the central directory: they end where the record after them starts. When
// data stands in front of the archive, the stored offset is off by its length, so the
// place the size gives is tried first and the stored offset second.
std::optional<Span> FindCentralDirectory(ByteSource& source) {
  const std::optional<uint64_t> endRecord = FindEndRecord(source);
  if (!endRecord) return std::nullopt;
  const DirectoryFields fields = ReadDirectoryFields(source, *endRecord);
  const uint64_t end = fields.recordOffset;
  if (fields.size == 0) return Span{end, end};
  for (const std::optional<uint64_t> begin :
       {fields.size <= end ? std::optional<uint64_t>(end - fields.size) : std::nullopt,
        fields.offset < end ? std::optional<uint64_t>(fields.offset) : std::nullopt}) {
    if (begin && SignatureAt(source, *begin, kCentralHeaderSignature)) return Span{*begin, end};
  }
  return std::nullopt;
}

std::vector<std::string> NamesLastFirst(ByteSource& source) {
  const std::optional<Span> directory = FindCentralDirectory(source);
  std::vector<std::string> names;
  if (!directory) return names;
  uint64_t at = directory->begin;
  while (at + kCentralHeaderBytes <= directory->end) {
    const std::string_view header = source.Read(at, kCentralHeaderBytes);
    if (header.size() < kCentralHeaderBytes || header.substr(0, 4) != kCentralHeaderSignature) break;
    const uint64_t nameBytes = Little(header, 28, 2);
    const uint64_t rest = nameBytes + Little(header, 30, 2) + Little(header, 32, 2);
    const uint64_t nameAt = at + kCentralHeaderBytes;
    if (nameAt + nameBytes > directory->end) break;
    const std::string_view name = source.Read(nameAt, static_cast<size_t>(nameBytes));
    if (name.size() < nameBytes) break;
    names.emplace_back(name);
    at = nameAt + rest;
  }
  std::reverse(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> ZipNamesLastFirst(std::string_view archive) {
  BufferBytes source(archive);
  return NamesLastFirst(source);
}

std::vector<std::string> ZipNamesLastFirstOfFile(const std::string& archivePath) {
  FileBytes source(archivePath);
  return NamesLastFirst(source);
}

bool NameLeavesTheFolder(std::string_view name) {
  if (name.starts_with('/') || name.starts_with('\\')) return true;
  size_t begin = 0;
  while (begin <= name.size()) {
    const size_t end = std::min(name.find_first_of("/\\", begin), name.size());
    if (name.substr(begin, end - begin) == "..") return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace dovra
