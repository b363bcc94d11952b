#include "core/platform/zip_directory.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>

#include "core/platform/case_fold.h"
#include "core/platform/file_ops.h"

namespace dovra {

namespace {

constexpr std::string_view kCentralHeaderSignature("PK\1\2", 4);
constexpr std::string_view kLocalHeaderSignature("PK\3\4", 4);
constexpr std::string_view kEndRecordSignature("PK\5\6", 4);
constexpr std::string_view kDigitalSignatureSignature("PK\5\5", 4);
constexpr std::string_view kZip64LocatorSignature("PK\6\7", 4);
constexpr std::string_view kZip64EndRecordSignature("PK\6\6", 4);
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kEndRecordBytes = 22;
constexpr size_t kLongestComment = 0xFFFF;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kZip64EndRecordBytes = 56;
constexpr size_t kFileWindowBytes = 1 << 20;
constexpr size_t kLongestLinkTarget = 4096;

// Fields of a central-directory header.
constexpr size_t kMadeByHostAt = 5;
constexpr size_t kFlagsAt = 8;
constexpr size_t kMethodAt = 10;
constexpr size_t kCompressedSizeAt = 20;
constexpr size_t kUncompressedSizeAt = 24;
constexpr size_t kNameLengthAt = 28;
constexpr size_t kExtraLengthAt = 30;
constexpr size_t kCommentLengthAt = 32;
constexpr size_t kExternalAttributesAt = 38;
constexpr size_t kLocalOffsetAt = 42;

constexpr uint64_t kFlagEncrypted = 1;
constexpr uint64_t kFlagUtf8 = 1 << 11;
constexpr uint64_t kMethodStored = 0;
constexpr uint64_t kMethodDeflated = 8;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kUnicodePathExtraId = 0x7075;
constexpr uint32_t kUnset32 = 0xFFFFFFFF;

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
  // The same for a few bytes away from the directory (a local header, a link's target):
  // read as asked, leaving the window of the directory's walk where it is.
  virtual std::string ReadAside(uint64_t offset, size_t count) { return std::string(Read(offset, count)); }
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
  std::string ReadAside(uint64_t offset, size_t count) override {
    if (offset >= length_) return {};
    return reader_.Read(offset + 1, static_cast<size_t>(std::min<uint64_t>(count, length_ - offset)));
  }

 private:
  ByteReader reader_;
  uint64_t length_;
  uint64_t windowStart_ = 0;
  std::string window_;
};

// The central directory's bytes, and how far the archive's own offsets are off from where
// its parts really lie (data in front of a self-extracting archive).
struct Directory {
  uint64_t begin = 0;
  uint64_t end = 0;
  int64_t shift = 0;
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
  const bool full = Little(record, 10, 2) == 0xFFFF || fields.size == kUnset32 || fields.offset == kUnset32;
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
std::optional<Directory> FindCentralDirectory(ByteSource& source) {
  const std::optional<uint64_t> endRecord = FindEndRecord(source);
  if (!endRecord) return std::nullopt;
  const DirectoryFields fields = ReadDirectoryFields(source, *endRecord);
  const uint64_t end = fields.recordOffset;
  if (fields.size == 0) return Directory{end, end, 0};
  for (const std::optional<uint64_t> begin :
       {fields.size <= end ? std::optional<uint64_t>(end - fields.size) : std::nullopt,
        fields.offset < end ? std::optional<uint64_t>(fields.offset) : std::nullopt}) {
    if (begin && SignatureAt(source, *begin, kCentralHeaderSignature)) {
      return Directory{*begin, end, static_cast<int64_t>(*begin) - static_cast<int64_t>(fields.offset)};
    }
  }
  return std::nullopt;
}

// Whether the next header of the directory, or a record that may follow it, starts at `at`.
bool NextPartStartsAt(ByteSource& source, uint64_t at, uint64_t directoryEnd) {
  if (at == directoryEnd) return true;
  const std::string_view bytes = source.Read(at, 4);
  for (const std::string_view signature : {kCentralHeaderSignature, kDigitalSignatureSignature,
                                           kZip64EndRecordSignature, kZip64LocatorSignature, kEndRecordSignature}) {
    if (bytes == signature) return true;
  }
  return false;
}

// The offset of the first central-header signature in [from, end), or `end`.
uint64_t NextHeaderSignature(ByteSource& source, uint64_t from, uint64_t end) {
  constexpr size_t kChunk = 64 * 1024;
  for (uint64_t at = from; at < end; at += kChunk - 3) {
    const std::string_view chunk = source.Read(at, static_cast<size_t>(std::min<uint64_t>(kChunk, end - at)));
    const size_t found = chunk.find(kCentralHeaderSignature);
    if (found != std::string_view::npos) return at + found;
  }
  return end;
}

// The data of extra field `id` among the fields of `extra`, or nullopt.
std::optional<std::string_view> ExtraFieldData(std::string_view extra, uint16_t id) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint64_t fieldId = Little(extra, at, 2);
    const size_t size = static_cast<size_t>(Little(extra, at + 2, 2));
    if (at + 4 + size > extra.size()) return std::nullopt;
    if (fieldId == id) return extra.substr(at + 4, size);
    at += 4 + size;
  }
  return std::nullopt;
}

