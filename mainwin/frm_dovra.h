#pragma once
// The main window: the directory tree of one drive, the file list of the current directory,
// the drive bar, the command bar, the path, volume and status panels. Handlers are named
// control_Event and call the window's procedures; decisions that need no widget live in the
// engine files beside this one.

#include <QFont>
#include <QMainWindow>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/platform/ui.h"
#include "core/selection.h"
#include "mainwin/commands.h"
#include "mainwin/file_list_logic.h"
#include "mainwin/main_window_port.h"
#include "mainwin/settings_file.h"
#include "toolkit/file_list_box.h"
#include "toolkit/file_mime.h"

class QAction;
class QTimer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QMenu;
class QPushButton;

namespace dovra {

class Check3D;
class DesktopOpener;
class DirListBox;
class DriveBar;
class DriveTable;
class FolderWatcher;
class ListBox;
class Panel3D;
class PictureToolbar;

// Whether `dosPath` is a folder that exists on a drive that answers. Asks nothing.
bool FolderExists(const std::string& dosPath);
// `dosPath` when it is a folder that exists, else its nearest parent that does: the root of
// its drive at worst, also when the drive does not answer.
std::string NearestExistingFolder(std::string dosPath);

class frmDovra : public QMainWindow, public MainWindowPort {
  Q_OBJECT

 public:
  // Builds the controls at their design places and points the tree and File1 at the
  // current directory. The start-up sequence runs only in Form_Load.
  explicit frmDovra(QWidget* parent = nullptr);
  ~frmDovra() override;

  // --- Start-up, settings and layout ---
  // The start-up sequence: ResetViewState, ReadSettings, pattern box "*.*", ArrangeWindow,
  // ShowVolume, BuildDriveBar, SetListColumns, ReadFileList. A step that fails is shown in a
  // box (the same failure of several steps once) and the later steps still run; nothing
  // escapes. Run again (Preferences) it leaves the window as a fresh start with the same
  // settings file would, on the folder shown.
  void Form_Load();
  // What a new window shows before its settings are read: details and programs-only off,
  // pattern "*.*", nothing remembered of them, the tree's design font.
  void ResetViewState();
  // Reads DOVRA95.INI and applies what it holds over the values of a first run; a failed
  // read sets gMsgNoFiles 1 and gCharsPerColumn 15. Then the options of dovra.conf
  // (gDeleteToTrash, gVerifyBackupCopies), their first-run values where it holds none. Never shows anything.
  void ReadSettings();
  // Writes DOVRA95.INI (a failed write sets gMsgNoFiles 1) and the options into dovra.conf.
  // Never shows anything.
  void WriteSettings();
  // What WriteSettings would write now.
  DovraSettings CurrentSettings() const;
  // Places the controls for the window's size, then SetListColumns. Never fails, however
  // small the window.
  void ArrangeWindow();
  // The outer frame of the window in twips (its normal place while minimised or maximised).
  QRect OuterPlaceTwips() const;

  // --- File list ---
  // Rebuilds List1, ListEntries, NotShownNames and ListTotal from File1 (names in
  // one bulk), then ShowStatus and the note of the files not shown. A file that vanished
  // since File1 listed it is left out. Throws DosError when the folder cannot be read (drive
  // not ready, folder gone): the list is then empty and the status line counts it so; a
  // folder that is gone gives way to its nearest parent that exists, in tree, path panel,
  // list and current directory.
  void ReadFileList();
  void SetListColumns();
  void ShowSortMode();
  // The width of a text in the window's font, in twips.
  TextWidth WindowTextWidth() const override;
  FontSpec ListFont() const { return listFont_; }
  FontSpec DirFont() const { return dirFont_; }
  // List1's font (and what the settings file will keep of it).
  void SetListFont(const FontSpec& font);
  // The font List1 has outside details mode, which lends it the System font: what the
  // settings file keeps.
  FontSpec UserListFont() const override;
  // The list font the user chose (Options): UserListFont becomes `font`. Outside details mode
  // List1 takes it; in details mode List1 keeps the System face at its size, bold and italic,
  // and gets the whole font back when details mode ends.
  void SetUserListFont(const FontSpec& font) override;
  // Whether the details check box is on.
  bool DetailsMode() const;

