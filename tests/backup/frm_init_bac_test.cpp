// The dialog that builds BAC.DIR, on a drive table of temporary folders: what it shows of the
// file, the list editing, Ok and Cancel, and the drive list.

#include "backup/frm_init_bac.h"

#include <filesystem>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/platform/drive_table.h"
#include "tests/support/test_drives.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/option3d.h"

namespace dovra {
namespace {

using testing::ReadHostFile;
using testing::TestDrives;
using testing::WriteHostFile;

// Builds frmInitBac directly on a drive table of temporary folders and works its controls, then
// compares the list and the bytes of BAC.DIR. That file holds a disk letter on its first line and
// one directory on each line after it, all ended by CR LF. The form reads it while being built, so
// a test has to prepare the file and the current directories before it calls Open. The fixture
// counts how often the dialog finished, which tells a closed dialog from one that stayed open.
class InitBacTest : public ::testing::Test {
 protected:
  InitBacTest()
      : t({{'C', kDriveFixed, std::nullopt},
           {'A', kDriveRemovable, std::string("BACKUP")},
           {'D', kDriveFixed, std::nullopt}}) {
    // The dialog starts its tree at the current directory, so this is the path that lblPath shows
    // and cmdAddDir adds unless a test moves on.
    t.dir("C:\\WORK");
    t.platform().ChDir("C:\\WORK");
  }

  // The host's path of C:\DOVRA\BAC.DIR, for writing and reading the raw bytes without going
  // through the platform's calls.
  std::string HostFile() const { return t.settingsHost() + "/BAC.DIR"; }

  // Opens the dialog; `closed` counts how often it finished.
  std::unique_ptr<frmInitBac> Open() {
    auto form = std::make_unique<frmInitBac>();
    // The connection ends with the form, which each test holds in a local variable, so the lambda
    // cannot outlive the fixture it points to.
    QObject::connect(form.get(), &QDialog::finished, [this] { ++closed; });
    return form;
  }

  static std::vector<std::string> Entries(const frmInitBac& form) { return form.Directories(); }

  // The user picks the drive `letter` in Drive1.
  static void ChooseDrive(frmInitBac& form, char letter) {
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    form.Drive1->setCurrentIndex(form.Drive1->findData(QChar(letter)));
    emit form.Drive1->activated(form.Drive1->currentIndex());
  }

  TestDrives t;
  // Shared by all rounds of a test, so loops set it back to 0 before each Open.
  int closed = 0;
};

TEST_F(InitBacTest, LoadShowsTheFileAndTheOptionOfItsFirstLine) {
  // No value in bytes means no file at all, which must look the same as an empty one. The letter
  // is matched exactly: a small "a" turns on neither option, yet the directories below it are
  // still listed, even one that does not exist.
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    bool diskA, diskB;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {"no file", std::nullopt, false, false, {}},
      {"empty file", "", false, false, {}},
      {"disk A", "A\r\nC:\\WORK\r\nC:\\TEMP\r\n", true, false, {"C:\\WORK", "C:\\TEMP"}},
      {"disk B", "B\r\nC:\\WORK\r\n", false, true, {"C:\\WORK"}},
      {"other first line", "a\r\nD:\\GONE\r\n", false, false, {"D:\\GONE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears away the file of the row before; the result is ignored because there may be none.
    std::remove(HostFile().c_str());
    if (c.bytes) WriteHostFile(HostFile(), *c.bytes);
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "Init BAC directories");
    EXPECT_EQ(form->lblPath->text(), "C:\\WORK");
    // Index 0 is disk A and index 1 is disk B.
    EXPECT_EQ(form->optBacDisk[0]->value(), c.diskA);
    EXPECT_EQ(form->optBacDisk[1]->value(), c.diskB);
    EXPECT_EQ(Entries(*form), c.list);
  }
}

TEST_F(InitBacTest, AddingComparesTheTreesPathExactly) {
  // A second folder differing only in case (the platform's own calls would find WORK).
  std::filesystem::create_directory(t.host("C:\\") + "/work");
  auto form = Open();
  form->cmdAddDir->click();
  // The second click finds the same path in the list and adds nothing.
  form->cmdAddDir->click();
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{"C:\\WORK"}));

  // Differs from the first entry only in case and still counts as a new one, because paths are
  // compared letter by letter.
  form->Dir1->setPath("C:\\work");
  EXPECT_EQ(form->lblPath->text(), "C:\\work");
  form->cmdAddDir->click();
  form->Dir1->setPath("C:\\");
  form->cmdAddDir->click();
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{"C:\\WORK", "C:\\work", "C:\\"}));
}

TEST_F(InitBacTest, RemovingTakesTheSelectedEntriesOnly) {
  WriteHostFile(HostFile(), "A\r\nC:\\1\r\nC:\\2\r\nC:\\3\r\nC:\\4\r\nC:\\5\r\n");
  auto form = Open();
  // Rows 1, 2 and 4 are C:\2, C:\3 and C:\5. Two of them are neighbours, so a removal that loses
  // its place when the rows move up would leave one behind.
  for (int row : {1, 2, 4}) form->listBac->setSelected(row, true);
  form->cmdRemoveDir->click();
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{"C:\\1", "C:\\4"}));
  EXPECT_EQ(form->listBac->selCount(), 0);

  form->cmdRemoveDir->click();  // nothing selected
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{"C:\\1", "C:\\4"}));
}

