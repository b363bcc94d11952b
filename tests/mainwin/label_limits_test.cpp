/*
 * Tests which disk labels are refused and the texts that explain a refusal or a failed label tool.
 * DiskOf builds a drive, LabelRefusal judges a label against it, and an empty text means the label
 * is accepted. LabelFailureText keeps the same convention: exit code 0 gives an empty text,
 * whatever the tool printed.
 */
#include "mainwin/label_limits.h"

#include <gtest/gtest.h>

namespace dovra {
namespace {

// The default device makes the limit of the file system count. With an empty device 40 characters
// pass, although the type is still vfat.
Drive DiskOf(const std::string& fsType, const std::string& device = "/dev/sdb1") {
  Drive d;
  d.letter = 'A';
  d.device = device;
  d.fsType = fsType;
  return d;
}

TEST(LabelLimits, ALabelLongerThanTheFileSystemTakesIsRefusedWithTheReason) {
  struct Case {
    const char* name;
    Drive drive;
    std::string label;
    bool refused;
  };
  const Case cases[] = {
      {"FAT: 11 fit", DiskOf("vfat"), "ABCDEFGHIJK", false},
      {"FAT: 12 do not", DiskOf("vfat"), "ABCDEFGHIJKL", true},
      {"FAT counts bytes: 6 umlauts are 12", DiskOf("vfat"), "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", true},
      {"exFAT: 12 letters do not fit", DiskOf("exfat"), std::string(12, 'x'), true},
      {"ext4: 16 fit", DiskOf("ext4"), std::string(16, 'e'), false},
      {"ext4: 17 do not", DiskOf("ext4"), std::string(17, 'e'), true},
      {"NTFS: 32 fit", DiskOf("ntfs3"), std::string(32, 'n'), false},
      {"unknown file system: no limit", DiskOf("zfs"), std::string(300, 'z'), false},
      {"folder-backed drive: the drive map takes any label", DiskOf("vfat", ""), std::string(40, 'f'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = LabelRefusal(c.drive, c.label);
    EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
  }
  EXPECT_EQ(LabelRefusal(DiskOf("vfat"), "ABCDEFGHIJKL"),
            "The label \"ABCDEFGHIJKL\" is too long: a vfat disk takes at most 11 characters.");
  // Each umlaut is two bytes in UTF-8, so eleven of them measure 11 on exfat, which counts
  // characters, but 22 on vfat, which counts bytes.
  std::string elevenUmlauts;
  for (int i = 0; i < 11; ++i) elevenUmlauts += "\xc3\xa4";
  EXPECT_EQ(LabelLength(DiskOf("exfat"), elevenUmlauts), 11u);
  EXPECT_EQ(LabelRefusal(DiskOf("exfat"), elevenUmlauts), "");
  EXPECT_EQ(LabelLength(DiskOf("vfat"), elevenUmlauts), 22u);
}

}  // namespace
TEST(LabelLimits, AFailedLabelToolIsToldWithItsOwnReason) {
  EXPECT_EQ(LabelFailureText('A', "NEWDISK", ProgramExit{0, "noise"}), "");
  EXPECT_EQ(LabelFailureText('C', "SYSTEM", ProgramExit{1, "fatlabel: /dev/sda1: Permission denied"}),
            "The disk in drive C: did not take the label \"SYSTEM\":\rfatlabel: /dev/sda1: Permission denied");
  // When the tool printed nothing, its exit code has to serve as the reason.
  EXPECT_EQ(LabelFailureText('E', "X", ProgramExit{2, ""}),
            "The disk in drive E: did not take the label \"X\":\rThe label tool ended with code 2.");
}

}  // namespace dovra