// One central-directory header: its fixed fields, name and extra field, as the source's
// Read gave them (valid until its next Read).
struct CentralHeader {
  // `headerBytes` begins with the 46 fixed bytes and holds the name and extra field they give.
  explicit CentralHeader(std::string_view headerBytes)
      : bytes(headerBytes),
        name(bytes.substr(kCentralHeaderBytes, static_cast<size_t>(Field(kNameLengthAt, 2)))),
        extra(bytes.substr(kCentralHeaderBytes + name.size(), static_cast<size_t>(Field(kExtraLengthAt, 2)))) {}

  const std::string_view bytes;
  const std::string_view name;  // as stored
  const std::string_view extra;

  uint64_t Field(size_t at, size_t width) const { return Little(bytes, at, width); }
  // A 32-bit size or offset, or its 64-bit value from the ZIP64 extra field where the
  // header leaves it unset. The ZIP64 field holds, in this order, those that are unset.
  std::optional<uint64_t> Wide(size_t at) const {
    const uint64_t value = Field(at, 4);
    if (value != kUnset32) return value;
    const std::optional<std::string_view> zip64 = ExtraFieldData(extra, kZip64ExtraId);
    if (!zip64) return std::nullopt;
    size_t place = 0;
    for (const size_t field : {kUncompressedSizeAt, kCompressedSizeAt, kLocalOffsetAt}) {
      if (Field(field, 4) != kUnset32) continue;
      if (field == at) {
        return place + 8 <= zip64->size() ? std::optional<uint64_t>(Little(*zip64, place, 8)) : std::nullopt;
      }
      place += 8;
    }
    return std::nullopt;
  }
};

// Where an entry's data begins, from its local header; nullopt when none is there.
std::optional<uint64_t> DataOffset(ByteSource& source, const CentralHeader& header, int64_t shift,
                                   std::string* localName = nullptr) {
  const std::optional<uint64_t> stored = header.Wide(kLocalOffsetAt);
  if (!stored || static_cast<int64_t>(*stored) + shift < 0) return std::nullopt;
  const uint64_t at = *stored + static_cast<uint64_t>(shift);
  const std::string local = source.ReadAside(at, kLocalHeaderBytes);
  if (local.size() < kLocalHeaderBytes || std::string_view(local).substr(0, 4) != kLocalHeaderSignature) {
    return std::nullopt;
  }
  const uint64_t nameBytes = Little(local, 26, 2);
  if (localName) *localName = source.ReadAside(at + kLocalHeaderBytes, static_cast<size_t>(nameBytes));
  return at + kLocalHeaderBytes + nameBytes + Little(local, 28, 2);
}

// Whether the entry's local header holds the same name: a header whose lengths are damaged
// points elsewhere or names something else.
bool LocalHeaderAgrees(ByteSource& source, const CentralHeader& header, int64_t shift) {
  std::string localName;
  return DataOffset(source, header, shift, &localName) && localName == header.name;
}

std::optional<std::string> Inflated(std::string_view deflated) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::string out(kLongestLinkTarget + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

// A link's target: its data, stored or deflated.
std::optional<std::string> LinkTarget(ByteSource& source, const CentralHeader& header, int64_t shift) {
  const std::optional<uint64_t> size = header.Wide(kCompressedSizeAt);
  if ((header.Field(kFlagsAt, 2) & kFlagEncrypted) || !size || *size > 2 * kLongestLinkTarget) return std::nullopt;
  const std::optional<uint64_t> dataAt = DataOffset(source, header, shift);
  if (!dataAt) return std::nullopt;
  const std::string data = source.ReadAside(*dataAt, static_cast<size_t>(*size));
  if (data.size() != *size) return std::nullopt;
  std::optional<std::string> target;
  const uint64_t method = header.Field(kMethodAt, 2);
  if (method == kMethodStored) target = data;
  if (method == kMethodDeflated) target = Inflated(data);
  if (!target || target->size() > kLongestLinkTarget || target->find('\0') != std::string::npos) return std::nullopt;
  return target;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = NextCharacter(text, pos);
    if (c >= 0xDC00 && c <= 0xDCFF) return false;  // how NextCharacter gives a broken byte
  }
  return true;
}