TEST_F(InitBacTest, OkWritesTheLetterAndTheListAndCloses) {
  // The letter written is the option that is on, and A when none is. So an unknown first line is
  // replaced by A while its directories stay, and a B from the file is kept until the user picks
  // A.
  struct Case {
    const char* name;
    std::optional<std::string> before;
    int option;  // -1: the user turns on none
    bool add;
    std::string after;
  };
  const Case cases[] = {
      {"new file, nothing chosen", std::nullopt, -1, false, "A\r\n"},
      {"disk B chosen, one directory", std::nullopt, 1, true, "B\r\nC:\\WORK\r\n"},
      {"odd first line becomes A", "x\r\nC:\\OLD\r\n", -1, true, "A\r\nC:\\OLD\r\nC:\\WORK\r\n"},
      {"B in the file stays B", "B\r\nC:\\OLD\r\n", -1, false, "B\r\nC:\\OLD\r\n"},
      {"B in the file, user picks A", "B\r\n", 0, false, "A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(HostFile().c_str());
    if (c.before) WriteHostFile(HostFile(), *c.before);
    closed = 0;
    auto form = Open();
    if (c.option >= 0) form->optBacDisk[static_cast<size_t>(c.option)]->click();
    if (c.add) form->cmdAddDir->click();
    form->cmdOK->click();
    EXPECT_EQ(ReadHostFile(HostFile()), c.after);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(closed, 1);
  }
  // Checked once after all rows: no write may leave a temporary file beside BAC.DIR.
  EXPECT_TRUE(t.leftoverTemporaries("C:\\DOVRA").empty());
}

TEST_F(InitBacTest, CancelAndTheCloseBoxLeaveTheFileAsItWas) {
  // Each round changes the list and the option before leaving, so the file would differ if
  // anything had been written.
  const std::string before = "B\r\nC:\\ONE\r\nC:\\TWO\r\n";
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    WriteHostFile(HostFile(), before);
    closed = 0;
    auto form = Open();
    form->listBac->setSelected(0, true);
    form->cmdRemoveDir->click();
    form->cmdAddDir->click();
    form->optBacDisk[0]->click();
    if (closeBox) {
      // QDialog turns a close into a rejection only while it is visible, so the form has to be
      // shown first.
      form->show();
      form->close();
    } else {
      form->cmdCancel->click();
    }
    EXPECT_EQ(ReadHostFile(HostFile()), before);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
}

TEST_F(InitBacTest, AFailedWriteIsToldAndTheDialogStaysOpenWithItsList) {
  // A folder of that name makes the write fail on any account, whatever the rights of the user.
  t.dir("C:\\DOVRA\\BAC.DIR");  // a folder where the file should go
  auto form = Open();
  form->cmdAddDir->click();
  const std::string expected = "Path/File access error: C:\\DOVRA\\BAC.DIR";
  // The message must be expected before the click, as it is answered during it. Afterwards the
  // dialog has not finished and its list is intact, so the user can try again.
  t.ui().ExpectMsgBox(expected, mb::kCritical, "", mb::kOk);
  form->cmdOK->click();
  t.ui().VerifyDone();
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{"C:\\WORK"}));
}

TEST_F(InitBacTest, ChoosingADriveShowsItsCurrentDirectory) {
  t.dir("D:\\PROJ\\SUB");
  // Sets the current directory of D alone; C stays the current drive, as the check on Drive1
  // shows.
  t.platform().ChDir("D:\\PROJ");
  auto form = Open();
  // ChooseDrive looks the letter up in the box, so the test stops here if D is not offered.
  ASSERT_GE(form->Drive1->findData(QChar('D')), 0);
  EXPECT_EQ(form->Drive1->currentData().toChar(), QChar('C'));

  ChooseDrive(*form, 'D');
  EXPECT_EQ(form->Dir1->path(), "D:\\PROJ");
  EXPECT_EQ(form->lblPath->text(), "D:\\PROJ");
  form->cmdAddDir->click();
  EXPECT_EQ(Entries(*form), (std::vector<std::string>{"D:\\PROJ"}));
}

TEST_F(InitBacTest, ADriveThatIsNotReadyIsAskedAboutAndGivenUp) {
  auto form = Open();
  // The disk goes out after the dialog has opened, so only the choice of the drive meets the empty
  // drive.
  t.ejectDisk('A');
  t.ui().ExpectMsgBox("Drive A is not ready or corrupt!", mb::kRetryCancel | mb::kExclamation, "", mb::kCancel);
  ChooseDrive(*form, 'A');
  t.ui().VerifyDone();
  // Giving up puts the drive box back to C as well, so that it agrees with the tree.
  EXPECT_EQ(form->Dir1->path(), "C:\\WORK");
  EXPECT_EQ(form->Drive1->currentData().toChar(), QChar('C'));
}

}  // namespace
}  // namespace dovra
