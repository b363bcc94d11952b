/*
 * Checks how the mounts of a machine become DOS drive letters, stage by stage: mountinfo text is
 * parsed into MountEntry values, a mount with its BlockInfo is given a drive type or none, and a
 * whole list of mounts becomes a DriveTable. These stages run on made-up text, with FakeHost
 * answering for block devices and folders, so their results do not hang on the machine. The last
 * tests ask the real host. They set up mounts and loop devices of their own, and skip where the
 * system does not let them.
 */
#include "core/platform/drive_discovery.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteHostFile;

// --- ParseMountInfo ---------------------------------------------------------------------

TEST(ParseMountInfo, ReadsFieldsAroundOptionalFieldsAndDecodesEscapes) {
  // A line holds ID, parent ID, device number, root, mount point and options, then any number of
  // optional fields up to a lone "-", then type and source. The lines here have one, two and no
  // optional fields, so the type cannot be found by counting from the left. The kernel writes
  // blank, tab, newline and backslash as octal \040, \011, \012 and \134, so that a field never
  // holds a real blank.
  const std::string text =
      "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "61 28 8:17 / /media/ann/My\\040Disk rw,nosuid shared:30 master:2 - vfat /dev/sdb1 rw,uid=1000\n"
      "62 28 0:50 / /mnt/tab\\011new\\012back\\134slash rw - fuse.sshfs ann@host:/my\\040files rw\n"
      "63 28 0:51 / /mnt/plain rw - nfs4 server:/export\n"
      "64 28 0:52 / /mnt/odd rw - fuse.\\012x\\040fat odd\\040source rw\n";
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[0].id, 28);
  EXPECT_EQ(mounts[0].parentId, 1);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/vda");
  EXPECT_EQ(mounts[1].mountPoint, "/media/ann/My Disk");
  EXPECT_EQ(mounts[1].fsType, "vfat");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].mountPoint, "/mnt/tab\tnew\nback\\slash");
  EXPECT_EQ(mounts[2].source, "ann@host:/my files");
  // No super options after the source: still a whole line.
  EXPECT_EQ(mounts[3].mountPoint, "/mnt/plain");
  EXPECT_EQ(mounts[3].source, "server:/export");
  EXPECT_EQ(mounts[3].device, "0:51");
  // The file system type is escaped like every other field.
  EXPECT_EQ(mounts[4].fsType, "fuse.\nx fat");
  EXPECT_EQ(mounts[4].source, "odd source");
}

TEST(ParseMountInfo, SkipsLinesItCannotReadAndKeepsTheRest) {
  // The first six lines each break one rule: an empty line, a line of one word, no lone "-", an ID
  // that is no number, a mount point not starting with "/", no source. One bad line must not cost
  // the good ones after it. The last line has no newline at its end and still counts.
  const std::string text =
      "\n"
      "garbage\n"
      "30 28 0:1 / /no/separator rw ext4 /dev/sda1 rw\n"
      "x 28 0:1 / /bad/id rw - ext4 /dev/sda1 rw\n"
      "31 28 0:1 / relative/point rw - ext4 /dev/sda1 rw\n"
      "32 28 0:1 / /no/source rw - ext4\n"
      "33 28 0:1 / /good rw - ext4 /dev/sda1 rw\n"
      "34 28 0:1 / /trailing\\04 rw - ext4 /dev/sda2 rw";
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[0].mountPoint, "/good");
  // A cut escape is no escape: kept as it stands.
  EXPECT_EQ(mounts[1].mountPoint, "/trailing\\04");
}

// --- DriveTypeOfMount -------------------------------------------------------------------

struct TypeCase {
  const char* name;
  MountEntry mount;
  // Empty where the source is no block device, as for a network share or a tmpfs.
  std::optional<BlockInfo> block;
  // Empty where the mount is to get no drive letter at all.
  std::optional<int> expected;
};

// Sets only the three fields that these cases vary; IDs and device number keep their defaults.
MountEntry Mount(const char* point, const char* fsType, const char* source) {
  return MountEntry{.mountPoint = point, .fsType = fsType, .source = source};
}