  // --- Drive bar, path, volume ---
  // The drive bar built from the drive table (DriveBar::Build), the tree's drive pressed.
  void BuildDriveBar();
  void ShowPath();
  void ShowVolume();
  // Presses the drive button of the tree's drive, releasing the others.
  void MarkDriveButton() override;
  // After a mount change: installs `table` (InstallDriveTable) and builds the drive bar
  // again; a drive on view that went away gives way to C: with one message (DriveGoneText).
  // Returns the letter of the drive that message named, 0 when there was none. Nothing
  // escapes.
  char MountsChanged(const DriveTable& table);

  // --- Selection and status ---
  // Counts entries, selection and bytes and asks the tree's drive for its free space.
  void ShowStatus();
  // F5, and a change in the shown folder by another program: reads the tree's subfolders
  // and the list again. The names that stay keep their selection, the focus and the scroll
  // place stay. Throws DosError as ReadFileList does.
  void ReadShownFolderAgain();
  // The selected files in list order, each as ListEntries holds it, and the folder of the
  // list (File1's). In details mode too the names are whole file names.
  Selection CollectSelected() const;
  // CollectSelected for a command: nullopt after telling the user "No file selected!" when
  // nothing is selected.
  std::optional<Selection> CollectSelectedOrTell() const override;

  // --- Commands ---
  // The menu or pop-up item of a command.
  QAction* menuItem(Command command) const;
  // Gives a command its handler and enables its menu item and command-bar button; the
  // handler runs inside dovra::RunCommand.
  void SetCommand(Command command, std::function<void()> handler) override;
  // Enables or disables a command: its menu item and its command-bar button together.
  void SetCommandEnabled(Command command, bool enabled) override;
  bool CommandEnabled(Command command) const override;
  // Runs a command as its menu item would: a disabled one does nothing.
  void RunCommand(Command command);
  // Who opens a file that is no program (Enter on it): the desktop unless a test stands in.
  // `opener` must outlive the window.
  void SetDesktopOpener(DesktopOpener& opener) { desktopOpener_ = &opener; }

  // --- Handlers ---
  void Form_Resize();
  void Form_Paint();
  void cmdSort_Click();
  void chkdetails_Click();
  void chkMenu_Click();
  void txtPattern_KeyDown(int key);
  void txtPattern_LostFocus();
  void lblPath_Click();
  // Makes the tree's path current and lists its files. Throws DosError when the folder
  // cannot be entered: tree, list and current directory then show the folder the list
  // showed (the list as it was), or when that is gone too its nearest parent that exists
  // (read again; empty when that fails). Throws DosError when the folder cannot be read:
  // the list is then empty.
  void Dir1_Change() override;
  void Dir1_Click(int listIndex);
  void Dir1_MouseDown(int button, QPoint globalPos);
  void Toolbar1_ButtonClick(int index);
  void lblVolume_Click();
  // Names the files not shown, and why, in a box.
  void lblNotShown_Click();
  void List1_Click();
  void List1_KeyDown(int key);
  void List1_DblClick();
  void List1_MouseDown(int button, QPoint globalPos);
  void cmdAll_Click();
  void Toolbar2_ButtonClick(int index);
  void cmdStpBackingAllDir_Click();
  void mnuExit_Click();
  void mnuInfo_Click();

