#pragma once
// frmSp_Bac, "Special back up": the backup directories of BAC.DIR and three runs over those
// the user has not selected: hard disk to floppy, floppy back to hard disk, hard disk to
// the ZIP drive. Each directory has its own disk, asked for before its files go through
// the backup engine. Modeless: the main window stays usable beside it.

#include <QDialog>
#include <functional>
#include <string>

#include "backup/sp_bac_texts.h"
#include "core/selection.h"
#include "toolkit/file_list_box.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace dovra {

class BackupObserver;
class ListBox;
class MainWindowPort;

class frmSp_Bac : public QDialog {
  Q_OBJECT

 public:
  // The dialog of the main window that is open, or a new one (loaded, not yet shown).
  static frmSp_Bac& Open(MainWindowPort& window);

  QLabel* lblDate;
  QLabel* Label1;
  ListBox* List1;  // selected directories are left out of every run
  QGroupBox* Frame1;
  QPushButton* cmdC_to_A;  // also the Enter key
  QPushButton* cmdA_2_C;
  QGroupBox* Frame2;
  QPushButton* cmdToZip;
  QPushButton* cmdChangeDir;
  QPushButton* cmdCancel;  // also Escape and the close box
  FileListBox File1;       // the files of one directory
  QTimer* Timer1;

  // Empties the list, sets the date label, the ZIP captions and the list from BAC.DIR
  // (none selected). Throws DosError when BAC.DIR is there but cannot be read.
  void Form_Load();
  void Timer1_Timer();
  // The three runs. Cancel at an insert question ends a run at once; a failure in one
  // directory is told and the run goes on with the next.
  void cmdC_to_A_Click();
  void cmdA_2_C_Click();
  // Leaves the main window on its old directory when the run went through, on the
  // directory last backed up after Cancel.
  void cmdToZip_Click();
  // frmInitBac modally, then Form_Load.
  void cmdChangeDir_Click();
  // Unloads the dialog (it is deleted once control is back in the event loop); ignored in
  // the middle of a run.
  void cmdCancel_Click();

  // The clock of the date label; the system's local time unless a test sets another.
  void SetClock(std::function<ClockTime()> clock);

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  explicit frmSp_Bac(MainWindowPort& window);

  enum class DiskAnswer { kYes, kNo, kCancel };
  // Asks `question` until the drive of `root` is ready (Yes), or No or Cancel.
  DiskAnswer AskForDisk(const std::string& question, const std::string& title, const std::string& root);
  // Runs over the unselected directories of the list in order: `prepare` (false skips the
  // directory), the insert question, then `backUp` (false ends the run). A failure of
  // either is told and ends only its directory. Returns false when Cancel ended the run.
  bool RunOverDirectories(const std::function<std::string(const std::string&)>& question, const std::string& title,
                          const std::string& root, const std::function<bool(const std::string&)>& prepare,
                          const std::function<bool(const std::string&)>& backUp);
  // The files of `dir` as BackupFiles takes them.
  Selection FilesOf(const std::string& dir);
  // One directory of each floppy run, heard of by the run's `record`; false when the user
  // ended the run.
  bool BackUpToFloppy(const std::string& dir, BackupObserver& record);
  bool RestoreFromFloppy(const std::string& dir, BackupObserver& record);
  // While a run of this dialog or any backup copy loop is going, the runs are out of reach;
  // during this dialog's own run also its other buttons and the close box.
  void UpdateButtons();

  MainWindowPort& window_;
  std::string zipLetter_;
  std::function<ClockTime()> clock_;
  bool running_ = false;
  bool unloaded_ = false;
};

}  // namespace dovra