const BlockInfo kFixedDisk{.removable = false, .cdrom = false, .sizeBytes = 500'000'000'000};
const BlockInfo kStick{.removable = true, .cdrom = false, .sizeBytes = 16'000'000'000};
// Removable as well, as a CD drive is to the kernel, so cdrom has to be looked at before
// removable.
const BlockInfo kCdDrive{.removable = true, .cdrom = true, .sizeBytes = 700'000'000};

TEST(DriveTypeOfMount, TellsEachKindOfMount) {
  // Some rows show which sign wins. The file system beats the disk: iso9660 on a fixed loop device
  // and udf on a stick are both CD-ROMs. The place beats both: ext4 from a real disk gives nothing
  // below /sys, and neither does a tmpfs at /run, while a stick below /run/media is a drive
  // although /run/media itself is none. Places are compared by whole path parts, so /running and
  // /devices are ordinary folders.
  const TypeCase cases[] = {
      {"root ext4", Mount("/", "ext4", "/dev/nvme0n1p2"), kFixedDisk, kDriveFixed},
      {"root overlay of a container", Mount("/", "overlay", "overlay"), std::nullopt, kDriveFixed},
      {"vfat on a fixed disk", Mount("/boot/efi", "vfat", "/dev/nvme0n1p1"), kFixedDisk, kDriveFixed},
      {"btrfs", Mount("/data", "btrfs", "/dev/sda2"), kFixedDisk, kDriveFixed},
      {"zfs dataset", Mount("/tank", "zfs", "tank/data"), std::nullopt, kDriveFixed},
      {"stick", Mount("/media/ann/STICK", "vfat", "/dev/sdb1"), kStick, kDriveRemovable},
      {"stick below /run/media", Mount("/run/media/ann/STICK", "exfat", "/dev/sdb1"), kStick, kDriveRemovable},
      {"sr device", Mount("/media/cdrom", "udf", "/dev/sr0"), kCdDrive, kDriveCdRom},
      {"iso9660 image on a loop", Mount("/mnt/iso", "iso9660", "/dev/loop0"), kFixedDisk, kDriveCdRom},
      {"udf", Mount("/mnt/dvd", "udf", "/dev/sdc"), kStick, kDriveCdRom},
      {"nfs", Mount("/mnt/nfs", "nfs", "server:/export"), std::nullopt, kDriveRemote},
      {"nfs4", Mount("/mnt/nfs4", "nfs4", "server:/"), std::nullopt, kDriveRemote},
      {"cifs", Mount("/mnt/share", "cifs", "//server/share"), std::nullopt, kDriveRemote},
      {"smb3", Mount("/mnt/smb3", "smb3", "//server/share"), std::nullopt, kDriveRemote},
      {"sshfs", Mount("/home/ann/remote", "fuse.sshfs", "ann@host:"), std::nullopt, kDriveRemote},
      {"rclone", Mount("/home/ann/cloud", "fuse.rclone", "drive:"), std::nullopt, kDriveRemote},
      {"davfs", Mount("/mnt/dav", "davfs", "https://dav.example/"), std::nullopt, kDriveRemote},
      {"gvfs outside /run", Mount("/home/ann/.gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"), std::nullopt,
       kDriveRemote},
      {"9p", Mount("/mnt/host", "9p", "hostshare"), std::nullopt, kDriveRemote},
      {"ceph", Mount("/mnt/ceph", "ceph", "10.0.0.1:/"), std::nullopt, kDriveRemote},
      {"glusterfs", Mount("/mnt/gluster", "fuse.glusterfs", "srv:/vol"), std::nullopt, kDriveRemote},
      {"tmpfs", Mount("/tmp", "tmpfs", "tmpfs"), std::nullopt, kDriveRamDisk},
      {"ramfs", Mount("/mnt/ram", "ramfs", "ramfs"), std::nullopt, kDriveRamDisk},
      {"proc", Mount("/proc", "proc", "proc"), std::nullopt, std::nullopt},
      {"sysfs", Mount("/sys", "sysfs", "sysfs"), std::nullopt, std::nullopt},
      {"cgroup2", Mount("/sys/fs/cgroup", "cgroup2", "cgroup2"), std::nullopt, std::nullopt},
      {"devpts", Mount("/dev/pts", "devpts", "devpts"), std::nullopt, std::nullopt},
      {"devtmpfs", Mount("/dev", "devtmpfs", "udev"), std::nullopt, std::nullopt},
      {"binfmt_misc", Mount("/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc"), std::nullopt,
       std::nullopt},
      {"autofs trigger", Mount("/mnt/auto", "autofs", "systemd-1"), std::nullopt, std::nullopt},
      {"hugetlbfs", Mount("/mnt/huge", "hugetlbfs", "hugetlbfs"), std::nullopt, std::nullopt},
      {"snap squashfs", Mount("/snap/core22/1380", "squashfs", "/dev/loop3"), kFixedDisk, std::nullopt},
      {"tmpfs /dev/shm", Mount("/dev/shm", "tmpfs", "tmpfs"), std::nullopt, std::nullopt},
      {"tmpfs /run", Mount("/run", "tmpfs", "tmpfs"), std::nullopt, std::nullopt},
      {"tmpfs /run/user/1000", Mount("/run/user/1000", "tmpfs", "tmpfs"), std::nullopt, std::nullopt},
      {"gvfs below /run/user", Mount("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"), std::nullopt,
       std::nullopt},
      {"/run/media itself", Mount("/run/media", "tmpfs", "tmpfs"), std::nullopt, std::nullopt},
      {"ext4 bind below /sys", Mount("/sys/kernel/x", "ext4", "/dev/sda1"), kFixedDisk, std::nullopt},
      {"/running is no /run", Mount("/running", "ext4", "/dev/sda3"), kFixedDisk, kDriveFixed},
      {"/devices is no /dev", Mount("/devices", "tmpfs", "tmpfs"), std::nullopt, kDriveRamDisk},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DriveTypeOfMount(c.mount, c.block), c.expected);
  }
}

// --- DiscoverDrives ---------------------------------------------------------------------

struct ExpectedDrive {
  char letter;
  int type;
  std::string hostRoot;
  // Filled only where the probe knows the source as a block device; shares, tmpfs and an overlay
  // root leave it empty.
  std::string device;
  // True for removable and CD-ROM drives other than C:, whose medium can be taken out; the root is
  // false even on a live CD.
  bool mustBeMounted;
};

void ExpectDrives(const DriveTable& table, const std::vector<ExpectedDrive>& expected) {
  // Stops this helper before the loop could read past the end of the shorter list. The drives are
  // then compared by position, so the order of the table is checked along with its content.
  ASSERT_EQ(table.drives().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Drive& drive = table.drives()[i];
    const ExpectedDrive& want = expected[i];
    SCOPED_TRACE(std::string("drive ") + want.letter + ": " + want.hostRoot);
    EXPECT_EQ(drive.letter, want.letter);
    EXPECT_EQ(drive.type, want.type);
    EXPECT_EQ(drive.hostRoot, want.hostRoot);
    EXPECT_EQ(drive.device, want.device);
    EXPECT_EQ(drive.mustBeMounted, want.mustBeMounted);
    EXPECT_EQ(drive.foundAsMount, want.hostRoot != "/") << "every drive but C: is ready only while mounted";
    EXPECT_FALSE(drive.mapLabel.has_value());
  }
}

// A machine described by its block devices and the paths that are not folders.
struct FakeHost {
  // Keyed by the source as mountinfo gives it. A source not listed here counts as no block device.
  std::map<std::string, BlockInfo> blocks;
  // The exceptions only: a path that is not named here passes as a folder, so most tests leave it
  // empty.
  std::set<std::string> notFolders;

  // Hands DiscoverDrives both questions it would otherwise put to the system. The lambdas hold
  // `this`, so they are good only while this object lives; here they are used up within the call.
  DriveTable discover(const std::string& mountInfo) const {
    auto probe = [this](const std::string& device) -> std::optional<BlockInfo> {
      auto it = blocks.find(device);
      if (it == blocks.end()) return std::nullopt;
      return it->second;
    };
    auto isFolder = [this](const std::string& path) { return !notFolders.contains(path); };
    return DiscoverDrives(ParseMountInfo(mountInfo), probe, isFolder);
  }
};

// 1'474'560 bytes are 1440 KiB, the size of a 3.5-inch HD floppy; a USB floppy has a device name
// like a stick's, so its size has to tell them apart.
const BlockInfo kUsbFloppy{.removable = true, .cdrom = false, .sizeBytes = 1'474'560};
// A size of 0 must not keep a /dev/fd drive from being taken as a floppy.
const BlockInfo kFloppyDrive{.removable = true, .cdrom = false, .sizeBytes = 0};

TEST(DiscoverDrives, DesktopGetsFloppiesOnAAndBRootOnCAndTheRestFromD) {
  FakeHost host;
  host.blocks = {
      {"/dev/nvme0n1p1", kFixedDisk}, {"/dev/nvme0n1p2", kFixedDisk}, {"/dev/nvme0n1p3", kFixedDisk},
      {"/dev/sdb1", kStick},          {"/dev/sdc", kUsbFloppy},      {"/dev/fd0", kFloppyDrive},
      {"/dev/sr0", kCdDrive},         {"/dev/sdd1", kStick},         {"/dev/loop3", kFixedDisk},
  };
  // The last mount below binds a single file of a fixed disk over /etc/hosts, as containers do. By
  // its type it would be a fixed drive; it drops out only because its mount point is no folder.
  host.notFolders = {"/etc/hosts"};
  // In mountinfo order, not in letter order: the kernel lists /proc before / here.
  const std::string mountInfo =
      "22 28 0:21 / /proc rw,nosuid - proc proc rw\n"
      "23 28 0:22 / /sys rw,nosuid - sysfs sysfs rw\n"
      "24 28 0:6 / /dev rw,nosuid - devtmpfs udev rw\n"
      "25 24 0:23 / /dev/pts rw - devpts devpts rw\n"
      "26 23 0:24 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
      "27 28 0:25 / /run rw - tmpfs tmpfs rw\n"
      "28 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "40 28 259:3 / /home rw shared:20 - ext4 /dev/nvme0n1p3 rw\n"
      "41 28 259:1 / /boot/efi rw shared:21 - vfat /dev/nvme0n1p1 rw\n"
      "42 28 0:30 / /tmp rw - tmpfs tmpfs rw\n"
      "43 28 7:3 / /snap/core22/1380 ro - squashfs /dev/loop3 ro\n"
      "44 27 0:31 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "45 28 0:40 / /mnt/nfs rw - nfs4 server:/export rw\n"
      "46 40 0:41 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n"
      "47 28 8:17 / /media/ann/STICK rw - vfat /dev/sdb1 rw\n"
      "48 28 8:32 / /media/ann/FLOPPY rw - vfat /dev/sdc rw\n"
      "49 28 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n"
      "50 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
      "51 28 8:49 / /media/ann/My\\040Disk rw - ext4 /dev/sdd1 rw\n"
      "52 28 259:2 /etc/hosts-of-box /etc/hosts rw - ext4 /dev/nvme0n1p2 rw\n";
  // Three groups, each sorted by host path. The floppies take A and B. Fixed, remote and RAM
  // drives follow from D, so /boot/efi comes before /home and /tmp ends the group at H. Sticks and
  // the CD come last, from I, with "/media/ann/My Disk" before "/media/ann/STICK". The system
  // mounts, the snap and /run/user get no letter.
  ExpectDrives(host.discover(mountInfo), {
      {'A', kDriveRemovable, "/media/ann/FLOPPY", "/dev/sdc", true},
      {'B', kDriveRemovable, "/media/floppy", "/dev/fd0", true},
      {'C', kDriveFixed, "/", "/dev/nvme0n1p2", false},
      {'D', kDriveFixed, "/boot/efi", "/dev/nvme0n1p1", false},
      {'E', kDriveFixed, "/home", "/dev/nvme0n1p3", false},
      {'F', kDriveRemote, "/home/ann/remote", "", false},
      {'G', kDriveRemote, "/mnt/nfs", "", false},
      {'H', kDriveRamDisk, "/tmp", "", false},
      {'I', kDriveRemovable, "/media/ann/My Disk", "/dev/sdd1", true},
      {'J', kDriveRemovable, "/media/ann/STICK", "/dev/sdb1", true},
      {'K', kDriveCdRom, "/media/cdrom", "/dev/sr0", true},
  });
}

TEST(DiscoverDrives, PluggingAStickInMovesNoLastingDrive) {
  FakeHost host;
  host.blocks = {{"/dev/sda1", kFixedDisk}, {"/dev/sda2", kFixedDisk}, {"/dev/sdb1", kStick}};
  const std::string base =
      "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 28 8:2 / /srv rw - ext4 /dev/sda2 rw\n";
  // By path alone /media/ann/A would come before /srv and push it from D to E. As removable media
  // are lettered after the lasting drives, /srv keeps D and the stick gets E.
  const std::string withStick = base + "41 28 8:17 / /media/ann/A rw - vfat /dev/sdb1 rw\n";
  DriveTable before = host.discover(base);
  DriveTable after = host.discover(withStick);
  ASSERT_NE(before.find('D'), nullptr);
  ASSERT_NE(after.find('D'), nullptr);
  EXPECT_EQ(before.find('D')->hostRoot, "/srv");
  EXPECT_EQ(after.find('D')->hostRoot, "/srv");
  ASSERT_NE(after.find('E'), nullptr);
  EXPECT_EQ(after.find('E')->hostRoot, "/media/ann/A");
}

TEST(DiscoverDrives, LettersDoNotHangOnMountOrder) {
  FakeHost host;
  const std::string one =
      "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 28 0:40 / /mnt/b rw - nfs srv:/b rw\n"
      "41 28 0:41 / /mnt/a rw - nfs srv:/a rw\n";
  // The same mounts with the same IDs, only listed the other way round. Sorting by path puts
  // /mnt/a on D in both.
  const std::string other =
      "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "41 28 0:41 / /mnt/a rw - nfs srv:/a rw\n"
      "40 28 0:40 / /mnt/b rw - nfs srv:/b rw\n";
  for (const std::string& text : {one, other}) {
    DriveTable table = host.discover(text);
    ASSERT_NE(table.find('E'), nullptr);
    EXPECT_EQ(table.find('D')->hostRoot, "/mnt/a");
    EXPECT_EQ(table.find('E')->hostRoot, "/mnt/b");
  }
}

TEST(DiscoverDrives, HiddenMountsGiveNoDrive) {
  FakeHost host;
  host.blocks = {{"/dev/sda1", kFixedDisk}, {"/dev/sdb1", kStick}, {"/dev/sdc1", kStick}};
  struct Case {
    const char* name;
    std::string mounts;
    std::vector<ExpectedDrive> expected;
  };
  const std::string root = "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  const ExpectedDrive c{'C', kDriveFixed, "/", "/dev/sda1", false};
  // The first number is the mount's ID, the second that of the mount it sits on. Of two at one
  // folder the later line wins if both sit on 28, but 41 sitting on 40 covers it wherever it is
  // listed. A later mount on /mnt hides /mnt/a/deep when both sit on 28, as the way there now
  // leads into the new mount; with parent 41 it lies inside that mount and stays. In the row with
  // ID 0, taking 0 as a parent would put sdb1 on top instead of sdc1.
  const Case cases[] = {
      {"same folder mounted twice as siblings: the last one wins",
       root + "40 28 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
              "41 28 8:33 / /media/usb rw - vfat /dev/sdc1 rw\n",
       {c, {'D', kDriveRemovable, "/media/usb", "/dev/sdc1", true}}},
      {"stacked on the first one, listed before it",
       root + "41 40 8:33 / /media/usb rw - vfat /dev/sdc1 rw\n"
              "40 28 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n",
       {c, {'D', kDriveRemovable, "/media/usb", "/dev/sdc1", true}}},
      {"a folder above mounted over later hides what was below it",
       root + "40 28 8:17 / /mnt/a/deep rw - vfat /dev/sdb1 rw\n"
              "41 28 0:50 / /mnt rw - tmpfs tmpfs rw\n",
       {c, {'D', kDriveRamDisk, "/mnt", "", false}}},
      {"a mount on a hidden mount is hidden too",
       root + "40 28 0:49 / /mnt/a rw - tmpfs tmpfs rw\n"
              "41 40 8:17 / /mnt/a/stick rw - vfat /dev/sdb1 rw\n"
              "42 28 0:50 / /mnt rw - tmpfs tmpfs rw\n",
       {c, {'D', kDriveRamDisk, "/mnt", "", false}}},
      {"a stack on a mount whose way is blocked is hidden too",
       root + "40 28 0:49 / /mnt/a rw - tmpfs tmpfs rw\n"
              "41 40 8:17 / /mnt/a rw - vfat /dev/sdb1 rw\n"
              "42 28 0:50 / /mnt rw - tmpfs tmpfs rw\n",
       {c, {'D', kDriveRamDisk, "/mnt", "", false}}},
      {"a mount made inside a later mount stays",
       root + "41 28 0:50 / /mnt rw - tmpfs tmpfs rw\n"
              "40 41 8:17 / /mnt/stick rw - vfat /dev/sdb1 rw\n",
       {c, {'D', kDriveRamDisk, "/mnt", "", false}, {'E', kDriveRemovable, "/mnt/stick", "/dev/sdb1", true}}},
      {"a mount of unknown ID is no parent of one whose parent ID reads 0: the last one wins",
       root + "40 0 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
              "0 28 8:33 / /media/usb rw - vfat /dev/sdc1 rw\n",
       {c, {'D', kDriveRemovable, "/media/usb", "/dev/sdc1", true}}},
      {"/mntx is not below /mnt",
       root + "40 28 0:49 / /mntx rw - tmpfs tmpfs rw\n"
              "41 28 0:50 / /mnt rw - tmpfs tmpfs rw\n",
       {c, {'D', kDriveRamDisk, "/mnt", "", false}, {'E', kDriveRamDisk, "/mntx", "", false}}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ExpectDrives(host.discover(testCase.mounts), testCase.expected);
  }
}

TEST(DiscoverDrives, RootIsAlwaysAFixedOrBetterDriveC) {
  FakeHost host;
  host.blocks = {{"/dev/sdb1", kStick}, {"/dev/sr0", kCdDrive}};
  struct Case {
    const char* name;
    std::string mounts;
    ExpectedDrive expected;
  };
  // The root gets C: whatever its type would say elsewhere: a squashfs gives no drive at other
  // places, and a stick would be removable. Only the CD-ROM type is kept. C: is there even when
  // the text names no root, and it never has to be mounted first.
  const Case cases[] = {
      // Else C: would become the ZIP drive that backups write to.
      {"booted from a stick", "28 1 8:17 / / rw - ext4 /dev/sdb1 rw\n", {'C', kDriveFixed, "/", "/dev/sdb1", false}},
      {"container overlay", "28 1 0:40 / / rw - overlay overlay rw\n", {'C', kDriveFixed, "/", "", false}},
      {"live system squashfs", "28 1 7:0 / / ro - squashfs /dev/loop0 ro\n", {'C', kDriveFixed, "/", "", false}},
      {"live CD", "28 1 11:0 / / ro - iso9660 /dev/sr0 ro\n", {'C', kDriveCdRom, "/", "/dev/sr0", false}},
      {"no root in the text", "40 1 0:40 / /proc rw - proc proc rw\n", {'C', kDriveFixed, "/", "", false}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ExpectDrives(host.discover(testCase.mounts), {testCase.expected});
  }
}

TEST(DiscoverDrives, StopsAtZAndSendsAThirdFloppyAmongTheMedia) {
  FakeHost host;
  std::string mountInfo = "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  for (int i = 0; i < 30; ++i) {
    char name[64];
    // Two digits keep the order by path the same as the order by number; without the zero,
    // /data/10 would sort before /data/2. The longest line has 44 characters, so the buffer of 64
    // cuts nothing.
    std::snprintf(name, sizeof name, "%d 28 0:%d / /data/%02d rw - tmpfs tmpfs rw\n", 100 + i, 100 + i, i);
    mountInfo += name;
  }
  // Listed after the 30 RAM disks and still first in letters: A and B are kept for floppies, so
  // the crowd from D on cannot take them.
  for (const char* floppy : {"0", "1", "2"}) {
    std::string device = std::string("/dev/fd") + floppy;
    host.blocks[device] = kFloppyDrive;
    mountInfo += std::string("7") + floppy + " 28 2:" + floppy + " / /media/fd" + floppy + " rw - vfat " + device + " rw\n";
  }
  DriveTable table = host.discover(mountInfo);
  ASSERT_EQ(table.drives().size(), 26u);
  EXPECT_EQ(table.find('A')->hostRoot, "/media/fd0");
  EXPECT_EQ(table.find('B')->hostRoot, "/media/fd1");
  EXPECT_EQ(table.find('D')->hostRoot, "/data/00");
  // D to Z are 23 letters, so /data/00 to /data/22 get one and Z is D + 22. With A, B and C that
  // makes the 26 drives.
  EXPECT_EQ(table.find('Z')->hostRoot, "/data/22");
  // Mounts beyond Z are dropped, the third floppy among them.
  for (const Drive& drive : table.drives()) EXPECT_NE(drive.hostRoot, "/media/fd2");
}

TEST(DiscoverDrives, FloppySizeDecidesBetweenAAndALaterLetter) {
  FakeHost host;
  // 2'949'120 bytes are 2880 KiB, the largest size still taken as a floppy; one byte more makes an
  // ordinary removable disk. /dev/sdd has the size of a floppy but is not removable, so it is a
  // fixed drive.
  host.blocks = {{"/dev/sda1", kFixedDisk},
                 {"/dev/sdb", {.removable = true, .cdrom = false, .sizeBytes = 2'949'120}},
                 {"/dev/sdc", {.removable = true, .cdrom = false, .sizeBytes = 2'949'121}},
                 {"/dev/sdd", {.removable = false, .cdrom = false, .sizeBytes = 1'474'560}}};
  const std::string mountInfo =
      "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 28 8:16 / /media/b rw - vfat /dev/sdb rw\n"
      "41 28 8:32 / /media/c rw - vfat /dev/sdc rw\n"
      "42 28 8:48 / /media/d rw - vfat /dev/sdd rw\n";
  // /media/c gets the later letter although its path sorts before /media/d, as fixed drives are
  // lettered before removable ones.
  ExpectDrives(host.discover(mountInfo), {
      {'A', kDriveRemovable, "/media/b", "/dev/sdb", true},
      {'C', kDriveFixed, "/", "/dev/sda1", false},
      {'D', kDriveFixed, "/media/d", "/dev/sdd", false},
      {'E', kDriveRemovable, "/media/c", "/dev/sdc", true},
  });
}

// --- The real host ----------------------------------------------------------------------

TEST(ProbeSysBlock, NoBlockDeviceGivesNothing) {
  TempDir dir;
  WriteHostFile(dir.path() + "/image", "not a device");
  // A regular file, a folder, a character device, a missing path and an empty one: all must give
  // an empty result, not an error.
  for (const std::string& path : {dir.path() + "/image", dir.path(), std::string("/dev/null"),
                                  dir.path() + "/missing", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ProbeSysBlock(path).has_value());
  }
}

// A loop device over an image file, detached at the end.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    // -f takes the first free loop device and --show prints its name. Where that fails, nothing is
    // printed, device_ stays empty and the test skips itself.
    std::string command = "losetup -f --show '" + image + "' 2>/dev/null";
    if (FILE* out = popen(command.c_str(), "r")) {
      char line[256] = {};
      // fgets keeps the newline, which would become part of the device name; strcspn gives the
      // length before it.
      if (fgets(line, sizeof line, out)) device_ = std::string(line, strcspn(line, "\n"));
      pclose(out);
    }
  }
  ~LoopDevice() {
    // Detaches only what was attached. A failure is reported with EXPECT, as ASSERT cannot be used
    // in a destructor.
    if (!device_.empty()) {
      EXPECT_EQ(std::system(("losetup -d " + device_).c_str()), 0) << "losetup -d " << device_;
    }
  }
  const std::string& device() const { return device_; }

 private:
  std::string device_;
};

