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
  std::string name;
  std::string data;
  std::string extra;    // the extra field, in both headers
  std::string comment;  // the entry's comment
};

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

// Local headers and data, the central directory, the end record with `archiveComment`;
// `prefix` stands in front of it all (as a self-extracting stub does).
inline std::string BuildZip(const std::vector<ZipEntry>& entries, const std::string& archiveComment = {},
                            const std::string& prefix = {}) {
  std::string out = prefix;
  std::string central;
  for (const ZipEntry& e : entries) {
    const uint64_t localOffset = out.size() - prefix.size();
    const uint32_t crc = Crc32(e.data);
    auto common = [&](std::string& h) {
      PutLittle(h, 20, 2);  // version needed
      PutLittle(h, 0, 2);   // flags
      PutLittle(h, 0, 2);   // stored
      PutLittle(h, 0x6000, 2);
      PutLittle(h, 0x5A21, 2);
      PutLittle(h, crc, 4);
      PutLittle(h, e.data.size(), 4);
      PutLittle(h, e.data.size(), 4);
      PutLittle(h, e.name.size(), 2);
      PutLittle(h, e.extra.size(), 2);
    };
    out += std::string("PK\3\4", 4);
    common(out);
    out += e.name + e.extra + e.data;

    central += std::string("PK\1\2", 4);
    PutLittle(central, 0x031E, 2);  // made by: Unix
    common(central);
    PutLittle(central, e.comment.size(), 2);
    PutLittle(central, 0, 2);                 // disk
    PutLittle(central, 0, 2);                 // internal attributes
    PutLittle(central, 0100644u << 16, 4);    // external: a plain file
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
