/*
 * Keeps one directory selector per owner window and reuses it. Load finds or makes it, RunModal
 * shows it, and OK, Cancel and Esc end in Close, which sets Tag and makes StartDir current again,
 * while the chosen folder stays in Dir1 for the caller. Dir1's path is the state the rest follows:
 * clicks on the tree or the drive bar set it, and Dir1_Change brings the path panel and the label
 * after it. Form_Paint reads the tree again when the form is shown or activated.
 */
#include "dialogs/frm_select_fd.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "dialogs/select_fd_logic.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/drive_bar.h"
#include "mainwin/drive_bar_logic.h"
#include "mainwin/file_list_logic.h"
#include "mainwin/label_limits.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/form_palette.h"
#include "toolkit/image_list.h"
#include "toolkit/qt_ui.h"
#include "toolkit/panel3d.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

const FontSpec kFormFont{"MS Sans Serif", 7.8, true, false};
constexpr int kDesignButtons = 10;

// The label of the path's drive; empty when the drive does not answer (the selector still
// opens, and a drive button reads the label again).
std::string LabelOrEmpty(const std::string& path) {
  try {
    return GetVolumeLabel(path);
  } catch (const DosError&) {
    return {};
  }
}

// Where the tree goes when its drive went: the start drive's current directory, C:'s when
// that drive went too, else the current directory.
std::string FallbackDirectory(const std::string& startDir) {
  const DriveTable& drives = platform().drives();
  // With a start directory on D: the letters tried are D, then C; with none, C is tried twice to
  // the same effect.
  for (const char letter : {startDir.empty() ? 'C' : startDir[0], 'C'}) {
    if (drives.isReady(letter)) return platform().CurDir(letter);
  }
  return platform().CurDir();
}

}  // namespace

frmSelectFD& frmSelectFD::Load(QWidget& owner) {
  // The name must equal the one the constructor sets, or each call would build another selector.
  if (auto* loaded = owner.findChild<frmSelectFD*>("frmSelectFD", Qt::FindDirectChildrenOnly)) return *loaded;
  auto* form = new frmSelectFD(owner);
  // Runs once in the selector's life, so StartDir stays the directory that was current at the
  // first Load.
  form->Form_Load();
  return *form;
}

void frmSelectFD::MountsChanged(QWidget& owner, char toldGone) {
  auto* loaded = owner.findChild<frmSelectFD*>("frmSelectFD", Qt::FindDirectChildrenOnly);
  if (!loaded) return;
  // The order matters: the bar must have its new buttons and the tree its final drive before the
  // matching button can be pressed.
  RunSteps(platform().ui(), {
                                [loaded] { loaded->Toolbar1->Build(); },
                                [loaded, toldGone] { loaded->LeaveGoneDrive(toldGone); },
                                [loaded] { loaded->MarkDriveButton(); },
                            });
}

void frmSelectFD::LeaveGoneDrive(char toldGone) {
  const std::string path = Dir1->path();
  if (!path.empty() && platform().drives().find(path[0])) return;
  const std::string instead = FallbackDirectory(StartDir);
  Dir1->setPath(instead);
  ShowLabelOf(instead);
  const char gone = path.empty() ? 0 : path[0];
  // The message is left out only when both drives match: if the main window told of E and the tree
  // moved to C, it still appears when the current drive is D.
  const bool toldAlready = gone == toldGone && instead[0] == platform().CurrentDrive();
  if (isVisible() && gone && !toldAlready) platform().ui().MsgBox(DriveGoneText(gone, instead[0]), mb::kExclamation);
}

frmSelectFD::frmSelectFD(QWidget& owner) : QDialog(&owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmSelectFD");
  setWindowTitle("Directory Selecter");
  setPalette(GreyFormPalette(palette()));
  setAutoFillBackground(true);
  const QFont formFont = ScreenFont(kFormFont);
  setFont(formFont);

  Toolbar1 = new DriveBar(kDesignButtons, this);
  PlaceTwips(Toolbar1, 120, 0, 3852, 552);

  lblPath = new Panel3D(this);
  PlaceTwips(lblPath, 120, 600, 3972, 252);

  // The selector shows no files: a folder of many is read at the cost of its subfolders.
  Dir1 = new DirListBox(this, DirListBox::Reading::kSubfoldersOnly);
  Dir1->setListFont(formFont);
  PlaceTwips(Dir1, 120, 960, 2532, 3048);

  Volume = new QLabel("Volume", this);
  QPalette greyText = Volume->palette();
  greyText.setColor(QPalette::WindowText, QColor(128, 128, 128));
  Volume->setPalette(greyText);
  PlaceTwips(Volume, 3120, 960, 1212, 372);

  lblVolume = new Panel3D(this);
  PlaceTwips(lblVolume, 2880, 1200, 1212, 372);

  cmdCreateDir = new QPushButton(this);
  cmdCreateDir->setIcon(ClosedFolderIcon());
  cmdCreateDir->setToolTip("New directory");
  cmdCreateDir->setAutoDefault(false);
  PlaceTwips(cmdCreateDir, 2880, 2760, 276, 276);
  // Reads the button's size, so it must follow PlaceTwips.
  cmdCreateDir->setIconSize(cmdCreateDir->size() * 3 / 4);

  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setAutoDefault(false);
  PlaceTwips(cmdCancel, 2880, 3120, 1212, 432);

  cmdOk = new QPushButton("&OK", this);
  cmdOk->setDefault(true);
  PlaceTwips(cmdOk, 2880, 3600, 1212, 372);

  move(TwipsToPixelsX(2016), TwipsToPixelsY(1392));
  setFixedSize(TwipsToPixelsX(4248), TwipsToPixelsY(4212));
  // Comes last, since it connects the controls and puts the event filter on the children that
  // exist by then.
  ConnectHandlers();
}

