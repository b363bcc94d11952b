#pragma once
// The time fields of the files in the root folder of a FAT image, read from its directory
// entries (32 bytes each) as any FAT reader finds them: what a driver put on the medium,
// whatever it shows through the file system. fusefat writes its entries through at once,
// so its image may be read while it is mounted.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace dovra::testing {

// The last-write date and time of an entry as FAT holds them: local time, the month as
// stored (FAT counts from 1), seconds in twos.
struct FatStamp {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const FatStamp&) const = default;
};

// The stamps of the files in the root of `image`, by long name (the short name where an
// entry has none); empty when the image cannot be read. Names are taken as ASCII.
inline std::map<std::string, FatStamp> FatRootStamps(const std::string& image) {
  std::ifstream in(image, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u8 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(d[at])); };
  auto u16 = [&](size_t at) { return u8(at) | (u8(at + 1) << 8); };
  std::map<std::string, FatStamp> stamps;
  if (d.size() < 512) return stamps;
  const size_t root = (u16(14) + u8(16) * static_cast<size_t>(u16(22))) * u16(11);
  const size_t entries = u16(17);
  constexpr unsigned kLongName = 0x0F;
  constexpr unsigned kVolume = 0x08;
  std::map<unsigned, std::string> longParts;  // by sequence number, from 1
  for (size_t i = 0; i < entries && root + 32 * (i + 1) <= d.size(); ++i) {
    const size_t e = root + 32 * i;
    if (u8(e) == 0) break;
    const unsigned attributes = u8(e + 11);
    if (u8(e) == 0xE5) {
      longParts.clear();
      continue;
    }
    if (attributes == kLongName) {
      std::string part;
      for (const size_t at : {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30}) {
        const unsigned c = u16(e + at);
        if (c == 0 || c == 0xFFFF) break;
        part += static_cast<char>(c);
      }
      longParts[u8(e) & 0x1F] = part;
      continue;
    }
    std::string name;
    for (const auto& [sequence, part] : longParts) name += part;
    longParts.clear();
    if (attributes & kVolume) continue;
    if (name.empty()) {
      name = d.substr(e, 8);
      name.erase(name.find_last_not_of(' ') + 1);
      std::string extension = d.substr(e + 8, 3);
      extension.erase(extension.find_last_not_of(' ') + 1);
      if (!extension.empty()) name += "." + extension;
    }
    const unsigned time = u16(e + 22);
    const unsigned date = u16(e + 24);
    stamps[name] = {static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                    static_cast<int>(date & 31),          static_cast<int>(time >> 11),
                    static_cast<int>((time >> 5) & 63),   static_cast<int>((time & 31) * 2)};
  }
  return stamps;
}

}  // namespace dovra::testing