TEST(ProbeSysBlock, ReadsSizeAndFlagsOfALoopDevice) {
  TempDir dir;
  std::string image = dir.path() + "/floppy.img";
  WriteHostFile(image, "");
  // Makes the image as long as a floppy without writing its bytes.
  fs::resize_file(image, 1'474'560);
  // Declared after `dir`, so the device is detached before the folder with its image is removed.
  LoopDevice loop(image);
  if (loop.device().empty()) GTEST_SKIP() << "no loop device can be set up here";
  std::optional<BlockInfo> info = ProbeSysBlock(loop.device());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->sizeBytes, 1'474'560u);
  EXPECT_FALSE(info->removable);
  EXPECT_FALSE(info->cdrom);
}

TEST(DiscoverHostDrives, FindsAFreshTmpfsWithABlankInItsNameAndSkipsABindMountedFile) {
  TempDir dir;
  std::string folder = dir.path() + "/ram disk";
  testing::ScratchMount ram;
  if (!ram.MountTmpfs(folder, "size=64k")) GTEST_SKIP() << ram.reason();
  std::string file = dir.path() + "/bound.txt";
  WriteHostFile(file, "x");
  // Binds the file onto itself, which makes a mount point that is no folder. This needs rights the
  // test may lack, so the result is kept and a failure does not end the test.
  bool bound = mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0;

  DriveTable table = DiscoverHostDrives();
  // Taken away right after the table was read and before the first ASSERT, which could leave the
  // test early with the file still mounted. MNT_DETACH takes it off even while it is in use.
  if (bound) umount2(file.c_str(), MNT_DETACH);

  ASSERT_NE(table.find('C'), nullptr);
  EXPECT_EQ(table.find('C')->hostRoot, "/");
  // Looked up by path and not by letter, as the letter depends on what else this machine has
  // mounted; below only the range D to Z is asked for.
  const Drive* ramDrive = table.driveOfHostPath(folder);
  ASSERT_NE(ramDrive, nullptr);
  EXPECT_EQ(ramDrive->hostRoot, folder);
  EXPECT_EQ(ramDrive->type, kDriveRamDisk);
  EXPECT_FALSE(ramDrive->mustBeMounted);
  EXPECT_TRUE(ramDrive->letter >= 'D' && ramDrive->letter <= 'Z');
  for (const Drive& drive : table.drives()) {
    SCOPED_TRACE(drive.hostRoot);
    EXPECT_NE(drive.hostRoot, file);
    EXPECT_FALSE(drive.hostRoot.starts_with("/proc") || drive.hostRoot.starts_with("/sys") ||
                 drive.hostRoot.starts_with("/dev/"));
  }
  // Comes last so that the checks of the tmpfs have run by then; the skip only tells that the
  // bound file was not tested.
  if (!bound) GTEST_SKIP() << "cannot bind-mount a file here; the tmpfs part ran";
}

