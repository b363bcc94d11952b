// The names of a ZIP archive's central directory: any bytes are read without a fault and
// without reading outside them, and the file reader (which reads the tail and the
// directory only) gives the same names as the reader over the whole buffer.
//
// Input: the bytes of an archive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/zip_names.h"
#include "tests/fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = dovra::ZipNamesLastFirst(archive);
  size_t stored = 0;
  for (const std::string& name : names) {
    dovra::fuzz::Require(name.size() <= 0xffff, "a name is at most as long as its 16-bit length field");
    stored += 46 + name.size();  // each entry of the central directory takes 46 bytes and its name
  }
  dovra::fuzz::Require(stored <= size, "no more names than the bytes can hold");

  dovra::testing::TestDrives& world = dovra::fuzz::World();
  world.file("C:\\WORK\\FUZZ.ZIP", std::string(archive));
  const std::vector<std::string> fromFile = dovra::ZipNamesLastFirstOfFile("C:\\WORK\\FUZZ.ZIP");
  dovra::fuzz::Require(fromFile == names, "the file reader and the buffer reader agree",
                       std::to_string(fromFile.size()) + " names from the file, " + std::to_string(names.size()) +
                           " from the buffer");

  std::vector<std::string> slots;
  int count = -1;
  dovra::ListZipNames("C:\\WORK\\FUZZ.ZIP", slots, count);
  dovra::fuzz::Require(count == static_cast<int>(names.size()) && slots.size() > names.size(),
                       "ListZipNames counts the names and has a slot for each");
  for (size_t i = 0; i < names.size(); ++i) {
    dovra::fuzz::Require(slots[i + 1] == names[i], "ListZipNames keeps the order, the last entry first");
  }
  return 0;
}
