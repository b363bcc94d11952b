// BAC.DIR, the list of backup directories: any file is read without a fault into a disk
// line and directories that hold no line end and are never empty, and a list written then
// read gives the same list back.
//
// Input: the bytes of the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "backup/bac_dir.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

bool HoldsLineEnd(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dovra::testing::TestDrives& world = dovra::fuzz::World();
  world.file("C:\\WORK\\BAC.DIR", std::string(reinterpret_cast<const char*>(data), size));

  const dovra::BacDirList list = dovra::ReadBacDir("C:\\WORK\\BAC.DIR");
  dovra::fuzz::Require(!HoldsLineEnd(list.diskLine), "the disk line holds no line end", list.diskLine);
  for (const std::string& dir : list.directories) {
    dovra::fuzz::Require(!dir.empty() && !HoldsLineEnd(dir), "a directory is one line, never empty", dir);
  }
  const char disk = dovra::BacDiskOfLine(list.diskLine);
  dovra::fuzz::Require(disk == 0 || disk == 'A' || disk == 'B', "the disk is A, B or none");

  dovra::WriteBacDir("C:\\WORK\\BAC.DIR", list.diskLine, list.directories);
  const dovra::BacDirList again = dovra::ReadBacDir("C:\\WORK\\BAC.DIR");
  dovra::fuzz::Require(again.diskLine == list.diskLine && again.directories == list.directories,
                       "a list written then read comes back", list.diskLine);
  return 0;
}
