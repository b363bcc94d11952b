/*
 * Checks how a start directory, given as a DOS path or a host path, becomes the platform's current
 * drive and directory. Both tests run a table of cases against one set of test drives, so each
 * case first puts the current directory back to C:\WORK. The first table compares the resulting
 * directory, the second the DOS error number and that nothing moved.
 */
#include "core/platform/start_directory.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

TEST(ChangeToStartDirectory, DosAndHostPathsBecomeTheCurrentDirectory) {
  TestDrives t;
  t.dir("C:\\WORK\\Letters");
  t.dir("A:\\OLD");
  const std::string cRoot = t.host("C:\\");
  // The link lies on C: but points into A:, so the expected A:\OLD shows that the drive comes from
  // the link's target, not from where the link is.
  ASSERT_EQ(symlink(t.host("A:\\OLD").c_str(), t.host("C:\\WORK\\to-floppy").c_str()), 0);
  struct Case {
    const char* name;
    std::string given;
    std::string hostCwd;
    std::string expected;
  };
  const Case cases[] = {
      {"DOS path", "C:\\WORK\\LETTERS", "/", "C:\\WORK\\Letters"},
      {"DOS path of another drive, lower case", "a:\\old", "/", "A:\\OLD"},
      {"DOS path relative to the drive's own directory", "c:Letters", "/", "C:\\WORK\\Letters"},
      {"absolute host path", t.host("C:\\WORK\\Letters"), "/", "C:\\WORK\\Letters"},
      {"host path relative to the folder Dovra started in", "WORK/Letters/", cRoot, "C:\\WORK\\Letters"},
      {"host path with dots", "WORK/./Letters/../Letters", cRoot, "C:\\WORK\\Letters"},
      {"a link leads to the drive of its target", t.host("C:\\WORK\\to-floppy"), "/", "A:\\OLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share state: one that ended on A: would leave CurDir() reporting that drive, and
    // "c:Letters" reaches C:\WORK\Letters only while C:'s own directory is C:\WORK.
    t.platform().ChDrive('C');
    t.platform().ChDir("C:\\WORK");
    ChangeToStartDirectory(t.platform(), c.given, c.hostCwd);
    EXPECT_EQ(t.platform().CurDir(), c.expected);
  }
}

TEST(ChangeToStartDirectory, WhatCannotBeOpenedIsToldAndChangesNothing) {
  TestDrives t;
  t.file("C:\\WORK\\NOTE.TXT");
  t.ejectDisk('A');
  struct Case {
    const char* name;
    std::string given;
    int number;
  };
  const Case cases[] = {
      {"missing DOS directory", "C:\\NOPE", kErrPathNotFound},
      {"DOS path of a file", "C:\\WORK\\NOTE.TXT", kErrPathNotFound},
      {"unknown drive", "Q:\\", kErrPathNotFound},
      {"drive not ready", "A:\\", kErrDiskNotReady},
      {"missing host folder", t.host("C:\\NOPE"), kErrPathNotFound},
      {"host path of a file", t.host("C:\\WORK\\NOTE.TXT"), kErrPathNotFound},
      {"host folder on no drive", "/", kErrPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.platform().ChDrive('C');
    t.platform().ChDir("C:\\WORK");
    EXPECT_EQ(testing::DosErrorNumberOf([&] { ChangeToStartDirectory(t.platform(), c.given, "/"); }), c.number);
    EXPECT_EQ(t.platform().CurDir(), "C:\\WORK");
    // CurDir() tells only the current drive's directory, so A:'s own is checked separately.
    EXPECT_EQ(t.platform().CurDir('A'), "A:\\");
  }
}

}  // namespace
}  // namespace dovra
