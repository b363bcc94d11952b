#pragma once
// One small world of drives over temporary folders for the fuzz targets that need a
// platform, made once per process.

#include "tests/fuzz/fuzz_check.h"
#include "tests/support/test_drives.h"

namespace dovra::fuzz {

// C: fixed with a few folders and files, A: removable labelled BACKUP, E: removable. The
// platform stays installed for the whole run; each input starts on C:\WORK.
inline testing::TestDrives& World() {
  // An object, not a leaked pointer: its folders go when the fuzzer exits.
  static testing::TestDrives world;
  static const bool filled = [] {
    world.file("C:\\WORK\\LETTER.TXT", "Dear Ann");
    world.file("C:\\WORK\\Mixed Case\\Notes.txt", "x");
    world.file("C:\\WORK\\$temp.tmp", "C:\\WORK\\LETTER.TXT\r\n");
    world.file("C:\\DATA\\SUB\\A.DOC", "a");
    world.dir("A:\\LETTERS");
    return true;
  }();
  (void)filled;
  world.platform().ChDrive('C');
  world.platform().ChDir("C:\\WORK");
  return world;
}

}  // namespace dovra::fuzz
