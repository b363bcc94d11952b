/*
 * Takes the directories listed in BAC.DIR through a backup one at a time, between the hard disk
 * and a floppy or onto the ZIP drive. Each run button hands RunOverDirectories a question, a check
 * of the hard-disk directory and a copy step, and the loop asks for the disk between check and
 * copy. The copy steps pass the files to the backup engine, with one BackupRecord for the whole
 * run. While running_ is set the window refuses to close, and together with BackupActivity it
 * decides which buttons are enabled. Form_Load has to come before a ZIP run, because it finds the
 * drive letter.
 */
#include "backup/frm_sp_bac.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "backup/backup_activity.h"
#include "backup/backup_commands.h"
#include "backup/backup_engine.h"
#include "backup/backup_record.h"
#include "backup/backup_set.h"
#include "backup/bac_dir.h"
#include "backup/frm_init_bac.h"
#include "backup/tree_backup.h"
#include "core/drive_services.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "dialogs/fit_caption.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/main_window_port.h"
#include "toolkit/image_list.h"
#include "toolkit/list_box.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

// The floppy of the special backup, whatever BAC.DIR's first line says.
constexpr const char* kFloppyRoot = "A:\\";

ClockTime LocalTime() {
  // One reading serves all six fields, so date and time cannot come from either side of midnight.
  const QDateTime now = QDateTime::currentDateTime();
  return ClockTime{now.date().year(), now.date().month(), now.date().day(),
                   now.time().hour(), now.time().minute(), now.time().second()};
}

// A small picture of a disk at the top left of a frame.
void AddDiskPicture(QGroupBox* frame, int picture) {
  auto* image = new QLabel(frame);
  image->setScaledContents(true);
  PlaceTwips(image, 1200 - 360, 120, 240, 240);
  // The pixmap is asked for at the label's size, so the label has to be placed first.
  image->setPixmap(ImageDisks().icon(picture).pixmap(image->size()));
}

// Creates `typedDir` (as BAC.DIR names it) and the folders above it that are missing; one
// that is there in another case is taken.
void MakeDirectory(const std::string& typedDir) {
  const std::string dir = platform().DiskSpelling(typedDir);
  for (const std::string& ancestor : AncestorsBelowRoot(dir)) {
    // Folders that exist are passed over, so only the gap in the path is filled before the
    // directory itself is made.
    if (!ProbeDrive(ancestor, false, NameFrom::kListing)) MkDir(ancestor);
  }
  MkDir(dir);
}

// The hard-disk directory of a run from the hard disk must be there; the run goes on
// without it.
bool SourceIsThere(const std::string& dir) {
  if (ProbeDrive(dir, false, NameFrom::kTyped)) return true;
  platform().ui().MsgBox(MissingSourceText(dir), mb::kOkOnly | mb::kExclamation, {});
  return false;
}

// The hard-disk directory a floppy goes back to is made when the user wants it.
bool TargetIsThere(const std::string& dir) {
  if (ProbeDrive(dir, false, NameFrom::kTyped)) return true;
  // Any answer but Yes returns false, and RunOverDirectories then skips the directory without
  // asking for its disk.
  if (platform().ui().MsgBox(MissingTargetQuestion(dir), mb::kYesNo | mb::kQuestion, {}) != mb::kYes) return false;
  MakeDirectory(dir);
  return true;
}

// Marks a run of the dialog for its scope.
class RunScope {
 public:
  RunScope(bool& running, std::function<void()> changed) : running_(running), changed_(std::move(changed)) {
    running_ = true;
    // Called after the flag has changed, here and in the destructor, because UpdateButtons reads
    // the flag.
    changed_();
  }
  // Runs on every way out of the run, Cancel and exceptions included, so the buttons cannot stay
  // disabled.
  ~RunScope() {
    running_ = false;
    changed_();
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  // A reference to the dialog's own flag, so the dialog must outlive the scope; closeEvent sees to
  // that by refusing to close while the flag is set.
  bool& running_;
  std::function<void()> changed_;
};

}  // namespace

