// Backing up to a real FAT floppy (an image mounted through fusefat as drive A, its label
// read from the image, its times kept to even seconds): a second run finds nothing, a
// changed file is the only one copied, the label is checked, and the floppy restores by
// its label. Drive A is given the image as its device, or declared as the drive map's
// "mounted" floppy, which tells no device: the image is found behind the mount. In time
// zones east and west of UTC, at the switches of summer time too, a second run finds nothing
// and a copy lists with its source's time.

#include <QLabel>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "core/drive_services.h"
#include "core/platform/dos_time.h"
#include "core/platform/file_ops.h"
#include "mainwin/file_list_logic.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/time_zone_cases.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::BackupFixture;
using testing::EntriesOf;
using testing::FileSet;
using testing::kMoments;
using testing::kStamp;
using testing::Zone;

bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// How drive A reaches the floppy.
struct FloppyDeclaration {
  const char* name;
  bool deviceGiven;  // otherwise a floppy drive ready only while a disk is mounted there
};

class FloppyFixture : public BackupFixture {
 protected:
  void MountFloppy(bool deviceGiven) {
    image_ = t.root() + "/floppy.img";
    mountPoint_ = t.host("A:\\");
    if (!RunQuietly("PATH=/usr/sbin:/sbin:$PATH mkfs.fat -C -n LETTERS '" + image_ + "' 1440")) {
      GTEST_SKIP() << "mkfs.fat cannot make a FAT image";
    }
    if (!RunQuietly("fusefat -o rw+ '" + image_ + "' '" + mountPoint_ + "'")) GTEST_SKIP() << "fusefat cannot mount the image";
    mounted_ = true;
    // The label comes from the image, not from the drive map.
    Drive a = *t.platform().drives().find('A');
    a.mapLabel.reset();
    if (deviceGiven) {
      a.device = image_;
      a.fsType = "vfat";
    } else {
      a.mustBeMounted = true;
    }
    t.platform().drives().put(a);
    // Odd seconds, which FAT cannot keep.
    t.file("C:\\WORK\\LETTERS\\ANN.TXT", "Dear Ann", kStamp + 1);
    t.file("C:\\WORK\\LETTERS\\BOB.TXT", "Dear Bob", kStamp + 3);
    Open("C:\\WORK\\LETTERS");
  }
  void TearDown() override {
    form.reset();
    // The host's working directory follows the current drive: off the floppy first, or the
    // mount is busy.
    t.platform().ChDrive('C');
    if (mounted_) RunQuietly("fusermount -u -z '" + mountPoint_ + "'");
  }
  void BackUpLetters() {
    const Selection files = FileSet("C:\\WORK\\LETTERS", {"ANN.TXT", "BOB.TXT"});
    BackupFiles(*form, files, "A:\\");
  }

  std::string image_;
  std::string mountPoint_;
  bool mounted_ = false;
};

class FatFloppy : public FloppyFixture, public ::testing::WithParamInterface<FloppyDeclaration> {
 protected:
  void SetUp() override { MountFloppy(GetParam().deviceGiven); }
};

TEST_P(FatFloppy, TheSecondRunFindsNothingAndAChangedFileIsTheOnlyOneCopied) {
  ASSERT_TRUE(IsOnFatMedia("A:\\"));
  ASSERT_EQ(GetVolumeLabel("A:\\"), "LETTERS");
  ExpectBac([](frmBac& bac) {
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("ANN.TXT", "BOB.TXT"));
    bac.cmdOk_Click();
  });
  BackUpLetters();
  EXPECT_EQ(t.read("A:\\ANN.TXT"), "Dear Ann");

  t.ui().ExpectMsgBox("There is no files to backup from\r\rC:\\WORK\\LETTERS\rto\rA:", mb::kOkOnly, "", mb::kOk);
  BackUpLetters();

  t.file("C:\\WORK\\LETTERS\\BOB.TXT", "Dear Bob, again", kStamp + 11);
  ExpectBac([](frmBac& bac) {
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("BOB.TXT"));
    EXPECT_EQ(bac.lblBytes->text(), "7 bytes");
    bac.cmdOk_Click();
  });
  BackUpLetters();
  EXPECT_EQ(t.read("A:\\BOB.TXT"), "Dear Bob, again");
}

TEST_P(FatFloppy, ALargerSetFindsNothingTheSecondTimeToo) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("NOTE" + std::to_string(i) + ".TXT");
    t.file("C:\\WORK\\LETTERS\\" + names.back(), "note " + std::to_string(i), kStamp + 2 * i + 1);
  }
  const auto backUp = [&] {
    const Selection files = FileSet("C:\\WORK\\LETTERS", names);
    BackupFilesDirect(*form, files, "A:\\");
  };
  backUp();
  EXPECT_EQ(t.read("A:\\NOTE39.TXT"), "note 39");
  t.ui().ExpectMsgBox("There is no files to backup from\r\rC:\\WORK\\LETTERS\rto\rA:", mb::kOkOnly, "", mb::kOk);
  backUp();
}

TEST_P(FatFloppy, TheLabelReadFromTheImageIsChecked) {
  t.file("C:\\WORK\\OTHER\\X.TXT", "x", kStamp);
  t.ui().ExpectMsgBox("DiskLabel not correct!\rContinue ?", mb::kYesNo | mb::kQuestion, "", mb::kNo);
  const Selection files = FileSet("C:\\WORK\\OTHER", {"X.TXT"});
  BackupFiles(*form, files, "A:\\");
  EXPECT_FALSE(t.exists("A:\\X.TXT"));
}

