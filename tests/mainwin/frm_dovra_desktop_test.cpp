// What the main window does for a desktop user: Enter opens a file in the desktop's
// application or starts a program, F2 renames, and a screen reader finds every control named.

#include <sys/stat.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "mainwin/commands.h"
#include "mainwin/drive_bar.h"
#include "mainwin/frm_dovra.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/main_window_probe.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"
#include "toolkit/desktop_opener.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"

namespace dovra {
namespace {

using testing::TestDrives;

// Records the files the desktop was asked to open.
class RecordingOpener : public DesktopOpener {
 public:
  // Stands in for the desktop. The path is noted even when the answer is false, so a test can tell
  // a refused request from one that was never made.
  bool Open(const std::string& hostPath) override {
    opened.push_back(hostPath);
    return answers;
  }
  std::vector<std::string> opened;
  // Set to false to play a desktop that has nothing to open the file with.
  bool answers = true;
};

class DesktopKeysTest : public ::testing::Test {
 protected:
  // Settings are shared between windows, so they are reset before a test builds its own.
  DesktopKeysTest() { testing::ResetSharedSettings(); }

  // The window starts on the current directory, so drive and folder are made current before
  // Form_Load runs. The opener is handed over first too, so that no key can reach the real
  // desktop.
  void Open(const std::string& dir = "C:\\WORK") {
    t.dir(dir);
    t.platform().ChDrive(dir[0]);
    t.platform().ChDir(dir);
    form = std::make_unique<frmDovra>();
    form->SetDesktopOpener(opener);
    form->Form_Load();
  }

  int IndexOf(const std::string& name) const { return probe().IndexOf(name); }
  frmDovraProbe probe() const { return frmDovraProbe(*form); }

  // Moves the list's current entry to `name` and sends the key straight to the list's view.
  // sendEvent returns after the key has been handled, so callers can check the outcome at once.
  // Return carries the text "\r", as a key typed by hand does.
  void PressOn(const std::string& name, int key) {
    probe().List1->setListIndex(IndexOf(name));
    ASSERT_EQ(probe().List1->listIndex(), IndexOf(name)) << name << " is listed";
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QString("\r") : QString());
    QCoreApplication::sendEvent(probe().List1->view(), &press);
  }

