#pragma once
// The dialog in which the user builds BAC.DIR: directories picked from a tree go into the
// list of backup directories, and one option chooses the floppy drive of the backup disks.
// It reads the file when it loads and writes it only on Ok.

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "core/platform/ui.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace dovra {

class DirListBox;
class ListBox;
class Option3D;

class frmInitBac : public QDialog, public ModalForm {
  Q_OBJECT

 public:
  // Builds the controls and runs Form_Load. Throws nothing: a BAC.DIR that cannot be read
  // is told in a box and the list starts empty.
  explicit frmInitBac(QWidget* parent = nullptr);

  QLabel* lblPath;
  DirListBox* Dir1;
  QComboBox* Drive1;  // one entry per drive, "c: [LABEL]"; its data is the letter
  QPushButton* cmdAddDir;
  QPushButton* cmdRemoveDir;
  ListBox* listBac;
  std::array<Option3D*, 2> optBacDisk;
  QPushButton* cmdCancel;  // also Escape and the close box
  QPushButton* cmdOK;

  std::string FormName() const override { return "frmInitBac"; }
  // Shows the dialog modally; returns when Ok or Cancel has closed it.
  void RunModal() override;

  // Empties the list, shows the tree's path and fills the list and the option from BAC.DIR.
  // Throws DosError when the file is there but cannot be read.
  void Form_Load();
  // Points the tree at the drive chosen in Drive1, at that drive's current directory. A drive
  // that is not ready is asked about; when the user gives up, Drive1 goes back to the tree's
  // drive.
  void Drive1_Change();
  void Dir1_Change();
  void cmdAddDir_Click();
  void cmdRemoveDir_Click();
  // Writes BAC.DIR and closes. Throws DosError when the file cannot be written: the old file
  // is then untouched and the dialog stays open with its list.
  void cmdOK_Click();
  void cmdCancel_Click();

  // The directories of listBac, in order.
  std::vector<std::string> Directories() const;

 protected:
  void reject() override;

 private:
  void ShowDirectories(const std::vector<std::string>& directories);
  // Drive1 showing the drive of the tree.
  void MarkTreeDrive();
};

}  // namespace dovra