TEST_P(FatFloppy, TheFloppyRestoresToTheDirectoryOfItsLabel) {
  ExpectBac([](frmBac& bac) { bac.cmdOk_Click(); });
  BackUpLetters();
  testing::WriteHostFile(t.settingsHost() + "/Tree-C.dat", "C:\\WORK\r\nC:\\WORK\\LETTERS\r\n");
  std::filesystem::remove(t.host("C:\\WORK\\LETTERS\\ANN.TXT"));

  t.platform().ChDrive('A');
  t.platform().ChDir("A:\\");
  probe().Dir1->setPath("A:\\");
  // The label is no file of the listing: every name selected is a backed-up file.
  EXPECT_THAT(EntriesOf(probe().List1), UnorderedElementsAre("ANN.TXT", "BOB.TXT"));
  probe().List1->setAllSelected(true);
  t.ui().ExpectModal("frmSelectFD", [](ModalForm& f) {
    auto& s = dynamic_cast<frmSelectFD&>(f);
    EXPECT_EQ(s.Dir1->path(), "C:\\WORK\\LETTERS");
    s.cmdOk_Click();
  });
  ExpectBac([](frmBac& bac) {
    EXPECT_THAT(EntriesOf(bac.ListBac), ElementsAre("ANN.TXT")) << "BOB.TXT on the disk is as new as the floppy's";
    bac.cmdOk_Click();
  });
  form->RunCommand(Command::Bac);
  EXPECT_EQ(t.read("C:\\WORK\\LETTERS\\ANN.TXT"), "Dear Ann");
}

INSTANTIATE_TEST_SUITE_P(Declarations, FatFloppy,
                         ::testing::Values(FloppyDeclaration{"DeviceGiven", true},
                                           FloppyDeclaration{"DriveMapMounted", false}),
                         [](const ::testing::TestParamInfo<FloppyDeclaration>& info) { return info.param.name; });

// The floppy with the program, and so fusefat mounted by it, in a time zone.
class FatFloppyInZone : public FloppyFixture, public ::testing::WithParamInterface<Zone> {
 protected:
  void SetUp() override {
    testing::ExpectZoneLoaded(GetParam());
    MountFloppy(true);
  }
  testing::ScopedTimeZone zone_{GetParam().tz};
};

// Each of kMoments a file of C:\WORK\LETTERS named by its place: T0.TXT and on.
std::vector<std::string> MomentFiles(testing::TestDrives& t) {
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(kMoments); ++i) {
    names.push_back("T" + std::to_string(i) + ".TXT");
    t.file("C:\\WORK\\LETTERS\\" + names.back(), "moment " + std::to_string(i), kMoments[i].time);
  }
  return names;
}

const DirEntry& EntryNamed(const std::vector<DirEntry>& listing, const std::string& name) {
  static const DirEntry none;
  const auto it = std::find_if(listing.begin(), listing.end(), [&](const DirEntry& e) { return e.name == name; });
  return it == listing.end() ? none : *it;
}

// Whether FAT holds the moment as it is: an even second after its first year (1981 on).
bool FatHolds(int64_t time) { return time % 2 == 0 && time >= 347155200; }

TEST_P(FatFloppyInZone, ASecondRunFindsNothingAndACopyListsWithItsSourcesTime) {
  const std::vector<std::string> names = MomentFiles(t);
  const auto backUp = [&] { BackupFilesDirect(*form, FileSet("C:\\WORK\\LETTERS", names), "A:\\"); };
  backUp();
  const std::vector<DirEntry> copies = ListMatching("A:\\*.*");
  const std::vector<DirEntry> sources = ListMatching("C:\\WORK\\LETTERS\\*.*");
  const TextWidth letters = [](std::string_view text) { return static_cast<double>(text.size()); };
  int compared = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(kMoments[i].name);
    if (!FatHolds(kMoments[i].time)) continue;
    struct stat st {};
    ASSERT_EQ(stat(t.host("C:\\WORK\\LETTERS\\" + names[i]).c_str(), &st), 0);
    EXPECT_EQ(FormatDateTime(EntryNamed(copies, names[i]).mtime), FormatDateTime(st.st_mtim.tv_sec));
    EXPECT_EQ(DetailsLine(EntryNamed(copies, names[i]), letters), DetailsLine(EntryNamed(sources, names[i]), letters));
    ++compared;
  }
  EXPECT_GE(compared, 8);
  t.ui().ExpectMsgBox("There is no files to backup from\r\rC:\\WORK\\LETTERS\rto\rA:", mb::kOkOnly, "", mb::kOk);
  backUp();

  // Every source changed two seconds later is newer than its copy, in the hours that come
  // twice in autumn too; a time before 1980 and two seconds is still older than 1980.
  std::vector<std::string> changed;
  for (size_t i = 0; i < names.size(); ++i) {
    t.file("C:\\WORK\\LETTERS\\" + names[i], "moment " + std::to_string(i) + ", changed", kMoments[i].time + 2);
    if (kMoments[i].time != 0) changed.push_back(names[i]);
  }
  ExpectBac([&](frmBac& bac) {
    EXPECT_EQ(EntriesOf(bac.ListBac), changed);
    bac.cmdCancel_Click();
  });
  BackupFiles(*form, FileSet("C:\\WORK\\LETTERS", names), "A:\\");
}

INSTANTIATE_TEST_SUITE_P(Zones, FatFloppyInZone, ::testing::ValuesIn(testing::kZones), testing::ZoneName);

}  // namespace
}  // namespace dovra