frmSp_Bac& frmSp_Bac::Open(MainWindowPort& window) {
  for (frmSp_Bac* open : window.Window().findChildren<frmSp_Bac*>()) {
    // A closed dialog remains a child of the main window until the event loop deletes it, so it
    // has to be passed over here.
    if (!open->unloaded_) return *open;
  }
  return *new frmSp_Bac(window);
}

frmSp_Bac::frmSp_Bac(MainWindowPort& window) : QDialog(&window.Window()), window_(window), clock_(LocalTime) {
  setObjectName("frmSp_Bac");
  setWindowTitle("Special back up");
  setModal(false);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  setPalette(grey);
  setAutoFillBackground(true);
  setFont(ScreenFont(FontSpec{"MS Sans Serif", 7.8, true, false}));

  lblDate = new QLabel(this);
  lblDate->setFont(ScreenFont(FontSpec{"MS Sans Serif", 7.8, true, false}));
  PlaceTwips(lblDate, 120, 120, 2000, 252);
  Label1 = new QLabel("Select dirs you don't want to back up!", this);
  PlaceTwips(Label1, 240, 360, 2916, 252);
  FitCaption(Label1);
  List1 = new ListBox(this);
  PlaceTwips(List1, 120, 600, 3132, 2160);

  Frame1 = new QGroupBox("A:", this);
  PlaceTwips(Frame1, 3360, 480, 1332, 1332);
  AddDiskPicture(Frame1, 1);
  cmdC_to_A = new QPushButton("  -->  Floppy", Frame1);
  PlaceTwips(cmdC_to_A, 120, 360, 1092, 372);
  cmdA_2_C = new QPushButton("-->  Hard", Frame1);
  PlaceTwips(cmdA_2_C, 120, 840, 1092, 372);

  Frame2 = new QGroupBox(this);
  PlaceTwips(Frame2, 3360, 1920, 1332, 852);
  AddDiskPicture(Frame2, 4);
  cmdToZip = new QPushButton(Frame2);
  PlaceTwips(cmdToZip, 120, 360, 1092, 372);

  cmdChangeDir = new QPushButton("change &BAC Directories", this);
  PlaceTwips(cmdChangeDir, 120, 3000, 2292, 372);
  cmdCancel = new QPushButton("Cancel", this);
  PlaceTwips(cmdCancel, 3360, 3000, 1332, 372);
  // Qt would otherwise let the button with the focus take over Enter; this way it stays with the
  // default button set below.
  for (QPushButton* button : {cmdC_to_A, cmdA_2_C, cmdToZip, cmdChangeDir, cmdCancel}) button->setAutoDefault(false);
  cmdC_to_A->setDefault(true);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);

  Ui& ui = platform().ui();
  // The handler is copied into the slot because the slot outlives this constructor. RunCommand
  // stands between handler and event loop, so that a failure is told to the user.
  auto guarded = [&ui](std::function<void()> handler) { return [&ui, handler] { RunCommand(ui, handler); }; };
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  connect(cmdC_to_A, &QPushButton::clicked, this, guarded([this] { cmdC_to_A_Click(); }));
  connect(cmdA_2_C, &QPushButton::clicked, this, guarded([this] { cmdA_2_C_Click(); }));
  connect(cmdToZip, &QPushButton::clicked, this, guarded([this] { cmdToZip_Click(); }));
  connect(cmdChangeDir, &QPushButton::clicked, this, guarded([this] { cmdChangeDir_Click(); }));
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  // Backups started elsewhere also change what may be clicked here. Naming this dialog as the
  // receiver makes Qt drop the connection when it is deleted.
  connect(&BackupActivity::instance(), &BackupActivity::runningChanged, this, [this] { UpdateButtons(); });

  move(TwipsToPixelsX(1092), TwipsToPixelsY(2412));
  setFixedSize(TwipsToPixelsX(4728), TwipsToPixelsY(3456));

  RunCommand(ui, [this] { Form_Load(); });
  Timer1->start();
}

