/*
 * Edits the backup directories and the disk letter stored in the file at BacDirPath(). The
 * constructor builds and connects the widgets, points the tree at the current directory and then
 * runs Form_Load, which fills the list and the disk option from the file. The list box itself
 * holds the working state: adding and removing read it back through Directories(), and cmdOK_Click
 * writes it out, so Cancel drops the changes.
 */
#include "backup/frm_init_bac.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "backup/bac_dir.h"
#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_table.h"
#include "core/platform/platform.h"
#include "mainwin/command_dispatch.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/form_palette.h"
#include "toolkit/list_box.h"
#include "toolkit/option3d.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

// "c: [LABEL]" as a drive list shows a drive; removable drives are not asked for their
// label, so an empty floppy drive costs nothing.
QString DriveEntry(char letter) {
  const std::string root = RootOf(letter);
  // Expects a capital letter: 'C' - 'A' + 'a' gives 'c'.
  std::string text = std::string(1, static_cast<char>(letter - 'A' + 'a')) + ":";
  if (platform().drives().typeOf(letter) == kDriveFixed) {
    try {
      // A drive whose label cannot be read is listed as plain "c:", so one failing drive does not
      // stop the dialog from being built.
      const std::string label = GetVolumeLabel(root);
      if (!label.empty()) text += " [" + label + "]";
    } catch (const DosError&) {
    }
  }
  return QString::fromStdString(text);
}

}  // namespace