  // --- The rest of what the forms ask (MainWindowPort) ---
  QWidget& Window() override { return *this; }
  std::string ShownFolder() const override;
  std::vector<std::string> ListedNames() override;
  std::string FilePattern() const override;
  void ReturnToFolder(const std::string& dir) override;
  void ShowFolder(const std::string& dir) override;
  void ReadTreeAgain() override;
  StatusText StatusLine() const override;
  void SetStatusLine(const StatusText& text) override;
  void SetStatusCaption(const std::string& caption) override;
  void SetStatusCaptionNow(const std::string& caption) override;
  std::unique_ptr<RunProgress> StartRunProgress(bool busy) override;
  std::unique_ptr<BackupProgress> ShowBackupProgress(const std::string& sourceDir, const std::string& targetDir,
                                                     std::stop_source stop) override;
  std::string LastTargetDir() const override { return lastTargetDir_; }
  void SetLastTargetDir(const std::string& dir) override { lastTargetDir_ = dir; }
  // Writes the settings and runs Form_Load again (Preferences, after the Options dialog).
  void ApplyPreferences() override;
  void SetHandedFilesHandler(std::function<void(const HandedFiles&)> handler) override {
    handedFiles_ = std::move(handler);
  }

  // --- Files by drag and drop and the clipboard ---
  // The selected files as the desktop's programs take them (FilesMimeData); nullptr when
  // none is selected.
  QMimeData* SelectedFilesData() const;
  // Ctrl+C: the selected files on the clipboard as files, beside the Copy command.
  void PutSelectionOnClipboard();
  // Ctrl+V: the files on the clipboard into the folder on view, moved where they were cut.
  void PasteFiles();
  // Files handed over for `target` (a DOS folder; a bare drive "A:" stands for its current
  // folder, once the drive is ready) go to the handler.
  void TakeHandedUrls(const HandedUrls& urls, const std::string& target);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tests look at the controls and the state through it.
  friend struct frmDovraProbe;

  // --- Controls, named as in the window's design ---
  DriveBar* Toolbar1;  // drive bar
  PictureToolbar* Toolbar2;  // command bar
  Panel3D* lblPath;
  QLineEdit* txtPattern;
  DirListBox* Dir1;
  ListBox* List1;
  Panel3D* lblProCentBar;
  Panel3D* lblStatus;
  QPushButton* cmdSort;
  QLabel* lblSortStatus;
  // Ours: how many files of the folder the list cannot show; a click names them. Hidden
  // while there are none.
  QLabel* lblNotShown;
  QPushButton* cmdAll;
  QCheckBox* chkdetails;
  QLabel* Label1;
  Panel3D* lblVolume;
  Check3D* chkMenu;
  Panel3D* frameProCent;
  QPushButton* cmdStpBackingAllDir;
  Panel3D* lblProCent;
  QLabel* lblArrow;
  QLabel* lblTargetPath;
  QLabel* lblSourcePath;
  FileListBox File1;

  // The menus; their items are those of Commands(), each reached by its command.
  QMenu* mnuFile;
  QMenu* mnuDirectory;
  QMenu* mnuOptions;
  QMenu* PopUp;

  // --- Window state ---
  // Every List1 entry's file as the reading of its folder described it (the name as on
  // disk, size, time, attributes), same index: what a selection carries to a command.
  std::vector<DirEntry> ListEntries;
  // The files of the folder that File1's pattern lets through but the list cannot show,
  // since a DOS path cannot carry their names (a line feed, a backslash): as the disk
  // holds them. Not counted in the status line.
  std::vector<std::string> NotShownNames;
  int64_t ListTotal = 0;
  int16_t SortMode = 0;
  std::string SavedPattern;
  FontSpec SavedListFont;
  int16_t SelectingAll = 0;
  int16_t AllSelected = 0;
  // The target directory of the last copy or move (LastTargetDir).
  std::string lastTargetDir_;
  // Who takes the files dropped or pasted (SetHandedFilesHandler).
  std::function<void(const HandedFiles&)> handedFiles_;
  // While a run's progress is shown: how many are, the stop its closing window asks of
  // them, and whether the window closes once the last has gone.
  int runsShown_ = 0;
  std::stop_source runStop_;
  bool closeAfterRuns_ = false;

  // Drags from the list, drops on the list, the tree and the drive bar, Ctrl+C and Ctrl+V.
  void ConnectFileHandover();
  // A run's progress (StartRunProgress) came or went.
  void RunShown();
  void RunGone();