void frmSp_Bac::Form_Load() {
  List1->clear();
  Timer1_Timer();
  zipLetter_ = ZipDriveLetter();
  cmdToZip->setText(QString::fromStdString(ZipButtonCaption(zipLetter_)));
  // Must follow the drive lookup, since the ZIP button is enabled only with a letter.
  UpdateButtons();
  Frame2->setTitle(QString::fromStdString(ZipFrameCaption(zipLetter_)));
  Frame1->setTitle("A:");
  // Read last because it can throw: by then the date, captions and buttons are set, and the list
  // is empty.
  List1->addItems(ReadBacDir(BacDirPath()).directories);
}

void frmSp_Bac::Timer1_Timer() {
  lblDate->setText(QString::fromStdString(DateLabelText(clock_())));
  lblDate->adjustSize();
}

void frmSp_Bac::SetClock(std::function<ClockTime()> clock) {
  clock_ = std::move(clock);
  // Shows the new clock at once instead of at the next tick.
  Timer1_Timer();
}

frmSp_Bac::DiskAnswer frmSp_Bac::AskForDisk(const std::string& question, const std::string& title,
                                            const std::string& root) {
  for (;;) {
    const int answer = platform().ui().MsgBox(question, mb::kYesNoCancel | mb::kInformation, title);
    if (answer == mb::kCancel) return DiskAnswer::kCancel;
    if (answer != mb::kYes) return DiskAnswer::kNo;
    // A Yes with the drive not ready falls through to the same question again, without a limit.
    if (DriveReady(root, false)) return DiskAnswer::kYes;
  }
}

bool frmSp_Bac::RunOverDirectories(const std::function<std::string(const std::string&)>& question,
                                   const std::string& title, const std::string& root,
                                   const std::function<bool(const std::string&)>& prepare,
                                   const std::function<bool(const std::string&)>& backUp) {
  const RunScope run(running_, [this] { UpdateButtons(); });
  Ui& ui = platform().ui();
  // The list as it stands when the run begins, selection included.
  std::vector<std::string> dirs;
  for (int i = 0; i < List1->listCount(); ++i) {
    // With C:\LETTERS, C:\PHOTOS and C:\TAXES listed and C:\PHOTOS selected, the run covers
    // C:\LETTERS and C:\TAXES.
    if (!List1->selected(i)) dirs.push_back(List1->list(i));
  }
  for (const std::string& dir : dirs) {
    // Starts false so that a failing check, which RunCommand tells, skips the directory.
    bool ready = false;
    RunCommand(ui, [&] { ready = prepare(dir); });
    if (!ready) continue;
    const DiskAnswer answer = AskForDisk(question(dir), title, root);
    if (answer == DiskAnswer::kCancel) return false;
    if (answer == DiskAnswer::kNo) continue;
    // Starts true, the opposite of ready: a failing copy leaves it true and the run goes on with
    // the next directory.
    bool goOn = true;
    RunCommand(ui, [&] { goOn = backUp(dir); });
    if (!goOn) return false;
  }
  // Also reached when the list is empty or every disk was answered with No; only a Cancel gives
  // false.
  return true;
}

Selection frmSp_Bac::FilesOf(const std::string& dir) {
  File1.setPattern("*.*");
  File1.setPath(dir);
  File1.refresh();
  return Selection(dir, File1.entries());
}

bool frmSp_Bac::BackUpToFloppy(const std::string& dir, BackupObserver& record) {
  const Selection files = FilesOf(dir);
  // Each directory a set of its own: Stop in frmBac leaves only this one out.
  BackupFiles(window_, files, kFloppyRoot, CommandCall(BackupKind::kSpecialToFloppy, &record), File1.leftOut());
  return true;
}