// Code page 437 as UTF-8, through the C library's converter; the bytes as they are where it
// cannot convert.
std::string FromCodePage437(std::string_view stored) {
  std::string bytes(stored);
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out(bytes.size() * 3, '\0');
  char* in = bytes.data();
  size_t inLeft = bytes.size();
  char* next = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return bytes;
  out.resize(out.size() - outLeft);
  return out;
}

// The Unicode Path of an entry: its UTF-8 name, when the field's checksum is that of the
// stored name (a tool that renamed the entry without knowing the field leaves it stale).
std::optional<std::string> UnicodePath(const CentralHeader& header) {
  const std::optional<std::string_view> field = ExtraFieldData(header.extra, kUnicodePathExtraId);
  if (!field || field->size() < 5 || static_cast<unsigned char>((*field)[0]) != 1) return std::nullopt;
  const auto* name = reinterpret_cast<const Bytef*>(header.name.data());
  const uLong crc = crc32(0L, name, static_cast<uInt>(header.name.size()));
  if (Little(*field, 1, 4) != crc) return std::nullopt;
  return std::string(field->substr(5));
}

// DOS, OS/2 and Windows, whose names are stored in the DOS code page.
bool MadeOnDos(const CentralHeader& header) {
  const uint64_t host = header.Field(kMadeByHostAt, 1);
  return host == 0 || host == 6 || host == 11 || host == 14;
}

// The name unzip goes by: the Unicode Path where it is taken, else the stored bytes.
std::string UnzipNameOf(const CentralHeader& header, const std::optional<std::string>& unicodePath) {
  return unicodePath ? *unicodePath : std::string(header.name);
}

// The name for people (ZipStoredEntry::name).
std::string NameForPeople(const CentralHeader& header, const std::optional<std::string>& unicodePath) {
  if (unicodePath) return *unicodePath;
  const bool utf8 = (header.Field(kFlagsAt, 2) & kFlagUtf8) || IsAscii(header.name) ||
                    (!MadeOnDos(header) && IsValidUtf8(header.name));
  return utf8 ? std::string(header.name) : FromCodePage437(header.name);
}

std::optional<std::string> UnicodePathTaken(const CentralHeader& header) {
  return header.Field(kFlagsAt, 2) & kFlagUtf8 ? std::nullopt : UnicodePath(header);
}

ZipStoredEntry EntryOf(ByteSource& source, const CentralHeader& header, int64_t shift) {
  ZipStoredEntry entry;
  entry.storedNameBytes = header.name.size();
  const std::optional<std::string> unicodePath = UnicodePathTaken(header);
  entry.unzipName = UnzipNameOf(header, unicodePath);
  entry.name = NameForPeople(header, unicodePath);
  const uint64_t mode = header.Field(kExternalAttributesAt, 4) >> 16;
  entry.isLink = (mode & S_IFMT) == S_IFLNK;
  if (entry.isLink) entry.linkTarget = LinkTarget(source, header, shift);
  return entry;
}

// Calls visit(header, shift) for each whole header of the central directory, first to last.
template <typename Visit>
void WalkDirectory(ByteSource& source, Visit visit) {
  const std::optional<Directory> directory = FindCentralDirectory(source);
  if (!directory) return;
  uint64_t at = directory->begin;
  // Each pass ends on the next header's signature, on another record, or at the end.
  while (at + kCentralHeaderBytes <= directory->end && SignatureAt(source, at, kCentralHeaderSignature)) {
    const std::string_view fixed = source.Read(at, kCentralHeaderBytes);
    const uint64_t nameAndExtra = Little(fixed, kNameLengthAt, 2) + Little(fixed, kExtraLengthAt, 2);
    const uint64_t end = at + kCentralHeaderBytes + nameAndExtra + Little(fixed, kCommentLengthAt, 2);
    if (end > directory->end) {
      at = NextHeaderSignature(source, at + 1, directory->end);
      continue;
    }
    const bool endsWell = NextPartStartsAt(source, end, directory->end);
    // No Read after this one until the next header: `header` looks into what it gave.
    const CentralHeader header(source.Read(at, static_cast<size_t>(kCentralHeaderBytes + nameAndExtra)));
    if (endsWell || LocalHeaderAgrees(source, header, directory->shift)) {
      visit(header, directory->shift);
      at = endsWell ? end : NextHeaderSignature(source, end, directory->end);
    } else {
      at = NextHeaderSignature(source, at + 1, directory->end);
    }
  }
}

