#pragma once
// frmBac, "Back up service": the files of one backup set, of which the user selects those
// not to back up while the net bytes follow; Ok checks the free space and copies the rest.
// Loaded once per main window and afterwards only hidden, so AllMarked lasts between runs.

#include <QDialog>
#include <cstdint>
#include <string>

#include "backup/backup_run.h"
#include "backup/backup_set.h"
#include "core/platform/ui.h"

class QLabel;
class QPushButton;

namespace dovra {

class ListBox;
class Panel3D;

class frmBac : public QDialog, public ModalForm {
  Q_OBJECT

 public:
  // The dialog of `owner` (the main window), created at the first call.
  static frmBac& Load(QWidget& owner);

  QLabel* Label1;
  QLabel* lblBytes;
  ListBox* ListBac;  // the names of the set's entries, in its order
  Panel3D* frameProCent;
  Panel3D* lblProCent;
  QLabel* lblSource;
  QLabel* Label2;
  QLabel* lblTarget;
  QPushButton* cmdAll;
  QPushButton* cmdCancel;
  QPushButton* cmdStop;
  QPushButton* cmdOk;

  int64_t TotalBytes = 0;
  int64_t NeededBytes = 0;
  bool AllMarked = false;

  // Empties the list and forgets the set.
  void ClearSet();
  // Shows a new set of `run` (its directories ending in a backslash) to be copied as `call`
  // says: the names of its files, none selected, lblBytes its net total.
  void ShowSet(const BackupRunInfo& run, BackupSet set, const BackupCall& call);
  // The set as it stands: after Ok the entries that were not selected.
  const BackupSet& set() const { return set_; }
  // What the last Ok copied; after Cancel nothing, and cancelled.
  const BackupOutcome& outcome() const { return outcome_; }

  std::string FormName() const override { return "frmBac"; }
  // Shows the dialog modally; returns when it hides itself.
  void RunModal() override;

  // What showing the dialog does: in the no-list mode (the call's options) it runs Ok, which
  // runs again after each Retry of the not-enough-space message.
  void Form_Shown();
  void ListBac_Click();
  void cmdAll_Click();
  // Checks the room and copies the entries that are not selected; ignored while copying.
  void cmdOk_Click();
  void cmdCancel_Click();
  // Requests the stop of the set's call (while copying, the file in work stops at once and
  // nothing more is copied), then what Cancel does.
  void cmdStop_Click();

  // Whether Ok is copying now.
  bool copying() const { return copying_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape and the close box press Cancel.
  void reject() override;

 private:
  explicit frmBac(QWidget* parent);
  // One Ok: false when the not-enough-space message was answered with Retry.
  bool OkOnce();
  void KeepUnselected();
  void CopyKept();
  void ShowNeeded();
  // The heading and the byte figure side by side, room kept for a figure of `widestBytes`:
  // the heading drawn smaller where this system's face runs too wide, and both as tall as
  // an accented capital needs.
  void LayHeadingRow(int64_t widestBytes);

  bool copying_ = false;
  BackupRunInfo run_;
  BackupSet set_;
  BackupCall call_;
  BackupOutcome outcome_;
};

}  // namespace dovra
