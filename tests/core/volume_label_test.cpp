#include "core/platform/volume_label.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/drive_services.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/drive_map.h"
#include "core/platform/file_ops.h"
#include "tests/support/in_child.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteHostFile;
using Argv = std::vector<std::string>;

Drive DeviceDrive(const std::string& device, const std::string& fsType) {
  Drive drive;
  drive.letter = 'E';
  drive.type = kDriveRemovable;
  drive.hostRoot = "/media/ann/E";
  drive.device = device;
  drive.fsType = fsType;
  return drive;
}

// A block device node made in a temporary folder; empty path when nodes cannot be made.
std::string MakeBlockNode(const TempDir& dir, const std::string& name, dev_t rdev) {
  std::string path = dir.path() + "/" + name;
  return mknod(path.c_str(), S_IFBLK | 0600, rdev) == 0 ? path : "";
}

// --- LabelCommandFor --------------------------------------------------------------------

TEST(LabelCommandFor, EachFileSystemGetsItsOwnTool) {
  const std::string dev = "/dev/sdz1";
  struct Case {
    const char* fsType;
    Argv expected;
  };
  const Case cases[] = {
      {"vfat", {"fatlabel", "--", dev, "-r NEW"}},
      {"msdos", {"fatlabel", "--", dev, "-r NEW"}},
      {"ext2", {"e2label", dev, "-r NEW"}},
      {"ext3", {"e2label", dev, "-r NEW"}},
      {"ext4", {"e2label", dev, "-r NEW"}},
      {"exfat", {"exfatlabel", "--", dev, "-r NEW"}},
      {"ntfs", {"ntfslabel", "--", dev, "-r NEW"}},
      {"ntfs3", {"ntfslabel", "--", dev, "-r NEW"}},
      {"btrfs", {}},
      {"iso9660", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fsType);
    EXPECT_EQ(LabelCommandFor(DeviceDrive(dev, c.fsType), "-r NEW"), c.expected);
  }
}

TEST(LabelCommandFor, AFolderBackedDriveHasNoCommand) {
  Drive folder = DeviceDrive("", "ext4");
  EXPECT_EQ(LabelCommandFor(folder, "X"), Argv{});
  folder.fsType = "tmpfs";
  folder.mustBeMounted = true;  // nothing mounted at /media/ann/E
  EXPECT_EQ(LabelCommandFor(folder, "X"), Argv{});
}

// --- UdisksObjectFor --------------------------------------------------------------------

constexpr const char* kBlockDevices = "/org/freedesktop/UDisks2/block_devices/";

TEST(UdisksObjectFor, ANodeWithoutKernelDeviceIsNamedAfterItselfEscapedAsUdisksDoes) {
  TempDir dir;
  // No kernel device behind 240:77, so the node's own name counts; udisks escapes '-'.
  const std::string node = MakeBlockNode(dir, "dm-7", makedev(240, 77));
  if (node.empty()) GTEST_SKIP() << "cannot make a block device node here";
  for (const char* fsType : {"vfat", "btrfs"}) {
    SCOPED_TRACE(fsType);
    EXPECT_EQ(UdisksObjectFor(DeviceDrive(node, fsType)), std::string(kBlockDevices) + "dm_2d7");
  }
}

TEST(UdisksObjectFor, TheObjectIsNamedAfterTheKernelDeviceNotTheNode) {
  struct stat loop {};
  if (stat("/dev/loop0", &loop) != 0 || !S_ISBLK(loop.st_mode)) GTEST_SKIP() << "no /dev/loop0 here";
  TempDir dir;
  const std::string node = MakeBlockNode(dir, "my-stick", loop.st_rdev);
  if (node.empty()) GTEST_SKIP() << "cannot make a block device node here";
  EXPECT_EQ(UdisksObjectFor(DeviceDrive(node, "vfat")), std::string(kBlockDevices) + "loop0");
}

// udisks knows block devices only: an image file and a folder get the file system's tool.
TEST(UdisksObjectFor, NoObjectForAnImageFileOrAFolder) {
  TempDir dir;
  const std::string image = dir.path() + "/disk.img";
  WriteHostFile(image, "");
  EXPECT_EQ(UdisksObjectFor(DeviceDrive(image, "vfat")), std::nullopt);
  EXPECT_EQ(LabelCommandFor(DeviceDrive(image, "vfat"), "NEW"), (Argv{"fatlabel", "--", image, "NEW"}));
  EXPECT_EQ(UdisksObjectFor(DeviceDrive("", "ext4")), std::nullopt);
}

