#pragma once
// The Options dialog: the font and column width of the file list, watched on a sample list,
// the backup options, and the writing of the tree cache of all hard disks. OK copies the
// choices into the shared settings and the main list's font; Cancel and the close box drop
// them. The main window writes the settings and starts up again after it closes.

#include <QDialog>
#include <string>

#include "core/platform/ui.h"
#include "mainwin/file_list_logic.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dovra {

class Check3D;
class ListBox;
class MainWindowPort;

class frmOptions : public QDialog, public ModalForm {
  Q_OBJECT

 public:
  // Builds the controls over the main window and runs Form_Load.
  explicit frmOptions(MainWindowPort& window);

  Check3D* chkSourceSmall;
  Check3D* chkNoMessage;
  Check3D* chkNoList;
  // "Delete moves files to the trash" (gDeleteToTrash), in a row below the design's controls.
  Check3D* chkTrash;
  // "Verify each backup copy" (gVerifyBackupCopies), in the row below the trash option.
  Check3D* chkVerify;
  QPushButton* cmdFont;
  QPushButton* cmdReadAllDisks;
  QPushButton* cmdOk;
  QPushButton* cmdCancel;  // also Escape and the close box
  QGroupBox* Frame1;
  QLineEdit* Text1;  // characters per column, at most 2 typed
  QLabel* Label1;
  ListBox* List1;  // sample of the main file list

  std::string FormName() const override { return "frmOptions"; }
  // Shows the dialog modally; returns when OK or Cancel has closed it.
  void RunModal() override;

  // The sample takes the main list's font (the user's, not details mode's System face), the
  // box gCharsPerColumn (the sample its columns), the sample the names of the main window's
  // File1, the check boxes the backup flags, the trash and the verify options.
  void Form_Load();
  // n = the number the box starts with; above 10 the sample is laid out for it.
  void Text1_Change();
  // The sample gets K + 1 columns, K the number of whole widths of n letters "O" (in the
  // sample's font) in the sample's width.
  void SetSampleColumns(int n);
  // The font dialog, opened on the sample's font; a chosen font goes to the sample and the
  // columns follow it. Cancel, an empty face or any failure change nothing more.
  void cmdFont_Click();
  // Asks, then writes the tree cache files with the hourglass on, the main window's status
  // line showing each directory and the windows kept live. The status line gets its text
  // back and the dialog stays open, also when writing fails (the failure then escapes).
  void cmdReadAllDisks_Click();
  // Stores the flags, the trash and verify options, the characters per column and the user's list font
  // (also in details mode), and closes. Throws std::invalid_argument when the box holds no number: then
  // nothing is changed and the dialog stays open.
  void cmdOk_Click();
  void cmdCancel_Click();

  const FontSpec& SampleFont() const { return sampleFont_; }

 protected:
  void reject() override;

 private:
  void SetSampleFont(const FontSpec& font);
  // The width of a text in twips, in the sample's font.
  TextWidth SampleTextWidth() const;
  // Everything but the status line held still while the tree cache is written.
  void SetControlsEnabled(bool on);

  MainWindowPort& window_;
  FontSpec sampleFont_;
};

}  // namespace dovra
