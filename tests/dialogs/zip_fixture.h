#pragma once
// ZIP archives built byte by byte: stored entries with the extra fields, comments and names
// a test asks for, so the reading of names can be tried on layouts no zip program writes
// (names with ../, damaged directories) as well as on ordinary ones.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dovra::testing {

struct ZipEntry {
  ZipEntry(std::string n, std::string d = "data", std::string x = {}, std::string c = {})
      : name(std::move(n)), data(std::move(d)), extra(std::move(x)), comment(std::move(c)) {}
  std::string name;     // the bytes stored as the name
  std::string data;
  std::string extra;    // the extra field, in both headers
  std::string comment;  // the entry's comment
  uint8_t madeOn = 3;   // the system it was made on: 3 Unix, 0 DOS, 11 Windows NTFS
  uint16_t flags = 0;   // bit 0 encrypted, bit 11 the name is UTF-8
  uint32_t mode = 0100644;  // the Unix mode, in the high half of the external attributes
  uint16_t method = 0;      // 0 stored; any other: `packed` holds the bytes stored for `data`
  std::string packed;
};

// A symbolic link: its target is its data.
inline ZipEntry LinkEntry(std::string name, std::string target) {
  ZipEntry entry(std::move(name), std::move(target));
  entry.mode = 0120777;
  return entry;
}

// An entry made on `system` (0 DOS, 11 NTFS, 3 Unix) whose stored name is `name`.
inline ZipEntry MadeOn(uint8_t system, std::string name) {
  ZipEntry entry(std::move(name));
  entry.madeOn = system;
  return entry;
}

inline uint32_t Crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

inline void PutLittle(std::string& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An extra field of `bytes` bytes in the form zip programs write (an id, a length, data).
inline std::string ExtraField(uint16_t id, size_t bytes) {
  std::string field;
  PutLittle(field, id, 2);
  PutLittle(field, bytes - 4, 2);
  field.append(bytes - 4, '\x01');
  return field;
}

// The Info-ZIP Unicode Path extra field: `utf8` for the entry whose stored name is
// `storedName` (its checksum is that name's).
inline std::string UnicodePathField(const std::string& utf8, const std::string& storedName) {
  std::string field;
  PutLittle(field, 0x7075, 2);
  PutLittle(field, 5 + utf8.size(), 2);
  field += '\1';
  PutLittle(field, Crc32(storedName), 4);
  return field + utf8;
}

// Local headers and data, the central directory, the end record with `archiveComment`;
// `prefix` stands in front of it all (as a self-extracting stub does).
inline std::string BuildZip(const std::vector<ZipEntry>& entries, const std::string& archiveComment = {},
                            const std::string& prefix = {}) {
  std::string out = prefix;
  std::string central;
  for (const ZipEntry& e : entries) {
    const uint64_t localOffset = out.size() - prefix.size();
    const uint32_t crc = Crc32(e.data);
    const std::string& stored = e.method == 0 ? e.data : e.packed;
    auto common = [&](std::string& h) {
      PutLittle(h, 20, 2);  // version needed
      PutLittle(h, e.flags, 2);
      PutLittle(h, e.method, 2);
      PutLittle(h, 0x6000, 2);
      PutLittle(h, 0x5A21, 2);
      PutLittle(h, crc, 4);
      PutLittle(h, stored.size(), 4);
      PutLittle(h, e.data.size(), 4);
      PutLittle(h, e.name.size(), 2);
      PutLittle(h, e.extra.size(), 2);
    };
    out += std::string("PK\3\4", 4);
    common(out);
    out += e.name + e.extra + stored;

    central += std::string("PK\1\2", 4);
    PutLittle(central, (uint64_t{e.madeOn} << 8) | 30, 2);
    common(central);
    PutLittle(central, e.comment.size(), 2);
    PutLittle(central, 0, 2);                     // disk
    PutLittle(central, 0, 2);                     // internal attributes
    PutLittle(central, uint64_t{e.mode} << 16, 4);  // external
    PutLittle(central, localOffset, 4);
    central += e.name + e.extra + e.comment;
  }
  const uint64_t centralOffset = out.size() - prefix.size();
  out += central;
  out += std::string("PK\5\6", 4);
  PutLittle(out, 0, 2);
  PutLittle(out, 0, 2);
  PutLittle(out, entries.size(), 2);
  PutLittle(out, entries.size(), 2);
  PutLittle(out, central.size(), 4);
  PutLittle(out, centralOffset, 4);
  PutLittle(out, archiveComment.size(), 2);
  out += archiveComment;
  return out;
}

inline std::vector<ZipEntry> EntriesNamed(const std::vector<std::string>& names) {
  std::vector<ZipEntry> entries;
  for (const std::string& n : names) entries.push_back({n, "contents of " + n});
  return entries;
}

}  // namespace dovra::testing