// --- ReadVolumeLabel --------------------------------------------------------------------

bool HaveProgram(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1 || test -x /usr/sbin/" + program +
                      " || test -x /sbin/" + program)
                         .c_str()) == 0;
}

// Runs a command with the system folders on PATH; true when it succeeded.
bool RunQuietly(const std::string& command) {
  return std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin:$PATH " + command + " >/dev/null 2>&1").c_str()) == 0;
}

class FatImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("mkfs.fat")) GTEST_SKIP() << "mkfs.fat (dosfstools) is not installed";
  }
  // A 1.44 MB FAT image, with `label` when given.
  std::string MakeImage(const std::string& name, const std::optional<std::string>& label) {
    std::string image = dir_.path() + "/" + name;
    std::string labelOption = label ? "-n '" + *label + "' " : "";
    if (!RunQuietly("mkfs.fat -C " + labelOption + "'" + image + "' 1440")) ADD_FAILURE() << "mkfs.fat failed";
    return image;
  }
  TempDir dir_;
};

TEST_F(FatImage, ReadsTheFileSystemLabelThroughLibblkid) {
  std::string image = MakeImage("labelled.img", "DOVRA 1");
  EXPECT_EQ(ReadVolumeLabel(DeviceDrive(image, "vfat")), "DOVRA 1");
}

TEST_F(FatImage, EmptyWhenThereIsNoLabelToRead) {
  std::string unlabelled = MakeImage("plain.img", std::nullopt);
  std::string junk = dir_.path() + "/junk.img";
  WriteHostFile(junk, std::string(4096, 'x'));
  for (const std::string& device : {unlabelled, junk, dir_.path() + "/missing.img", dir_.path()}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(ReadVolumeLabel(DeviceDrive(device, "vfat")), "");
  }
}

TEST_F(FatImage, TheDriveMapLabelComesFirst) {
  Drive drive = DeviceDrive(MakeImage("labelled.img", "ON DISK"), "vfat");
  drive.mapLabel = "IN MAP";
  EXPECT_EQ(ReadVolumeLabel(drive), "IN MAP");
  drive.mapLabel = "";
  EXPECT_EQ(ReadVolumeLabel(drive), "");
}

// A link in /dev/disk/by-label made for the test; the folders it needed are removed again.
class ByLabelLink {
 public:
  ByLabelLink(const std::string& encodedName, const std::string& target) {
    std::error_code error;
    for (const char* folder : {"/dev/disk", "/dev/disk/by-label"}) {
      if (fs::create_directory(folder, error)) made_.insert(made_.begin(), folder);
    }
    link_ = std::string("/dev/disk/by-label/") + encodedName;
    fs::create_symlink(target, link_, error);
    if (error) link_.clear();
  }
  ~ByLabelLink() {
    std::error_code error;
    if (!link_.empty()) fs::remove(link_, error);
    for (const std::string& folder : made_) fs::remove(folder, error);
  }
  bool made() const { return !link_.empty(); }

 private:
  std::string link_;
  std::vector<std::string> made_;
};

TEST_F(FatImage, TheLabelUdevPublishedIsTakenWithItsEscapesDecoded) {
  std::string image = MakeImage("labelled.img", "ON DISK");
  std::string unique = std::to_string(getpid());
  ByLabelLink link("DOVRA\\x20LINK\\x2f" + unique, image);
  if (!link.made()) GTEST_SKIP() << "cannot make a link in /dev/disk/by-label";
  // The link's name wins over the disk: no read of the device is needed.
  EXPECT_EQ(ReadVolumeLabel(DeviceDrive(image, "vfat")), "DOVRA LINK/" + unique);
}

