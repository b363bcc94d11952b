// Programs the host runs itself: the file systems whose execute bit counts, the first bytes
// of a program, and the file on the disk that is one.

#include "core/platform/host_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "core/platform/file_ops.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

// The table pins the answer by the full type name, not by a prefix: "fuse.sshfs" keeps real modes
// while "fuse.fusefat" and "fuse.exfat" do not. An empty type counts as keeping them, so a drive
// whose type is unknown is judged by its mode bits.
TEST(KeepsUnixPermissions, OnlyFileSystemsWithRealModes) {
  struct Case {
    const char* fsType;
    bool keeps;
  } cases[] = {
      {"ext4", true},   {"xfs", true},     {"btrfs", true},   {"tmpfs", true},        {"fuse.sshfs", true},
      {"nfs4", true},   {"", true},        {"vfat", false},   {"msdos", false},       {"exfat", false},
      {"ntfs", false},  {"ntfs3", false},  {"fuseblk", false}, {"fuse.fusefat", false}, {"fuse.exfat", false},
      {"cifs", false},  {"smb3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fsType);
    EXPECT_EQ(KeepsUnixPermissions(c.fsType), c.keeps);
  }
}

TEST(StartsLikeHostProgram, ElfHeaderOrScriptLine) {
  struct Case {
    const char* name;
    // A std::string with explicit lengths, because a plain literal would end at its first NUL:
    // "\0ELF" would arrive empty and merely repeat the last but one case. The ELF literal is split
    // after \x7f since E is a hex digit and would be read into the escape.
    std::string head;
    bool program;
  } cases[] = {
      {"ELF", std::string("\x7f" "ELF\x02\x01", 6), true},
      {"script", "#!/bin/sh\n", true},
      {"text", "Read me first\n", false},
      {"ELF without its first byte", "ELF", false},
      {"a lone #", "#", false},
      {"empty", "", false},
      {"NUL then ELF", std::string("\0ELF", 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartsLikeHostProgram(c.head), c.program);
  }
}

TEST(IsHostProgram, AnExecutableFileThatStartsLikeAProgramOnADriveWithRealModes) {
  TestDrives t({{'C', kDriveFixed, std::nullopt}, {'A', kDriveRemovable, std::string("STICK")}});
  // Drive A is a FAT stick: its mount gives every file the execute bit.
  Drive stick = *t.platform().drives().find('A');
  // find gives a Drive that is copied here, so the new type counts only once put hands it back.
  stick.fsType = "vfat";
  t.platform().drives().put(stick);
  const std::string elf("\x7f" "ELF\x02\x01\x01", 7);
  struct Case {
    const char* path;
    std::string bytes;
    // The owner's bit decides for a file the user owns: 0700 passes, while 0654 gives the group
    // r-x but the owner only rw-, so it fails.
    mode_t mode;
    bool program;
  } const cases[] = {
      {"C:\\script", "#!/bin/sh\n", 0755, true},
      {"C:\\tool", elf, 0755, true},
      {"C:\\owner only", "#!/bin/sh\n", 0700, true},
      {"C:\\noexec", "#!/bin/sh\n", 0644, false},
      {"C:\\group only", "#!/bin/sh\n", 0654, false},
      {"C:\\text", "Read me first\n", 0755, false},
      {"C:\\empty", "", 0755, false},
      {"A:\\script", "#!/bin/sh\n", 0755, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    t.file(c.path, c.bytes);
    // Set after the file is written, since chmod, unlike the mode given at creation, is not cut
    // down by the umask.
    ASSERT_EQ(chmod(t.host(c.path).c_str(), c.mode), 0);
    EXPECT_EQ(IsHostProgram(c.path), c.program);
  }
}

TEST(IsHostProgram, NothingButARegularFileIsOneAndNothingIsWaitedOn) {
  TestDrives t({{'C', kDriveFixed, std::nullopt}, {'A', kDriveRemovable, std::nullopt}});
  t.file("C:\\tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod(t.host("C:\\tool").c_str(), 0755), 0);
  t.dir("C:\\FOLDER");
  // With the execute bits on, the folder can only be turned down for its kind, not its mode.
  ASSERT_EQ(chmod(t.host("C:\\FOLDER").c_str(), 0755), 0);
  // Opening a FIFO to read blocks until a writer comes, and none does here: a plain open would
  // hang the test.
  ASSERT_EQ(mkfifo(t.host("C:\\PIPE").c_str(), 0755), 0);
  // The relative target is resolved from the link's own folder, so it reaches the tool made above.
  std::filesystem::create_symlink("tool", t.host("C:\\LINK"));
  std::filesystem::create_symlink("nothing there", t.host("C:\\DANGLING"));
  EXPECT_TRUE(IsHostProgram("C:\\LINK")) << "a link is what it points to";
  EXPECT_FALSE(IsHostProgram("C:\\FOLDER"));
  EXPECT_FALSE(IsHostProgram("C:\\PIPE")) << "a FIFO is no program, and asking must not wait for a writer";
  EXPECT_FALSE(IsHostProgram("C:\\DANGLING"));
  EXPECT_FALSE(IsHostProgram("C:\\GONE"));
  EXPECT_FALSE(IsHostProgram("Z:\\tool")) << "no such drive";
  t.ejectDisk('A');
  EXPECT_FALSE(IsHostProgram("A:\\tool")) << "a drive that is not ready";
}

// The link's text comes back as stored, neither resolved nor turned into a drive path. A regular
// file, a missing name and an unknown drive all give the same empty string.
TEST(ReadLinkTarget, WhatALinkHoldsAndNothingForAnythingElse) {
  TestDrives t;
  t.file("C:\\WORK\\A.TXT");
  std::filesystem::create_symlink("A.TXT", t.host("C:\\WORK\\NEAR"));
  std::filesystem::create_symlink("/nowhere/at all", t.host("C:\\WORK\\FAR"));
  EXPECT_EQ(ReadLinkTarget("C:\\WORK\\NEAR"), "A.TXT");
  EXPECT_EQ(ReadLinkTarget("C:\\WORK\\FAR"), "/nowhere/at all") << "a dangling link too";
  EXPECT_EQ(ReadLinkTarget("C:\\WORK\\A.TXT"), "");
  EXPECT_EQ(ReadLinkTarget("C:\\WORK\\GONE"), "");
  EXPECT_EQ(ReadLinkTarget("Z:\\X"), "");
}

}  // namespace
}  // namespace dovra