  void CreateControls();
  void CreateProgressPanel(QWidget* client);
  void CreateMenus();
  void CreateCommandBar();
  void ConnectHandlers();
  // Runs one handler inside RunCommand.
  void Guarded(const std::function<void()>& handler);
  // ReadFileList's reading: fills List1 and, once the reading is done, ListEntries and
  // ListTotal.
  void FillFileList();
  // ReadFileList once more, for a list that holds entries; a failure leaves it empty.
  void RelistQuietly();
  // After a failed reading: List1, ListEntries, NotShownNames and ListTotal empty,
  // and the status line counting that. Throws nothing.
  void EmptyFileList();
  // lblNotShown for NotShownNames: hidden when there are none, else their count, in a
  // shorter form where the longer does not fit.
  void ShowNotShown();
  // The box of lblNotShown: the files not shown by name, and why.
  std::string NotShownText() const;
  // File1 and the list from a reading of File1's folder (the tree's, when it read that folder
  // just now). Throws DosError when it cannot be read: the list is then empty.
  void ReadShownFolder();
  // After the tree's path could not be entered: tree, path panel, list and current directory
  // go to `shown`, the folder the list showed, or to its nearest parent that exists when it
  // is gone. The list is read again unless it still holds `shown`. Throws nothing.
  void ReturnToExistingFolder(const std::string& shown, bool listStillRight);
  // The font details mode gives back to List1 when it ends.
  FontSpec FontOutsideDetails() const;
  // What List1 shows in details mode for the user's `font`: the System face at its size, bold
  // and italic.
  static FontSpec DetailsFont(const FontSpec& font);
  // Watches File1's folder for changes by other programs while the window is shown.
  void WatchShownFolder();
  // The watcher's report: reads the folder again once no command is running.
  void OnShownFolderChanged();
  // The watcher's report of files whose contents another program wrote (a download still
  // running): their sizes, and their details lines, follow.
  void OnShownFilesWritten(const std::vector<std::string>& names);
  // The listed entries of `names` show their size and details as the disk has them now;
  // selection, focus and scroll place stay. A name that is gone reads the folder again.
  // Throws DosError as ReadFileList does.
  void RelistWrittenFiles(const std::vector<std::string>& names);
  void ApplyOuterPlace(const QRect& twips);
  void FitFrameToPlace();
  // Enter in the pattern box: the box's text becomes File1's pattern.
  void ApplyPatternBox();
  // A program by its name (EXE, COM, BAT), or a host program of the tree's folder
  // (IsHostProgram).
  bool IsStartable(const std::string& name) const;
  // Enter on the focused entry: a program starts as a double-click starts it; any other file
  // opens in the application the desktop associates with it. Throws DosError 53 when the
  // file is gone; a desktop that cannot be asked is told in a box.
  void OpenFocusedEntry();

  DesktopOpener* desktopOpener_;
  // The status line's own colours, and whether it shows a run's text in dark red instead.
  QPalette statusPalette_;
  bool statusRed_ = false;
  // The stop of the backup whose panel is shown; what the panel's Stop button requests.
  std::stop_source backupStop_{std::nostopstate};
  FolderWatcher* folderWatcher_;
  // Reads the folder again after a command that was running when another program changed it.
  QTimer* folderChangedTimer_;
  int runningCommands_ = 0;
  std::map<Command, QAction*> menuItems_;
  std::map<Command, std::function<void()>> commands_;
  FontSpec listFont_;
  FontSpec dirFont_;
  FontSpec windowFont_;
  std::string shownVolumeLabel_;
  // The outer place last set and the pixels it gave: while the window keeps those pixels it
  // keeps those twips, so a stored place comes back unchanged.
  QRect placedTwips_;
  QRect placedPixels_;
  // The outer place asked for before the window manager's frame was known; applied again
  // once the frame is there, so the window keeps its size from one run to the next.
  std::optional<QRect> pendingOuterTwips_;
  QMargins appliedFrame_;
};

}  // namespace dovra