// An ext4 image mounted through a loop device at a temporary folder.
class MountedExt4 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("mkfs.ext4")) GTEST_SKIP() << "mkfs.ext4 (e2fsprogs) is not installed";
    image_ = dir_.path() + "/ext4.img";
    folder_ = dir_.path() + "/disk";
    fs::create_directory(folder_);
    if (!RunQuietly("mkfs.ext4 -q -F -L EXTDISK '" + image_ + "' 2M")) GTEST_SKIP() << "mkfs.ext4 failed";
    mounted_ = RunQuietly("mount -o loop '" + image_ + "' '" + folder_ + "'");
    if (!mounted_) GTEST_SKIP() << "cannot loop-mount an ext4 image here";
  }
  void TearDown() override {
    if (mounted_) umount2(folder_.c_str(), 0);
  }
  TempDir dir_;
  std::string image_;
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(MountedExt4, AMountedDriveOfTheMapReadsAndWritesTheDiskMountedNow) {
  Drive drive;
  drive.letter = 'A';
  drive.type = kDriveRemovable;
  drive.hostRoot = folder_;
  drive.mustBeMounted = true;
  EXPECT_EQ(ReadVolumeLabel(drive), "EXTDISK");
  Argv command = LabelCommandFor(drive, "NEW");
  ASSERT_EQ(command.size(), 3u);
  EXPECT_EQ(command[0], "e2label");
  EXPECT_TRUE(command[1].starts_with("/dev/loop")) << command[1];
  EXPECT_EQ(command[2], "NEW");

  ASSERT_EQ(umount2(folder_.c_str(), 0), 0);
  mounted_ = false;
  // Disk taken out: nothing to read or write.
  EXPECT_EQ(ReadVolumeLabel(drive), "");
  EXPECT_EQ(LabelCommandFor(drive, "NEW"), Argv{});
}

// --- A FAT floppy image served by fusefat ------------------------------------------------

// fusefat's mount tells no device (its source reads "fusefat"): the label is on the image
// its driver process serves.
class FuseFatFloppy : public ::testing::Test {
 protected:
  explicit FuseFatFloppy(bool forOthers = false) : forOthers_(forOthers) {}
  void SetUp() override {
    // Others may reach the image and the mount point (the test of a driver of another user).
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    image_ = dir_.path() + "/floppy.img";
    folder_ = dir_.path() + "/floppy";
    if (!mount_.MountFuseFat(image_, folder_, 1440, "LETTERS", forOthers_)) GTEST_SKIP() << mount_.reason();
    image_ = fs::canonical(image_).string();
    folder_ = fs::canonical(folder_).string();
  }
  // Drive A as the drive map line `line` declares it.
  static Drive Declared(const std::string& line) {
    DriveTable table;
    ApplyDriveMap(table, ParseDriveMap(line));
    return *table.find('A');
  }
  Drive DeclaredMounted() const { return Declared("A: removable \"" + folder_ + "\" mounted\n"); }

  bool forOthers_;
  TempDir dir_;
  std::string image_;
  std::string folder_;
  testing::ScratchMount mount_;
};

// The label read empty, so the special backup's label check failed and a restore found no
// directory by the label.
TEST_F(FuseFatFloppy, AFloppyTheDriveMapDeclaresMountedHasTheLabelOfTheImageMountedThere) {
  const Drive a = DeclaredMounted();
  ASSERT_TRUE(a.mustBeMounted && a.device.empty());
  EXPECT_EQ(ReadVolumeLabel(a), "LETTERS");
  EXPECT_TRUE(LabelLivesOnDisk(a));
  EXPECT_EQ(LabelCommandFor(a, "NEW"), (Argv{"fatlabel", "--", image_, "NEW"}));
  EXPECT_EQ(UdisksObjectFor(a), std::nullopt) << "udisks knows no image file";

  mount_.Unmount();
  EXPECT_EQ(ReadVolumeLabel(a), "") << "no disk in the drive";
  EXPECT_EQ(LabelCommandFor(a, "NEW"), Argv{});
}

// The driver found for a mount is remembered; another disk in the drive is another driver.
TEST_F(FuseFatFloppy, ADiskSwappedInTheDriveShowsItsOwnLabel) {
  const Drive a = DeclaredMounted();
  ASSERT_EQ(ReadVolumeLabel(a), "LETTERS");
  for (const char* label : {"SECOND", "THIRD"}) {
    SCOPED_TRACE(label);
    mount_.Unmount();
    testing::ScratchMount other;
    const std::string image = dir_.path() + "/" + label + ".img";
    if (!other.MountFuseFat(image, folder_, 1440, label)) GTEST_SKIP() << other.reason();
    EXPECT_EQ(ReadVolumeLabel(a), label);
    EXPECT_EQ(LabelCommandFor(a, "NEW"), (Argv{"fatlabel", "--", fs::canonical(image).string(), "NEW"}));
  }
}

TEST_F(FuseFatFloppy, AMountFoundOnTheHostHasTheLabelOfItsImage) {
  const DriveTable host = DiscoverHostDrives();
  const auto found = std::ranges::find(host.drives(), folder_, &Drive::hostRoot);
  if (found == host.drives().end()) GTEST_SKIP() << "no drive letter was left for the mount on this machine";
  EXPECT_TRUE(found->foundAsMount);
  EXPECT_EQ(ReadVolumeLabel(*found), "LETTERS");
  EXPECT_TRUE(LabelLivesOnDisk(*found)) << "its label is the disk's, not one the drive map keeps";
  EXPECT_EQ(LabelCommandFor(*found, "NEW"), (Argv{"fatlabel", "--", image_, "NEW"}));
}