void frmSelectFD::ConnectHandlers() {
  // The returned closure holds its own copy of the handler, which outlives this function. Signals
  // that carry an index cannot use it and wrap RunCommand themselves.
  auto guarded = [](std::function<void()> handler) { return [handler] { RunCommand(platform().ui(), handler); }; };
  connect(cmdOk, &QPushButton::clicked, this, guarded([this] { cmdOk_Click(); }));
  connect(cmdCancel, &QPushButton::clicked, this, guarded([this] { cmdCancel_Click(); }));
  connect(cmdCreateDir, &QPushButton::clicked, this, guarded([this] { cmdCreateDir_Click(); }));
  connect(lblVolume, &Panel3D::clicked, this, guarded([this] { lblVolume_Click(); }));
  connect(Dir1, &DirListBox::change, this, guarded([this] { Dir1_Change(); }));
  connect(Dir1, &DirListBox::clicked, this,
          [this](int i) { RunCommand(platform().ui(), [this, i] { Dir1_Click(i); }); });
  connect(Toolbar1, &PictureToolbar::buttonClick, this,
          [this](int i) { RunCommand(platform().ui(), [this, i] { Toolbar1_ButtonClick(i); }); });
  // Enter is OK wherever the focus is, except on another button, which Enter presses.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (qobject_cast<QPushButton*>(child) == nullptr) child->installEventFilter(this);
  }
}

void frmSelectFD::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void frmSelectFD::RunModal() {
  const DrivesMayChangeHere choosing;
  exec();
}

// Presses no drive button; showEvent does that later through Form_Paint.
void frmSelectFD::Form_Load() {
  StartDir = platform().CurDir();
  Dir1->setPath(StartDir);
  ShowLabelOf(StartDir);
  ShowSelectedPath();
  ZipDriveLetter();
  Toolbar1->Build();
}

void frmSelectFD::MarkDriveButton() {
  if (!Dir1->path().empty()) Toolbar1->Press(Dir1->path()[0]);
}

void frmSelectFD::Form_Paint() {
  Dir1->refresh();
  MarkDriveButton();
}

void frmSelectFD::ShowSelectedPath() { lblPath->setCaption(SelectedPathCaption(Dir1->path())); }

void frmSelectFD::Dir1_Change() {
  ShowSelectedPath();
  // A caller that puts the tree on another drive (the backup's A:\) must not leave the
  // last drive's label on view: it is how the user tells which disk is in.
  if (!Dir1->path().empty() && Dir1->path()[0] != labelDrive_) ShowLabelOf(Dir1->path());
}

void frmSelectFD::ShowLabelOf(const std::string& path) {
  // Noted before the read: a drive that gives no label counts as shown too, so moving between its
  // folders does not ask it again.
  labelDrive_ = path.empty() ? 0 : path[0];
  lblVolume->setCaption(LabelOrEmpty(path));
}

void frmSelectFD::Dir1_Click(int listIndex) { Dir1->setPath(Dir1->entryPath(listIndex)); }

void frmSelectFD::Toolbar1_ButtonClick(int index) {
  const char drive = Toolbar1->DriveOf(index);
  if (drive == 0) return;
  const std::string path = std::string(1, drive) + ":";
  if (DriveReady(path, true)) {
    // Read again also for the drive on view: its disk may have been swapped.
    ShowLabelOf(path);
    // labelDrive_ already holds this letter, so Dir1_Change finds no difference and does not read
    // the label a second time.
    Dir1->setPath(path);
    return;
  }
  // Reached when the drive is not ready: the tree has not moved, so its own button goes down
  // again.
  MarkDriveButton();
}

void frmSelectFD::lblVolume_Click() {
  const std::string label = platform().ui().InputBox("Please enter new disk label!", "Dovra", lblVolume->caption());
  if (label.empty()) return;
  const std::string path = Dir1->path();
  // The typed label shows at once; the disk's own once the label tool has ended.
  const QPointer<frmSelectFD> form(this);
  // The callback may come after the form was destroyed with its owner; the QPointer is null then
  // and nothing is touched.
  const bool started = RelabelDrive(path, label, [form, path] {
    if (form) RunCommand(platform().ui(), [form, path] { form->lblVolume->setCaption(GetVolumeLabel(path)); });
  });
  if (started) lblVolume->setCaption(label);
}

void frmSelectFD::cmdCreateDir_Click() {
  const std::string name = platform().ui().InputBox("Please enter new directory name ", Dir1->path(), "");
  if (name.empty()) return;
  MkDir(FullPath(Dir1->path(), name));
  Dir1->refresh();
}

void frmSelectFD::cmdOk_Click() { Close("OK"); }

void frmSelectFD::cmdCancel_Click() { Close("Cancel"); }

void frmSelectFD::Close(const std::string& answer) {
  // Set before anything can fail, so the caller reads this use's answer and not the one before.
  Tag = answer;
  try {
    platform().ChDir(StartDir);
  } catch (const DosError& e) {
    platform().ui().MsgBox(e.what(), mb::kCritical);
  }
  // Not reject(): that leads through cmdCancel_Click back into Close and would never end.
  done(answer == "OK" ? Accepted : Rejected);
}

// Esc and the window's close box, which window managers draw whatever the form asks.
void frmSelectFD::reject() { cmdCancel_Click(); }

void frmSelectFD::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RunCommand(platform().ui(), [this] { Form_Paint(); });
}

void frmSelectFD::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange comes on losing activation as well; the tree is read again only when the form
  // becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    RunCommand(platform().ui(), [this] { Form_Paint(); });
  }
}

bool frmSelectFD::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      cmdOk->click();
      // True ends the key here, so the focused control does not act on it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace dovra