std::vector<ZipStoredEntry> EntriesLastFirst(ByteSource& source) {
  std::vector<ZipStoredEntry> entries;
  WalkDirectory(source, [&](const CentralHeader& header, int64_t shift) {
    entries.push_back(EntryOf(source, header, shift));
  });
  std::reverse(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> NamesLastFirst(ByteSource& source) {
  std::vector<std::string> names;
  WalkDirectory(source, [&](const CentralHeader& header, int64_t) {
    names.push_back(NameForPeople(header, UnicodePathTaken(header)));
  });
  std::reverse(names.begin(), names.end());
  return names;
}

// The parts of a path between `separators`, empty ones and "." left out.
std::vector<std::string> PathParts(std::string_view path, std::string_view separators) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= path.size()) {
    const size_t end = std::min(path.find_first_of(separators, begin), path.size());
    const std::string_view part = path.substr(begin, end - begin);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    begin = end + 1;
  }
  return parts;
}

std::string JoinedParts(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// Follows links below a folder as the system would once the archive is unpacked there: a
// name is a link where the disk has one, or where the disk has nothing and the archive
// makes one.
class LinkWalk {
 public:
  LinkWalk(const std::string& hostFolder, const std::vector<ZipStoredEntry>& entries, std::string_view separators)
      : folder_(hostFolder), separators_(separators) {
    for (const ZipStoredEntry& entry : entries) {
      if (!entry.isLink || !entry.linkTarget) continue;
      links_[JoinedParts(PathParts(entry.unzipName, separators))] = *entry.linkTarget;
    }
  }

  // Whether `link` leads to the folder or below it.
  bool StaysInside(const ZipStoredEntry& link) const {
    constexpr int kMostLinksFollowed = 40;
    if (!link.linkTarget || link.linkTarget->starts_with('/')) return false;
    // From the folder, down to where the link is made (through the links on the way, as
    // unzip writes it there) and on along its target.
    std::vector<std::string> folder = PathParts(link.unzipName, separators_);
    if (folder.empty()) return false;
    folder.pop_back();
    const std::vector<std::string> target = PathParts(*link.linkTarget, separators_);
    std::deque<std::string> pending(folder.begin(), folder.end());
    pending.insert(pending.end(), target.begin(), target.end());
    std::vector<std::string> at;
    int followed = 0;
    while (!pending.empty()) {
      std::string part = std::move(pending.front());
      pending.pop_front();
      if (part == "..") {
        if (at.empty()) return false;
        at.pop_back();
        continue;
      }
      at.push_back(std::move(part));
      const std::optional<std::string> next = LinkAt(JoinedParts(at));
      if (!next) continue;
      if (++followed > kMostLinksFollowed || next->starts_with('/')) return false;
      at.pop_back();
      const std::vector<std::string> more = PathParts(*next, separators_);
      pending.insert(pending.begin(), more.begin(), more.end());
    }
    return true;
  }

 private:
  // The target of the link at `relative` below the folder, or nullopt where none is; "/"
  // (outside) for a link on the disk that cannot be read.
  std::optional<std::string> LinkAt(const std::string& relative) const {
    const std::string host = folder_ + "/" + relative;
    struct stat st {};
    if (lstat(host.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return std::nullopt;
      std::string target(kLongestLinkTarget, '\0');
      const ssize_t n = readlink(host.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<size_t>(n) == target.size()) return "/";
      target.resize(static_cast<size_t>(n));
      return target;
    }
    const auto link = links_.find(relative);
    if (link == links_.end()) return std::nullopt;
    return link->second;
  }

  std::string folder_;
  std::string_view separators_;
  std::map<std::string, std::string> links_;
};

}  // namespace

std::vector<ZipStoredEntry> ZipEntriesLastFirst(std::string_view archive) {
  BufferBytes source(archive);
  return EntriesLastFirst(source);
}

std::vector<ZipStoredEntry> ZipEntriesLastFirstOfFile(const std::string& archivePath) {
  FileBytes source(archivePath);
  return EntriesLastFirst(source);
}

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

std::vector<ZipStoredEntry> EntriesLeadingOutside(const std::vector<ZipStoredEntry>& entries,
                                                  const std::string& hostFolder) {
  const LinkWalk slashesOnly(hostFolder, entries, "/");
  const LinkWalk backslashesToo(hostFolder, entries, "/\\");
  std::vector<ZipStoredEntry> leaving;
  for (const ZipStoredEntry& entry : entries) {
    const bool linkLeaves = entry.isLink && (!slashesOnly.StaysInside(entry) || !backslashesToo.StaysInside(entry));
    if (NameLeavesTheFolder(entry.unzipName) || linkLeaves) leaving.push_back(entry);
  }
  return leaving;
}

}  // namespace dovra
