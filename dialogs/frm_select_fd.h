#pragma once
// The directory selector: a drive bar as the main window's, the tree of one drive,
// the chosen path, the drive's volume label (a click changes it), a button that makes a
// subfolder, OK and Cancel. A caller sets the caption, shows it modally and reads Tag
// ("OK" or "Cancel") and Dir1->path().

#include <QDialog>
#include <string>

#include "core/platform/ui.h"

class QLabel;
class QPushButton;

namespace dovra {

class DirListBox;
class Panel3D;
class DriveBar;

class frmSelectFD : public QDialog, public ModalForm {
  Q_OBJECT

 public:
  // The selector of `owner` (the main window): created and loaded (Form_Load) on the first
  // call, then only hidden between uses; it is a child of the window and dies with it.
  // Throws nothing.
  static frmSelectFD& Load(QWidget& owner);
  // After a mount change, once the main window's drive bar is built again (`toldGone`: the
  // drive whose going the main window told, as its MountsChanged returns it): a loaded
  // selector builds its drive bar again, so a drive that went loses its button and a new
  // one gains one. A tree whose drive went moves to the start drive, or C: when that went too;
  // an open selector says so with DriveGoneText, unless the main window said the same
  // already. Does nothing when the selector was never loaded. Nothing escapes.
  static void MountsChanged(QWidget& owner, char toldGone = 0);

  std::string FormName() const override { return "frmSelectFD"; }
  // Shows the form modally; returns when OK, Cancel, Esc or the window's close box hid it.
  // Mount changes are followed while it is open (DrivesMayChangeHere).
  void RunModal() override;

  // --- Controls, named as in the form's design ---
  DriveBar* Toolbar1;
  Panel3D* lblPath;
  DirListBox* Dir1;
  QLabel* Volume;
  Panel3D* lblVolume;
  QPushButton* cmdCreateDir;
  QPushButton* cmdCancel;  // also Esc and the window's close box
  QPushButton* cmdOk;      // also Enter

  // The outcome of the last use: "OK" or "Cancel"; empty before the first.
  std::string Tag;
  // The current directory when the form was loaded; current again on its drive after
  // every use.
  std::string StartDir;

  // The window title.
  void setCaption(const std::string& caption);

  // The first load: StartDir, the tree, the label, the path panel, the ZIP drive and the
  // drive bar, built from the drive table as the main window's is.
  void Form_Load();
  // Re-reads the tree (folders made meanwhile) and presses the button of its drive. Runs
  // when the form is shown or activated, not at every paint.
  void Form_Paint();
  void Dir1_Change();
  // Opens entry `listIndex` of the tree with one click.
  void Dir1_Click(int listIndex);
  // The drive of the button, after the not-ready question; Cancel there presses the
  // button of the drive still on view again.
  void Toolbar1_ButtonClick(int index);
  // Asks for a new label; an empty answer changes nothing.
  void lblVolume_Click();
  // Asks for a subfolder name and makes it below the tree's path; throws DosError when it
  // cannot be made (the form stays as it was).
  void cmdCreateDir_Click();
  // Tag "OK" or "Cancel", StartDir current again on its drive (a failure is shown, and
  // the form still closes), the form hidden.
  void cmdOk_Click();
  void cmdCancel_Click();
  // lblPath shows Dir1's path (SelectedPathCaption).
  void ShowSelectedPath();

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmSelectFD(QWidget& owner);
  void ConnectHandlers();
  // The tree of a drive that went moves elsewhere (see MountsChanged).
  void LeaveGoneDrive(char toldGone);
  // Presses the button of the tree's drive, releasing the others.
  void MarkDriveButton();
  // Tag = `answer`, StartDir current again, hidden.
  void Close(const std::string& answer);
  // lblVolume shows the label of `path`'s drive (empty when it does not answer).
  void ShowLabelOf(const std::string& path);

  // The drive whose label lblVolume shows.
  char labelDrive_ = 0;
};

}  // namespace dovra