// A stick is often no removable disk to the kernel: a FAT image on a loop device is found
// as a fixed disk. Unmounted, it leaves its bare folder on C:, which must not pass for it.
TEST(DiscoverHostDrives, ADiskFoundAsAMountIsNotReadyOnceUnmounted) {
  TempDir dir;
  const std::string folder = dir.path() + "/mnt/data";
  testing::ScratchMount fat;
  if (!fat.MountAnyFat(dir.path() + "/stick.img", folder, 1024)) GTEST_SKIP() << fat.reason();
  // Read once, while the image is mounted. The same table is asked again after the unmount, so
  // isReady has to look at the mounts of that moment and not at what was found here.
  const DriveTable table = DiscoverHostDrives();
  const Drive* drive = table.driveOfHostPath(folder);
  ASSERT_NE(drive, nullptr);
  ASSERT_EQ(drive->hostRoot, folder);
  EXPECT_EQ(drive->type, kDriveFixed);
  EXPECT_TRUE(table.isReady(drive->letter));
  fat.Unmount();
  ASSERT_TRUE(fs::is_directory(folder)) << "the mount point stays behind";
  EXPECT_FALSE(table.isReady(drive->letter)) << "the bare mount point passed for the disk";
}

TEST(CurrentMountAt, TellsWhatIsMountedAtAFolderNow) {
  TempDir dir;
  std::string folder = dir.path() + "/disk";
  // The folder lies on some mounted file system, but nothing is mounted at the folder itself, and
  // only that counts.
  EXPECT_FALSE(CurrentMountAt(dir.path()).has_value());
  {
    // Lives only in this block; the mount goes with it, so the last check sees the bare folder
    // again.
    testing::ScratchMount ram;
    if (!ram.MountTmpfs(folder, "size=64k")) GTEST_SKIP() << ram.reason();
    std::optional<MountEntry> mount = CurrentMountAt(folder);
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(mount->fsType, "tmpfs");
  }
  EXPECT_FALSE(CurrentMountAt(folder).has_value());
}

}  // namespace
}  // namespace dovra