  // Declared before the form, because members are destroyed in reverse order: the window must go
  // while its drives and opener still exist.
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
  // Neither the execute bit nor the ending decides alone: README.TXT has the bit and is still
  // opened as a document, while "script" has no ending and starts.
  const Case cases[] = {
      {"report.pdf", "%PDF-1.4\n", 0644, false},
      {"a b*.pdf", "%PDF-1.4\n", 0644, false},
      {"README.TXT", "Read me\n", 0755, false},
      {"RUN.EXE", "#!/bin/sh\n", 0755, true},
      {"script", "#!/bin/sh\n", 0755, true},
  };
  for (const Case& c : cases) {
    t.file(std::string("C:\\WORK\\") + c.name, c.bytes);
    // The mode is set outright, so that the execute bit is the one the case asks for.
    ASSERT_EQ(chmod(t.host(std::string("C:\\WORK\\") + c.name).c_str(), c.mode), 0);
  }
  // "a b*.pdf" matches the name "a bX.pdf" too, which must stay closed.
  t.file("C:\\WORK\\a bX.pdf", "%PDF-1.4\n");
  Open();
  std::vector<std::string> commands;
  // A live letter command, there to catch Enter being passed on to the list's commands.
  form->SetCommand(Command::Copy, [&] { commands.push_back("copy"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opener.opened.clear();
    t.starter().started.clear();
    PressOn(c.name, Qt::Key_Return);
    const std::string host = t.host(std::string("C:\\WORK\\") + c.name);
    if (c.starts) {
      EXPECT_TRUE(opener.opened.empty());
      ASSERT_EQ(t.starter().started.size(), 1u) << "a program starts as a double-click starts it";
      // The program is started by its host path, not by the DOS path shown in the window.
      EXPECT_EQ(t.starter().started[0].command.argv.at(0), host);
    } else {
      EXPECT_TRUE(t.starter().started.empty());
      // Comparing the whole list also proves that "a bX.pdf" was not opened along with "a b*.pdf".
      EXPECT_EQ(opener.opened, std::vector<std::string>{host});
    }
  }
  EXPECT_TRUE(commands.empty()) << "Enter runs none of the list's letter commands";
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(DesktopKeysTest, TheDoubleClickStillStartsOnlyPrograms) {
  t.file("C:\\WORK\\report.pdf", "%PDF-1.4\n");
  Open();
  probe().List1->setListIndex(IndexOf("report.pdf"));
  // Called directly in place of a real double-click. The same file that Enter hands to the desktop
  // must do nothing here.
  form->List1_DblClick();
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(t.starter().started.empty());
  EXPECT_TRUE(t.ui().boxes().empty());
}

TEST_F(DesktopKeysTest, EnterOnAFileThatWentOrWithNoDesktopToAskIsTold) {
  t.file("C:\\WORK\\gone.pdf");
  t.file("C:\\WORK\\report.pdf");
  Open();
  // The expected text is taken from an error thrown with the same code and path, so the test does
  // not repeat the wording.
  const std::string goneReason =
      testing::DosErrorOf([] { ThrowDosError(kErrFileNotFound, "C:\\WORK\\gone.pdf"); }).message;
  // Removed after the listing, so the entry is still in the list when Enter is pressed on it.
  std::remove(t.host("C:\\WORK\\gone.pdf").c_str());
  t.ui().ExpectMsgBox(goneReason, mb::kCritical, "", mb::kOk);
  PressOn("gone.pdf", Qt::Key_Return);
  EXPECT_TRUE(opener.opened.empty());

  opener.answers = false;
  t.ui().ExpectMsgBox("Cannot open C:\\WORK\\report.pdf\rThe desktop has no launcher (xdg-open) to open it with.",
                      mb::kExclamation, "", mb::kOk);
  PressOn("report.pdf", Qt::Key_Return);
  // The desktop was asked once and said no; that answer is what brings up the message.
  EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(DesktopKeysTest, F2RenamesTheSelectionAsTheRenameCommandDoes) {
  t.file("C:\\WORK\\A.TXT");
  Open();
  std::vector<Command> ran;
  // Copy and Delete are made live as well, so a wrong mapping of F2 or F3 would show up in `ran`.
  for (const Command command : {Command::Rename, Command::Copy, Command::Delete}) {
    form->SetCommand(command, [&ran, command] { ran.push_back(command); });
  }
  PressOn("A.TXT", Qt::Key_F2);
  PressOn("A.TXT", Qt::Key_F3);
  EXPECT_EQ(ran, std::vector<Command>{Command::Rename});
}

// --- A screen reader ---

std::string NameOf(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  // A text in place of a name lets a missing interface show as a failed comparison instead of a
  // crash.
  return iface == nullptr ? std::string("(no interface)") : iface->text(QAccessible::Name).toStdString();
}

// The object must have an accessible interface; its result is used without a check.
QAccessible::Role RoleOf(QObject* object) { return QAccessible::queryAccessibleInterface(object)->role(); }

// The roles a screen reader stops at; containers (client areas, scroll areas) it passes by.
bool IsControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::StaticText:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::ProgressBar:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
      return true;
    default:
      return false;
  }
}

// Every visible control below `iface` (not the entries of lists), as "role: name" lines.
void CollectControls(QAccessibleInterface* iface, std::vector<std::string>& unnamed, int& controls) {
  // An invisible object ends the walk for everything below it too.
  if (iface == nullptr || iface->state().invisible) return;
  // A label that shows nothing (the sort mode when the list is not sorted) has nothing to say.
  const auto* label = qobject_cast<const QLabel*>(iface->object());
  if (IsControl(iface->role()) && !(label && label->text().isEmpty())) {
    ++controls;
    // A name of blanks counts as no name, since nothing would be read out.
    if (iface->text(QAccessible::Name).trimmed().isEmpty()) {
      const QObject* object = iface->object();
      // Role number, object name and class go into the entry, so a failure tells which control to
      // look for.
      unnamed.push_back(std::to_string(iface->role()) + " " + (object ? object->objectName().toStdString() +
                                                                       " " + object->metaObject()->className()
                                                                 : std::string()));
    }
    // The walk stops here, so the files and folders listed are not counted as controls.
    if (iface->role() == QAccessible::List || iface->role() == QAccessible::Tree) return;
  }
  for (int i = 0; i < iface->childCount(); ++i) CollectControls(iface->child(i), unnamed, controls);
}

TEST_F(DesktopKeysTest, EveryControlOfTheMainWindowHasAName) {
  t.file("C:\\WORK\\A.TXT", "12345");
  t.dir("C:\\WORK\\SUB");
  Open();
  // Controls of a window that is not shown report themselves invisible, and the walk would skip
  // them all.
  form->show();
  QCoreApplication::processEvents();
  std::vector<std::string> unnamed;
  int controls = 0;
  CollectControls(QAccessible::queryAccessibleInterface(form.get()), unnamed, controls);
  // Without this a walk that found nothing would pass the check for unnamed controls.
  EXPECT_GT(controls, 20) << "the walk reached the window's controls";
  EXPECT_EQ(unnamed, std::vector<std::string>{});

  for (int i = 1; i <= probe().Toolbar2->buttonCount(); ++i) {
    // A separator has no button to ask for a name.
    if (probe().Toolbar2->isSeparator(i)) continue;
    SCOPED_TRACE(probe().Toolbar2->tipText(i));
    EXPECT_EQ(NameOf(probe().Toolbar2->button(i)), probe().Toolbar2->tipText(i));
    EXPECT_EQ(RoleOf(probe().Toolbar2->button(i)), QAccessible::PushButton) << "a command, not a check box";
  }
  std::vector<std::string> drives;
  for (int i = 1; i <= probe().Toolbar1->buttonCount(); ++i) {
    // Buttons without a drive are hidden and must not be read out.
    if (probe().Toolbar1->buttonVisible(i)) drives.push_back(NameOf(probe().Toolbar1->button(i)));
  }
  EXPECT_EQ(drives, (std::vector<std::string>{"Drive A", "Drive C", "Drive E"}));
  EXPECT_EQ(NameOf(probe().List1->view()), "Files");
  EXPECT_EQ(RoleOf(probe().List1->view()), QAccessible::List);
  EXPECT_EQ(NameOf(probe().txtPattern), "File pattern");
  EXPECT_EQ(NameOf(probe().lblVolume), probe().lblVolume->caption());
}

// The panels are read as text, and what is read follows what they show.
TEST_F(DesktopKeysTest, ThePathAndStatusPanelsAreReadAsTheyChange) {
  t.file("C:\\WORK\\A.TXT", "12345");
  t.dir("C:\\WORK\\SUB");
  Open();
  for (Panel3D* panel : {probe().lblPath, probe().lblStatus, probe().lblVolume}) {
    EXPECT_EQ(RoleOf(panel), QAccessible::StaticText);
    EXPECT_EQ(NameOf(panel), panel->caption());
    EXPECT_FALSE(panel->caption().empty());
  }
  EXPECT_NE(NameOf(probe().lblPath).find("C:\\WORK\\*.*"), std::string::npos);
  probe().Dir1->setPath("C:\\WORK\\SUB");
  EXPECT_EQ(NameOf(probe().lblPath), probe().lblPath->caption());
  EXPECT_NE(NameOf(probe().lblPath).find("C:\\WORK\\SUB\\*.*"), std::string::npos);
  probe().Dir1->setPath("C:\\WORK");
  // Kept so that the test proves a change, and not just that name and caption agree.
  const std::string before = NameOf(probe().lblStatus);
  probe().List1->setSelected(0, true);
  // Called as a click on the list would call it, to bring the status line up to date with the
  // selection.
  form->List1_Click();
  EXPECT_NE(NameOf(probe().lblStatus), before);
  EXPECT_EQ(NameOf(probe().lblStatus), probe().lblStatus->caption());
  // One file selected with the five bytes of "12345".
  EXPECT_NE(probe().lblStatus->caption().find(" 1 Selected: 5"), std::string::npos) << probe().lblStatus->caption();
  EXPECT_EQ(RoleOf(probe().lblProCentBar), QAccessible::ProgressBar);
  EXPECT_EQ(NameOf(probe().lblProCentBar), "Progress");
}

}  // namespace
}  // namespace dovra
