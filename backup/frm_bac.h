#pragma once
// frmBac, "Back up service": the files of one backup set, of which the user selects those
// not to back up while the net bytes follow; Ok checks the free space and copies the rest.
// Loaded once per main window and afterwards only hidden, so AllMarked lasts between runs.

#include <QDialog>
#include <cstdint>
#include <string>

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
  ListBox* ListBac;
  ListBox* ListBytes;  // hidden: the net bytes of each ListBac entry, as decimal text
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

  // Empties both lists.
  void ClearSet();
  // Shows a new set: the directories (ending in a backslash), the files with their net
  // bytes, none selected, lblBytes the set's net total.
  void ShowSet(const std::string& sourceDir, const std::string& targetDir, const BackupSet& set);

  std::string FormName() const override { return "frmBac"; }
  // Shows the dialog modally; returns when it hides itself.
  void RunModal() override;

  // What showing the dialog does: in the no-list mode (gNoFileList) it runs Ok, which runs
  // again after each Retry of the not-enough-space message.
  void Form_Shown();
  void ListBac_Click();
  void cmdAll_Click();
  // Checks the room and copies the entries that are not selected; ignored while copying.
  void cmdOk_Click();
  void cmdCancel_Click();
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
  int64_t EntryBytes(int i) const;
  void ShowNeeded();
  // The heading and the byte figure side by side, room kept for a figure of `widestBytes`:
  // the heading drawn smaller where this system's face runs too wide, and both as tall as
  // an accented capital needs.
  void LayHeadingRow(int64_t widestBytes);

  bool copying_ = false;
};

}  // namespace dovra