bool frmSp_Bac::RestoreFromFloppy(const std::string& dir, BackupObserver& record) {
  // The disk for C:\DATA\LETTERS must be labelled LETTERS; a label of Letters brings up the
  // question.
  const std::string name = DirName(dir);
  const std::string label = GetVolumeLabel(kFloppyRoot);
  // Case counts here: the way to the hard disk asks even where the engine would not.
  if (label != name) {
    const int answer = platform().ui().MsgBox(WrongLabelQuestion(label, name), mb::kYesNoCancel | mb::kQuestion, {});
    if (answer == mb::kCancel) return false;
    // No skips only this disk, so the result is true; Cancel above ends the whole run.
    if (answer != mb::kYes) return true;
  }
  const Selection files = FilesOf(kFloppyRoot);
  BackupFiles(window_, files, dir, CommandCall(BackupKind::kSpecialFromFloppy, &record), File1.leftOut());
  return true;
}

void frmSp_Bac::cmdC_to_A_Click() {
  // Declared outside the run because the copy step holds it by reference for every directory.
  BackupRecord record;
  RunOverDirectories(ToFloppyQuestion, {}, kFloppyRoot, SourceIsThere,
                     [this, &record](const std::string& dir) { return BackUpToFloppy(dir, record); });
  window_.MarkDriveButton();
}

void frmSp_Bac::cmdA_2_C_Click() {
  BackupRecord record;
  RunOverDirectories(FromFloppyQuestion, {}, kFloppyRoot, TargetIsThere,
                     [this, &record](const std::string& dir) { return RestoreFromFloppy(dir, record); });
  window_.MarkDriveButton();
}

void frmSp_Bac::cmdToZip_Click() {
  // Kept because the run moves the main window from directory to directory.
  const std::string treePath = window_.ShownFolder();
  BackupRecord record;
  const bool completed = RunOverDirectories(ToZipQuestion, kToZipTitle, zipLetter_ + ":\\", SourceIsThere,
                                            [this, &record](const std::string& dir) {
                                              // BackupTreeToZip takes its start directory from the
                                              // main window, so the window has to show this one
                                              // first.
                                              window_.ShowFolder(dir);
                                              BackupTreeToZip(window_, CommandCall(BackupKind::kSpecialToZip,
                                                                                   &record));
                                              // BackupTreeToZip returns no result, so a tree the
                                              // user stopped counts as done and the next disk is
                                              // asked for.
                                              return true;
                                            });
  if (!completed) return;
  window_.ShowFolder(treePath);
  window_.MarkDriveButton();
}

void frmSp_Bac::cmdChangeDir_Click() {
  {
    frmInitBac init(this);
    platform().ui().ShowModal(init);
  }
  // Runs after Cancel in that dialog too, and rebuilding the list drops the selections made
  // before.
  Form_Load();
}

void frmSp_Bac::cmdCancel_Click() { close(); }

// Escape goes through the button because Qt ignores click() on a disabled one, which keeps Escape
// without effect during a run.
void frmSp_Bac::reject() { cmdCancel->click(); }

// The close box and Cancel unload the dialog, except in the middle of one of its runs.
void frmSp_Bac::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  // From here on Open makes a new dialog instead of returning this one.
  unloaded_ = true;
  Timer1->stop();
  event->accept();
  // Deletion waits for the event loop, as the click handler of a child button may still be on the
  // stack.
  deleteLater();
}

void frmSp_Bac::UpdateButtons() {
  // running_ also covers the time spent on questions between two copies; BackupActivity covers
  // copies started elsewhere.
  const bool runsFree = !running_ && !BackupActivity::instance().running();
  cmdC_to_A->setEnabled(runsFree);
  cmdA_2_C->setEnabled(runsFree);
  cmdToZip->setEnabled(runsFree && !zipLetter_.empty());
  // A backup started elsewhere leaves these two enabled; only this dialog's own run blocks them.
  cmdChangeDir->setEnabled(!running_);
  cmdCancel->setEnabled(!running_);
}

}  // namespace dovra
