#include "core/platform/drive_table_update.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/drive_services.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::TestDrives;

Drive At(char letter, const std::string& hostRoot, int type = kDriveRemovable) {
  Drive d;
  d.letter = letter;
  d.type = type;
  d.hostRoot = hostRoot;
  d.mustBeMounted = type == kDriveRemovable;
  return d;
}

// "C:/ D:/home" for a table: what a test compares.
std::string Letters(const DriveTable& table) {
  std::string text;
  for (const Drive& d : table.drives()) text += (text.empty() ? "" : " ") + std::string(1, d.letter) + ":" + d.hostRoot;
  return text;
}

TEST(KeepDriveLetters, DrivesThatStayKeepTheirLettersAndNewOnesTakeTheNextFree) {
  const Drive root = At('C', "/", kDriveFixed);
  struct Case {
    const char* name;
    std::vector<Drive> previous;
    std::vector<Drive> fresh;  // as discovery letters them now
    DriveMapClaims claims;
    std::string expected;
  };
  const Case cases[] = {
      {"a stick sorted before another does not push it on",
       {root, At('D', "/home", kDriveFixed), At('E', "/media/stick1")},
       {root, At('D', "/home", kDriveFixed), At('E', "/media/a-new"), At('F', "/media/stick1")},
       {},
       "C:/ D:/home E:/media/stick1 F:/media/a-new"},
      {"a stick pulled out frees its letter and nothing else moves",
       {root, At('D', "/media/a"), At('E', "/media/b")},
       {root, At('D', "/media/b")},
       {},
       "C:/ E:/media/b"},
      {"a new stick takes the first free letter, also one freed before",
       {root, At('E', "/media/b")},
       {root, At('D', "/media/b"), At('E', "/media/c")},
       {},
       "C:/ D:/media/c E:/media/b"},
      {"letters of the drive map are never taken",
       {root},
       {root, At('D', "/media/x"), At('E', "/media/y")},
       {"DF", {}},
       "C:/ E:/media/x G:/media/y"},
      {"a new floppy takes A",
       {root, At('D', "/media/stick")},
       {At('A', "/media/floppy"), root, At('D', "/media/stick")},
       {},
       "A:/media/floppy C:/ D:/media/stick"},
      {"a new floppy with A and B taken goes after C",
       {At('A', "/f1"), At('B', "/f2"), root},
       {At('A', "/f0"), At('B', "/f1"), root, At('D', "/f2")},
       {},
       "A:/f1 B:/f2 C:/ D:/f0"},
      {"a new floppy with A the map's takes B", {root}, {At('A', "/f0"), root}, {"A", {}}, "B:/f0 C:/"},
      {"a new drive at a folder the map declares takes the map's letter",
       {root, At('D', "/media/stick")},
       {At('B', "/media/floppy"), root, At('D', "/media/stick")},
       {"A", {{"/media/floppy", 'A'}}},
       "A:/media/floppy C:/ D:/media/stick"},
      {"a drive found at a folder the map declares later moves to the map's letter",
       {root, At('D', "/srv/x", kDriveFixed)},
       {root, At('D', "/srv/x", kDriveFixed)},
       {"H", {{"/srv/x", 'H'}}},
       "C:/ H:/srv/x"},
      {"a drive that changed its kind at the same folder keeps its letter",
       {root, At('D', "/mnt/x", kDriveFixed)},
       {root, At('E', "/mnt/x", kDriveRamDisk)},
       {},
       "C:/ D:/mnt/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Letters(KeepDriveLetters(DriveTable(c.previous), DriveTable(c.fresh), c.claims)), c.expected);
  }
}

TEST(KeepDriveLetters, ANewDriveWithNoLetterLeftIsLeftOut) {
  std::vector<Drive> full{At('C', "/", kDriveFixed)};
  for (char letter = 'D'; letter <= 'Z'; ++letter) full.push_back(At(letter, std::string("/m/") + letter));
  std::vector<Drive> fresh = full;
  fresh.push_back(At('A', "/media/floppy"));  // A and B belong to the drive map
  const DriveTable kept = KeepDriveLetters(DriveTable(full), DriveTable(fresh), {"AB", {}});
  EXPECT_EQ(Letters(kept), Letters(DriveTable(full)));
}

TEST(InstallDriveTable, TheCurrentDriveGoneGivesWayToCAndNewDrivesStartAtTheirRoot) {
  TestDrives t({{'C', kDriveFixed, std::nullopt}, {'D', kDriveFixed, std::nullopt}, {'E', kDriveRemovable, std::nullopt}});
  t.dir("C:\\WORK");
  t.dir("D:\\DATA");
  t.dir("E:\\STICK");
  Platform& p = t.platform();
  p.ChDir("C:\\WORK");
  p.ChDir("D:\\DATA");
  p.ChDir("E:\\STICK");
  p.ChDrive('E');
  ASSERT_EQ(DriveLetters(), "CDE");
  ASSERT_EQ(ZipDriveLetter(), "E");

  // The stick on view is pulled out and comes back as F: (a table read again would letter
  // it so once E: was given away).
  DriveTable after = p.drives();
  after.remove('E');
  Drive stick = *p.drives().find('E');
  stick.letter = 'F';
  after.put(stick);
  EXPECT_EQ(InstallDriveTable(p, after), 'E');
  EXPECT_EQ(p.CurrentDrive(), 'C');
  EXPECT_EQ(p.CurDir('C'), "C:\\WORK");
  EXPECT_EQ(p.CurDir('D'), "D:\\DATA");
  EXPECT_EQ(p.CurDir('F'), "F:\\");
  EXPECT_EQ(DriveLetters(), "CDF");
  EXPECT_EQ(ZipDriveLetter(), "F");

  // The same letter on another folder starts at its root too; the current drive staying
  // is no loss.
  p.ChDir("F:\\STICK");
  DriveTable swapped = p.drives();
  swapped.setHostRoot('F', t.host("D:\\DATA"));
  EXPECT_EQ(InstallDriveTable(p, swapped), 0);
  EXPECT_EQ(p.CurDir('F'), "F:\\");
  EXPECT_EQ(p.CurDir('D'), "D:\\DATA");
}

TEST(ClaimsOfDriveMap, OnlyTheLineThatDecidesALetterClaimsItsFolder) {
  const DriveMapClaims claims = ClaimsOfDriveMap(
      ParseDriveMap("E: fixed /a\nE: fixed /b\nH: fixed /h\nH: none\nA: removable /media/floppy mounted\n"));
  EXPECT_EQ(claims.letters, "EHA");
  EXPECT_EQ(claims.folders, (std::map<std::string, char>{{"/b", 'E'}, {"/media/floppy", 'A'}}));
}

TEST(HostDrives, ReadingAgainKeepsLettersAndTheDriveMapStillRules) {
  TestDrives t;  // only for a settings folder and folders to point drives at
  const std::string media = t.host("C:\\MEDIA");
  t.dir("C:\\MEDIA\\B");
  t.dir("C:\\MEDIA\\C");
  t.dir("C:\\SRV");
  std::vector<Drive> mounted{At('C', "/", kDriveFixed), At('D', media + "/B")};
  HostDrives drives(t.settingsHost(), [&] { return DriveTable(mounted); });
  testing::WriteHostFile(t.settingsHost() + "/drives.map", "E: fixed " + t.host("C:\\SRV") + "\nZ: floppy /x\n");

  std::vector<std::string> problems;
  EXPECT_EQ(Letters(drives.Read(problems)), "C:/ D:" + media + "/B E:" + t.host("C:\\SRV"));
  EXPECT_EQ(problems, std::vector<std::string>{"drives.map line 2: unknown drive type \"floppy\""});

  // A stick sorted before the other arrives: discovery would letter it D and push the
  // other to E, which the map holds.
  mounted = {At('C', "/", kDriveFixed), At('D', media + "/A"), At('E', media + "/B")};
  EXPECT_EQ(Letters(drives.ReadAgain()), "C:/ D:" + media + "/B E:" + t.host("C:\\SRV") + " F:" + media + "/A");

  // The map is read again: a letter it takes out goes.
  testing::WriteHostFile(t.settingsHost() + "/drives.map", "E: fixed " + t.host("C:\\SRV") + "\nD: none\n");
  EXPECT_EQ(Letters(drives.ReadAgain()), "C:/ E:" + t.host("C:\\SRV") + " F:" + media + "/A");
}

TEST(HostDrives, ADiskMountedAtAFolderTheMapDeclaresShowsOnceAtTheMapsLetter) {
  TestDrives t;
  const std::string floppy = t.host("C:\\MEDIA\\FLOPPY");
  t.dir("C:\\MEDIA\\FLOPPY");
  std::vector<Drive> mounted{At('C', "/", kDriveFixed)};
  HostDrives drives(t.settingsHost(), [&] { return DriveTable(mounted); });
  testing::WriteHostFile(t.settingsHost() + "/drives.map", "A: removable " + floppy + " mounted\n");
  std::vector<std::string> problems;
  EXPECT_EQ(Letters(drives.Read(problems)), "A:" + floppy + " C:/");

  Drive disk = At('B', floppy);  // discovery letters a second floppy B
  disk.device = "/dev/fd0";
  disk.fsType = "vfat";
  mounted = {disk, At('C', "/", kDriveFixed)};
  const DriveTable after = drives.ReadAgain();
  EXPECT_EQ(Letters(after), "A:" + floppy + " C:/");
  EXPECT_EQ(after.find('A')->device, "/dev/fd0") << "the map's drive reads the disk's own label";
  EXPECT_TRUE(after.find('A')->mustBeMounted);

  // At start too: a stick already mounted at a declared folder shows once.
  HostDrives atStart(t.settingsHost(), [&] { return DriveTable({At('C', "/", kDriveFixed), At('D', floppy)}); });
  EXPECT_EQ(Letters(atStart.Read(problems)), "A:" + floppy + " C:/");
}

// The map may give a mounted disk or share another letter or type, written without
// "mounted": the drive is still ready only while something is mounted at its folder, also
// once the mount has gone and discovery no longer finds it.
TEST(HostDrives, AMapDriveAtAFolderFoundAsAMountNeedsTheMountForGood) {
  TestDrives t;
  const std::string share = t.host("C:\\MNT\\SHARE");
  const std::string plain = t.host("C:\\PLAIN");
  t.dir("C:\\MNT\\SHARE");
  t.dir("C:\\PLAIN");
  Drive found = At('D', share, kDriveRemote);
  found.foundAsMount = true;
  std::vector<Drive> mounted{At('C', "/", kDriveFixed), found};
  HostDrives drives(t.settingsHost(), [&] { return DriveTable(mounted); });
  testing::WriteHostFile(t.settingsHost() + "/drives.map",
                         "E: removable " + share + "\nP: fixed " + plain + " label=PLAIN\n");
  std::vector<std::string> problems;
  const DriveTable atStart = drives.Read(problems);
  EXPECT_EQ(Letters(atStart), "C:/ E:" + share + " P:" + plain);
  EXPECT_TRUE(atStart.find('E')->foundAsMount);
  EXPECT_FALSE(atStart.find('P')->foundAsMount) << "a folder never mounted is a plain folder drive";

  mounted = {At('C', "/", kDriveFixed)};  // the share went; the map's line stays
  const DriveTable after = drives.ReadAgain();
  EXPECT_EQ(Letters(after), "C:/ E:" + share + " P:" + plain);
  EXPECT_TRUE(after.find('E')->foundAsMount);
  EXPECT_FALSE(after.isReady('E')) << "the share's bare folder passed for the share";
  EXPECT_TRUE(after.isReady('P'));
}

}  // namespace
}  // namespace dovra
