// What the main window does on the keys a desktop user reaches for: Enter opens a file in
// the desktop's application or starts a program, F2 renames.

#include <sys/stat.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListView>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"
#include "toolkit/desktop_opener.h"
#include "toolkit/list_box.h"

namespace dovra {
namespace {

using testing::TestDrives;

// Records the files the desktop was asked to open.
class RecordingOpener : public DesktopOpener {
 public:
  bool Open(const std::string& hostPath) override {
    opened.push_back(hostPath);
    return answers;
  }
  std::vector<std::string> opened;
  bool answers = true;
};

class DesktopKeysTest : public ::testing::Test {
 protected:
  DesktopKeysTest() { testing::ResetSharedSettings(); }

  void Open(const std::string& dir = "C:\\WORK") {
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    form->SetDesktopOpener(opener);
    form->Form_Load();
  }

  int IndexOf(const std::string& name) const {
    for (size_t i = 0; i < form->FileNames.size(); ++i) {
      if (form->FileNames[i] == name) return static_cast<int>(i);
    }
    return -1;
  }

  void PressOn(const std::string& name, int key) {
    form->List1->setListIndex(IndexOf(name));
    ASSERT_EQ(form->List1->listIndex(), IndexOf(name)) << name << " is listed";
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QString("\r") : QString());
    QCoreApplication::sendEvent(form->List1->view(), &press);
  }

  TestDrives t;
  RecordingOpener opener;
  std::unique_ptr<frmDovra> form;
};

TEST_F(DesktopKeysTest, EnterOpensAFileInTheDesktopsApplicationAndStartsAProgram) {
  struct Case {
    const char* name;
    const char* bytes;
    mode_t mode;
    bool starts;  // else opened by the desktop
  };
  const Case cases[] = {
      {"report.pdf", "%PDF-1.4\n", 0644, false},
      {"a b*.pdf", "%PDF-1.4\n", 0644, false},
      {"README.TXT", "Read me\n", 0755, false},
      {"RUN.EXE", "#!/bin/sh\n", 0755, true},
      {"script", "#!/bin/sh\n", 0755, true},
  };
  for (const Case& c : cases) {
    t.file(std::string("C:\\WORK\\") + c.name, c.bytes);
    ASSERT_EQ(chmod(t.host(std::string("C:\\WORK\\") + c.name).c_str(), c.mode), 0);
  }
  // "a b*.pdf" matches the name "a bX.pdf" too, which must stay closed.
  t.file("C:\\WORK\\a bX.pdf", "%PDF-1.4\n");
  Open();
  std::vector<std::string> commands;
  form->SetCommand("mnuCopy", [&] { commands.push_back("copy"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opener.opened.clear();
    t.starter().started.clear();
    PressOn(c.name, Qt::Key_Return);
    const std::string host = t.host(std::string("C:\\WORK\\") + c.name);
    if (c.starts) {
      EXPECT_TRUE(opener.opened.empty());
      ASSERT_EQ(t.starter().started.size(), 1u) << "a program starts as a double-click starts it";
      EXPECT_EQ(t.starter().started[0].command.argv.at(0), host);
    } else {
      EXPECT_TRUE(t.starter().started.empty());
      EXPECT_EQ(opener.opened, std::vector<std::string>{host});
    }
  }
  EXPECT_TRUE(commands.empty()) << "Enter runs none of the list's letter commands";
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(DesktopKeysTest, TheDoubleClickStillStartsOnlyPrograms) {
  t.file("C:\\WORK\\report.pdf", "%PDF-1.4\n");
  Open();
  form->List1->setListIndex(IndexOf("report.pdf"));
  form->List1_DblClick();
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(DesktopKeysTest, EnterOnAFileThatWentOrWithNoDesktopToAskIsTold) {
  t.file("C:\\WORK\\gone.pdf");
  t.file("C:\\WORK\\report.pdf");
  Open();
  const std::string goneReason =
      testing::DosErrorOf([] { ThrowDosError(kErrFileNotFound, "C:\\WORK\\gone.pdf"); }).message;
  std::remove(t.host("C:\\WORK\\gone.pdf").c_str());
  t.ui().ExpectMsgBox(goneReason, mb::kCritical, "", mb::kOk);
  PressOn("gone.pdf", Qt::Key_Return);
  EXPECT_TRUE(opener.opened.empty());

  opener.answers = false;
  t.ui().ExpectMsgBox("Cannot open C:\\WORK\\report.pdf\rThe desktop has no launcher (xdg-open) to open it with.",
                      mb::kExclamation, "", mb::kOk);
  PressOn("report.pdf", Qt::Key_Return);
  EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(DesktopKeysTest, F2RenamesTheSelectionAsTheRenameCommandDoes) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  std::vector<std::string> ran;
  for (const char* item : {"mnuRename", "mnuCopy", "mnuDelete"}) {
    form->SetCommand(item, [&ran, item] { ran.push_back(item); });
  }
  PressOn("A.TXT", Qt::Key_F2);
  PressOn("A.TXT", Qt::Key_F3);
  EXPECT_EQ(ran, std::vector<std::string>{"mnuRename"});
}

}  // namespace
}  // namespace dovra