frmInitBac::frmInitBac(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInitBac");
  setWindowTitle("Init BAC directories");
  setPalette(GreyFormPalette(palette()));
  setAutoFillBackground(true);
  setFont(ScreenFont(FontSpec{"MS Sans Serif", 7.8, true, false}));

  lblPath = new QLabel("BAC directories", this);
  lblPath->setFont(ScreenFont(FontSpec{"MS Sans Serif", 7.8, true, false}));
  QPalette yellowOnGrey = lblPath->palette();
  yellowOnGrey.setColor(QPalette::Window, QColor(128, 128, 128));
  yellowOnGrey.setColor(QPalette::WindowText, QColor(255, 255, 0));
  lblPath->setPalette(yellowOnGrey);
  lblPath->setAutoFillBackground(true);
  PlaceTwips(lblPath, 0, 0, 6156, 192);

  Dir1 = new DirListBox(this);
  PlaceTwips(Dir1, 120, 240, 1932, 3048);
  Drive1 = new QComboBox(this);
  // The letter is stored as the item's data, so the handlers need not parse it out of the shown
  // text.
  for (const char letter : DriveLetters()) Drive1->addItem(DriveEntry(letter), QChar(letter));
  PlaceTwips(Drive1, 120, 3360, 1932, 288);

  cmdAddDir = new QPushButton("--->", this);
  PlaceTwips(cmdAddDir, 2160, 1680, 372, 252);
  cmdRemoveDir = new QPushButton("<---", this);
  PlaceTwips(cmdRemoveDir, 2160, 2160, 372, 252);
  listBac = new ListBox(this);
  PlaceTwips(listBac, 2640, 240, 3612, 3312);

  optBacDisk[0] = new Option3D("BAC Disk A", this);
  PlaceTwips(optBacDisk[0], 480, 3720, 1212, 252);
  optBacDisk[1] = new Option3D("BAC Disk B", this);
  PlaceTwips(optBacDisk[1], 480, 3960, 1212, 252);

  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setAutoDefault(false);
  PlaceTwips(cmdCancel, 4080, 3720, 972, 372);
  cmdOK = new QPushButton("&Ok", this);
  cmdOK->setAutoDefault(false);
  PlaceTwips(cmdOK, 5280, 3720, 972, 372);

  Ui& ui = platform().ui();
  // The activated signal comes from the user's choice and not from setCurrentIndex, so
  // MarkTreeDrive can move the selection without starting Drive1_Change again.
  connect(Drive1, &QComboBox::activated, this, [this, &ui] { RunCommand(ui, [this] { Drive1_Change(); }); });
  connect(Dir1, &DirListBox::change, this, [this] { Dir1_Change(); });
  connect(Dir1, &DirListBox::clicked, this, [this](int i) { Dir1->setPath(Dir1->entryPath(i)); });
  connect(cmdAddDir, &QPushButton::clicked, this, [this] { cmdAddDir_Click(); });
  connect(cmdRemoveDir, &QPushButton::clicked, this, [this] { cmdRemoveDir_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this, &ui] { RunCommand(ui, [this] { cmdOK_Click(); }); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  move(TwipsToPixelsX(3348), TwipsToPixelsY(2328));
  setFixedSize(TwipsToPixelsX(6420), TwipsToPixelsY(4260));

  Dir1->setPath(platform().CurDir());
  MarkTreeDrive();
  // Last, because it uses the widgets created above and copies the tree's path into lblPath.
  RunCommand(ui, [this] { Form_Load(); });
}

void frmInitBac::RunModal() { exec(); }

void frmInitBac::Form_Load() {
  listBac->clear();
  lblPath->setText(QString::fromStdString(Dir1->path()));
  const BacDirList file = ReadBacDir(BacDirPath());
  const char disk = BacDiskOfLine(file.diskLine);
  // With no disk letter found in the file, both options stay as they are; Ok then writes "A"
  // unless B is chosen.
  if (disk != 0) optBacDisk[disk == 'B' ? 1 : 0]->setValue(true);
  ShowDirectories(file.directories);
}

void frmInitBac::Drive1_Change() {
  const std::string letter = Drive1->currentData().toString().toStdString();
  if (letter.empty()) return;
  if (!DriveReady(letter + ":\\", true)) {
    // The tree has not moved, so the box is set back from the refused drive to the one the tree
    // still shows.
    MarkTreeDrive();
    return;
  }
  Dir1->setPath(letter + ":");
  // Read back from the tree rather than assumed, so the box names the drive the tree ended up on.
  MarkTreeDrive();
}

void frmInitBac::Dir1_Change() { lblPath->setText(QString::fromStdString(Dir1->path())); }

void frmInitBac::cmdAddDir_Click() {
  std::vector<std::string> directories = Directories();
  // AddBacDirectory decides on a copy of the rows; the box gets the new row when it returns true
  // and is otherwise left alone.
  if (AddBacDirectory(directories, Dir1->path())) listBac->addItem(Dir1->path());
}

void frmInitBac::cmdRemoveDir_Click() {
  std::vector<std::string> directories = Directories();
  // The selected row numbers fit this vector because Directories() reads the rows in order; they
  // must be taken before ShowDirectories clears the box.
  RemoveBacDirectories(directories, listBac->selectedRows());
  ShowDirectories(directories);
}

void frmInitBac::cmdOK_Click() {
  WriteBacDir(BacDirPath(), optBacDisk[1]->value() ? "B" : "A", Directories());
  // Reached after the write, so a write that throws does not close the dialog as accepted.
  accept();
}

// Names the base class on purpose: the override below clicks this button, and a plain reject()
// would come straight back here.
void frmInitBac::cmdCancel_Click() { QDialog::reject(); }

void frmInitBac::reject() { cmdCancel->click(); }

std::vector<std::string> frmInitBac::Directories() const {
  std::vector<std::string> directories;
  directories.reserve(static_cast<size_t>(listBac->listCount()));
  for (int i = 0; i < listBac->listCount(); ++i) directories.push_back(listBac->list(i));
  return directories;
}

void frmInitBac::ShowDirectories(const std::vector<std::string>& directories) {
  listBac->clear();
  listBac->addItems(directories);
}

void frmInitBac::MarkTreeDrive() {
  const std::string path = Dir1->path();
  if (path.empty()) return;
  // Matches the path's first character against the stored letters; a path that starts with none of
  // them leaves the selection unchanged.
  const int index = Drive1->findData(QChar(path[0]));
  if (index >= 0) Drive1->setCurrentIndex(index);
}

}  // namespace dovra
