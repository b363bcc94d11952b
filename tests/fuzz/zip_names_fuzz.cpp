// The entries of a ZIP archive's central directory: any bytes are read without a fault and
// without reading outside them, the file reader (which reads the tail, the directory and
// the links' data only) gives the same entries as the reader over the whole buffer, and
// every entry that would land or lead outside the folder it is unpacked into is found.
//
// Input: the bytes of an archive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/zip_directory.h"
#include "dialogs/zip_names.h"
#include "tests/fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  const std::vector<dovra::ZipStoredEntry> entries = dovra::ZipEntriesLastFirst(archive);
  size_t stored = 0;
  for (const dovra::ZipStoredEntry& entry : entries) {
    dovra::fuzz::Require(entry.storedNameBytes <= 0xffff, "a name is at most as long as its 16-bit length field");
    dovra::fuzz::Require(!entry.linkTarget || (entry.isLink && entry.linkTarget->size() <= 4096),
                         "only a link has a target, of at most 4096 bytes");
    stored += 46 + entry.storedNameBytes;  // each header of the central directory takes 46 bytes and its name
  }
  dovra::fuzz::Require(stored <= size, "no more entries than the bytes can hold");
  const std::vector<std::string> names = dovra::ZipNamesLastFirst(archive);
  dovra::fuzz::Require(names.size() == entries.size(), "a name for each entry");

  dovra::testing::TestDrives& world = dovra::fuzz::World();
  world.file("C:\\WORK\\FUZZ.ZIP", std::string(archive));
  const std::vector<dovra::ZipStoredEntry> fromFile = dovra::ZipEntriesLastFirstOfFile("C:\\WORK\\FUZZ.ZIP");
  dovra::fuzz::Require(fromFile == entries, "the file reader and the buffer reader agree",
                       std::to_string(fromFile.size()) + " entries from the file, " + std::to_string(entries.size()) +
                           " from the buffer");

  const std::vector<dovra::ZipStoredEntry> leaving = dovra::EntriesLeadingOutside(entries, world.host("C:\\WORK"));
  for (const dovra::ZipStoredEntry& entry : entries) {
    const bool mustLeave = dovra::NameLeavesTheFolder(entry.unzipName) || (entry.isLink && !entry.linkTarget);
    bool found = false;
    for (const dovra::ZipStoredEntry& out : leaving) found = found || out == entry;
    dovra::fuzz::Require(found || !mustLeave, "an entry named outside the folder, or an unreadable link, is found",
                         entry.unzipName);
  }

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