TEST_F(FuseFatFloppy, TheRootsLabelIsReadFromTheImageAndOnlyTheRootHasOne) {
  fs::create_directory(folder_ + "/SUB");
  struct Case {
    const char* name;
    std::string folder;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {"the root of the FAT disk", folder_, "LETTERS"},
      {"a folder on the disk", folder_ + "/SUB", std::nullopt},
      {"a folder of no FUSE mount", dir_.path(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = open(c.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FuseFatRootLabel(fd), c.label);
    close(fd);
  }
  testing::ScratchMount plain;
  if (!plain.MountFuseFat(dir_.path() + "/plain.img", dir_.path() + "/plain", 1440)) GTEST_SKIP() << plain.reason();
  const int fd = open((dir_.path() + "/plain").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(FuseFatRootLabel(fd), "") << "a disk without a label";
  close(fd);
}

// Runs `argv` as it stands, with the system folders on PATH; true when it succeeded.
bool RunArgv(const Argv& argv) {
  std::string command;
  for (const std::string& arg : argv) command += " '" + arg + "'";
  return RunQuietly(command);
}

// The label tool writes the image, and the label is read again from it. A drive found as a
// mount wrote its new label into the drive map instead, and the disk kept the old one.
TEST_F(FuseFatFloppy, ARelabelledFloppyShowsItsNewLabel) {
  if (!HaveProgram("fatlabel")) GTEST_SKIP() << "fatlabel (dosfstools) is not installed";
  struct Case {
    const char* name;
    bool mustBeMounted;
    const char* label;
  };
  const Case cases[] = {{"declared mounted", true, "NEW NAME"}, {"found as a mount", false, "OTHER"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDrives t;
    Drive a = *t.platform().drives().find('A');
    a.hostRoot = folder_;
    a.mapLabel.reset();
    a.mustBeMounted = c.mustBeMounted;
    a.foundAsMount = !c.mustBeMounted;
    t.platform().drives().put(a);

    SetVolumeLabel("A:\\", c.label);
    ASSERT_EQ(t.starter().started.size(), 1u) << "the label tool was not started";
    const Argv argv = t.starter().started.front().command.argv;
    EXPECT_EQ(argv, (Argv{"fatlabel", "--", image_, c.label}));
    ASSERT_TRUE(RunArgv(argv));
    EXPECT_EQ(GetVolumeLabel("A:\\"), c.label);
    EXPECT_EQ(ListMatching("A:\\*.*"), std::vector<DirEntry>{}) << "the new label's entry is no file either";
    t.platform().ChDrive('C');
  }
}

// A driver run by another user hides its open files: its command line names the image.
class FuseFatFloppyOfAnotherUser : public FuseFatFloppy {
 protected:
  FuseFatFloppyOfAnotherUser() : FuseFatFloppy(true) {}
};

// Whether every fusefat process hides its open files from the caller.
bool FuseFatDriversHideTheirFiles() {
  std::error_code error;
  for (const fs::directory_entry& proc : fs::directory_iterator("/proc", error)) {
    std::ifstream comm(proc.path() / "comm");
    std::string name;
    std::getline(comm, name);
    std::error_code fdError;
    fs::directory_iterator fds(proc.path() / "fd", fdError);
    if (name == "fusefat" && !fdError && fds != fs::directory_iterator()) return false;
  }
  return true;
}

TEST_F(FuseFatFloppyOfAnotherUser, TheLabelComesFromTheImageItsCommandLineNames) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to look on as another user";
  const int root = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(root, 0);
  const Drive a = DeclaredMounted();
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
      return 10;
    }
    if (!FuseFatDriversHideTheirFiles()) return 11;
    if (ReadVolumeLabel(a) != "LETTERS") return 1;
    if (FuseFatRootLabel(root) != "LETTERS") return 2;
    return 0;
  }, 10);
  close(root);
  ASSERT_TRUE(outcome.exited) << outcome.Describe();
  ASSERT_NE(outcome.code, 10) << "cannot become another user";
  ASSERT_NE(outcome.code, 11) << "a fusefat process shows its open files to another user: nothing tested";
  EXPECT_EQ(outcome.code, 0) << "1: the drive's label, 2: the root's label was not read";
}

}  // namespace
}  // namespace dovra
