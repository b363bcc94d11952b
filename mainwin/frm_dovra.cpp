// The main window: its controls, the start-up sequence, the settings and the layout.

#include "mainwin/frm_dovra.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QAction>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/platform/platform.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/dovra_conf.h"
#include "mainwin/drive_bar.h"
#include "mainwin/globals.h"
#include "mainwin/window_layout.h"
#include "toolkit/check3d.h"
#include "toolkit/desktop_opener.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/form_palette.h"
#include "toolkit/folder_watcher.h"
#include "toolkit/image_list.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/picture_toolbar.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

const FontSpec kFormFont{"MS Sans Serif", 7.8, true, false};
const FontSpec kDirDesignFont{"MS Sans Serif", 7.8, false, false};
const FontSpec kListDesignFont{"MS Sans Serif", 9.6, true, false};
const QRect kDesignPlaceTwips(1560, 1896, 9504, 6096);  // left, top, width, height

void Place(QWidget* widget, const TwipRect& r) { PlaceTwips(widget, r.left, r.top, r.width, r.height); }

// The frame the window manager puts around the client area (0 before the window is shown).
QMargins FrameOf(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

QRect TwipsToPixels(const QRect& twips) {
  return QRect(TwipsToPixelsX(twips.left()), TwipsToPixelsY(twips.top()), TwipsToPixelsX(twips.width()),
               TwipsToPixelsY(twips.height()));
}

QRect PixelsToTwips(const QRect& px) {
  return QRect(PixelsToTwipsX(px.left()), PixelsToTwipsY(px.top()), PixelsToTwipsX(px.width()),
               PixelsToTwipsY(px.height()));
}

// The part of the primary screen a window may take (without panels and docks), in twips.
TwipRect AvailableAreaTwips() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect px = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  return TwipRect{PixelsToTwipsX(px.left()), PixelsToTwipsY(px.top()), PixelsToTwipsX(px.width()),
                  PixelsToTwipsY(px.height())};
}

}  // namespace

frmDovra::frmDovra(QWidget* parent) : QMainWindow(parent), desktopOpener_(&SystemDesktopOpener()) {
  setObjectName("frmDovra");
  setWindowTitle("Dovra Win");
  windowFont_ = kFormFont;
  listFont_ = kListDesignFont;
  dirFont_ = kDirDesignFont;
  setFont(ScreenFont(windowFont_));
  // Grey with a white tree and list on any desktop; disabled captions (the "Volume" label)
  // stay readable on the grey.
  setPalette(GreyFormPalette(palette()));
  setAutoFillBackground(true);

  CreateControls();
  CreateMenus();
  CreateCommandBar();
  ApplyOuterPlace(kDesignPlaceTwips);

  // The tree starts on the directory that is current at start, and File1 with the tree's
  // reading of it.
  File1.setPath(Dir1->path());
  if (std::optional<FolderListing> listing = Dir1->takeFirstListing()) File1.refreshFrom(std::move(*listing));
  folderWatcher_ = new FolderWatcher(this);
  folderChangedTimer_ = new QTimer(this);
  folderChangedTimer_->setSingleShot(true);
  folderChangedTimer_->setInterval(FolderWatcher::kSettleMs);
  auto* readAgain = new QAction(this);
  readAgain->setObjectName("readAgain");
  readAgain->setShortcut(QKeySequence(Qt::Key_F5));
  readAgain->setShortcutContext(Qt::WindowShortcut);
  addAction(readAgain);
  connect(readAgain, &QAction::triggered, this, [this] { Guarded([this] { ReadShownFolderAgain(); }); });
  ConnectHandlers();
  ConnectFileHandover();
}

frmDovra::~frmDovra() = default;

void frmDovra::CreateControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);
  const QFont formFont = ScreenFont(kFormFont);

  Toolbar1 = new DriveBar(8, client);
  // As high as the path panel leaves it: the design's 552 ran 5 pixels over the panel.
  PlaceTwips(Toolbar1, 0, 0, 3372, 480);
  Toolbar1->setAccessibleName("Drives");
  Toolbar2 = new PictureToolbar(&ImageButtons(), 13, client);
  // The design's bar runs past the window's right edge: compact buttons keep "End" inside.
  Toolbar2->setCompact(true);
  PlaceTwips(Toolbar2, 3960, 0, 6432, 504);
  Toolbar2->setAccessibleName("Commands");

  lblPath = new Panel3D(client);
  lblPath->setFont(formFont);
  PlaceTwips(lblPath, 0, 480, 5412, 312);
  txtPattern = new QLineEdit(client);
  txtPattern->setFont(formFont);
  txtPattern->hide();
  txtPattern->setAccessibleName("File pattern");
  PlaceTwips(txtPattern, 4680, 480, 972, 288);

  Dir1 = new DirListBox(client);
  Dir1->setListFont(ScreenFont(dirFont_));
  Dir1->setListName("Directories");
  PlaceTwips(Dir1, 0, 840, 1812, 4344);

  CreateProgressPanel(client);
  List1 = new ListBox(client);
  List1->setColumns(3);
  List1->setListFont(ScreenFont(listFont_));
  List1->setListName("Files");
  PlaceTwips(List1, 1920, 840, 8412, 4368);

  lblProCentBar = new Panel3D(client);
  lblProCentBar->setFont(formFont);
  lblProCentBar->setFloodType(true);
  lblProCentBar->setFloodShowPercent(false);
  lblProCentBar->setAccessibleName("Progress");
  PlaceTwips(lblProCentBar, 0, 5280, 1812, 252);
  lblStatus = new Panel3D(client);
  lblStatus->setFont(formFont);
  // Free space in 64 bits makes the line longer than the design was sized for.
  lblStatus->setShrinkToFit(true);
  PlaceTwips(lblStatus, 1920, 5280, 8412, 252);
  statusPalette_ = lblStatus->palette();

  cmdSort = new QPushButton("&Sort", client);
  cmdSort->setFont(formFont);
  PlaceTwips(cmdSort, 120, 5640, 732, 372);
  lblSortStatus = new QLabel("Sort", client);
  lblSortStatus->setFont(formFont);
  PlaceTwips(lblSortStatus, 960, 5760, 1092, 252);
  cmdAll = new QPushButton("&All", client);
  cmdAll->setFont(formFont);
  PlaceTwips(cmdAll, 2160, 5640, 972, 372);
  chkdetails = new QCheckBox("details", client);
  chkdetails->setFont(formFont);
  PlaceTwips(chkdetails, 3480, 5640, 972, 312);
  Label1 = new QLabel("Volume", client);
  Label1->setFont(formFont);
  Label1->setEnabled(false);
  PlaceTwips(Label1, 4440, 5760, 732, 252);
  lblVolume = new Panel3D(client);
  lblVolume->setFont(formFont);
  PlaceTwips(lblVolume, 5160, 5640, 1572, 372);
  chkMenu = new Check3D("Menu", client);
  chkMenu->setFont(formFont);
  PlaceTwips(chkMenu, 6960, 5640, 972, 372);
  lblNotShown = new QLabel(client);
  lblNotShown->setFont(formFont);
  lblNotShown->setTextFormat(Qt::RichText);
  lblNotShown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblNotShown->hide();
  PlaceTwips(lblNotShown, 8052, 5760, 2280, 252);

  txtPattern->raise();
}

void frmDovra::CreateProgressPanel(QWidget* client) {
  const QFont formFont = ScreenFont(kFormFont);
  // Hidden until a backup copies: the list would not cover it in a short or narrow window.
  // The backup shows it and raises it over the list.
  frameProCent = new Panel3D(client);
  frameProCent->setFont(formFont);
  frameProCent->hide();
  frameProCent->setAccessibleName("Backup progress");
  PlaceTwips(frameProCent, 3480, 1440, 3252, 1572);
  cmdStpBackingAllDir = new QPushButton("Stop", frameProCent);
  PlaceTwips(cmdStpBackingAllDir, 2640, 120, 492, 312);
  lblProCent = new Panel3D(frameProCent);
  lblProCent->setFloodType(true);
  lblProCent->setAccessibleName("Copied");
  PlaceTwips(lblProCent, 0, 480, 3252, 372);
  lblArrow = new QLabel("-->", frameProCent);
  PlaceTwips(lblArrow, 120, 1200, 240, 252);
  lblTargetPath = new QLabel("Target", frameProCent);
  PlaceTwips(lblTargetPath, 360, 1200, 2772, 252);
  lblSourcePath = new QLabel("Source", frameProCent);
  PlaceTwips(lblSourcePath, 360, 960, 2772, 252);
}

void frmDovra::ConnectHandlers() {
  connect(cmdSort, &QPushButton::clicked, this, [this] { Guarded([this] { cmdSort_Click(); }); });
  connect(cmdAll, &QPushButton::clicked, this, [this] { Guarded([this] { cmdAll_Click(); }); });
  connect(chkdetails, &QCheckBox::clicked, this, [this] { Guarded([this] { chkdetails_Click(); }); });
  connect(chkMenu, &QCheckBox::clicked, this, [this] { Guarded([this] { chkMenu_Click(); }); });
  connect(cmdStpBackingAllDir, &QPushButton::clicked, this, [this] { cmdStpBackingAllDir_Click(); });
  connect(folderWatcher_, &FolderWatcher::entriesChanged, this, [this] { OnShownFolderChanged(); });
  connect(folderWatcher_, &FolderWatcher::filesWritten, this, [this](const QStringList& names) {
    std::vector<std::string> written;
    for (const QString& name : names) written.push_back(name.toStdString());
    OnShownFilesWritten(written);
  });
  connect(folderChangedTimer_, &QTimer::timeout, this, [this] { OnShownFolderChanged(); });
  connect(lblPath, &Panel3D::clicked, this, [this] { Guarded([this] { lblPath_Click(); }); });
  connect(lblVolume, &Panel3D::clicked, this, [this] { Guarded([this] { lblVolume_Click(); }); });
  connect(lblNotShown, &QLabel::linkActivated, this, [this] { Guarded([this] { lblNotShown_Click(); }); });
  connect(Dir1, &DirListBox::change, this, [this] { Guarded([this] { Dir1_Change(); }); });
  connect(Dir1, &DirListBox::clicked, this, [this](int i) { Guarded([this, i] { Dir1_Click(i); }); });
  connect(Dir1, &DirListBox::rightButtonDown, this, [this](QPoint at) { Dir1_MouseDown(2, at); });
  connect(Toolbar1, &PictureToolbar::buttonClick, this,
          [this](int i) { Guarded([this, i] { Toolbar1_ButtonClick(i); }); });
  connect(Toolbar2, &PictureToolbar::buttonClick, this,
          [this](int i) { Guarded([this, i] { Toolbar2_ButtonClick(i); }); });
  connect(List1, &ListBox::clicked, this, [this] { Guarded([this] { List1_Click(); }); });
  connect(List1, &ListBox::doubleClicked, this, [this] { Guarded([this] { List1_DblClick(); }); });
  connect(List1, &ListBox::keyDown, this, [this](int key) { Guarded([this, key] { List1_KeyDown(key); }); });
  connect(List1, &ListBox::mouseDown, this,
          [this](int button, QPoint at) { Guarded([this, button, at] { List1_MouseDown(button, at); }); });
  txtPattern->installEventFilter(this);
}

void frmDovra::Guarded(const std::function<void()>& handler) {
  ++runningCommands_;
  dovra::RunCommand(platform().ui(), handler);
  --runningCommands_;
}

void frmDovra::OnShownFolderChanged() {
  // A command (or its dialog) is under way: it reads the folder itself when it is done, and
  // the list must not change under it meanwhile.
  if (runningCommands_ > 0) {
    folderChangedTimer_->start();
    return;
  }
  Guarded([this] { ReadShownFolderAgain(); });
}

void frmDovra::OnShownFilesWritten(const std::vector<std::string>& names) {
  // Under a command only the whole folder is read again, once it is done.
  if (runningCommands_ > 0 || folderChangedTimer_->isActive()) {
    folderChangedTimer_->start();
    return;
  }
  Guarded([this, &names] { RelistWrittenFiles(names); });
}

void frmDovra::WatchShownFolder() {
  std::string host;
  if (isVisible()) {
    try {
      host = platform().ToHost(File1.path(), NameFrom::kListing);
    } catch (const std::exception&) {
      host.clear();
    }
  }
  folderWatcher_->watch(host);
}

void frmDovra::Form_Load() {
  RunSteps(platform().ui(), {
                                [this] { ResetViewState(); },
                                [this] { ReadSettings(); },
                                [this] { txtPattern->setText("*.*"); },
                                [this] { ArrangeWindow(); },
                                [this] { ShowVolume(); },
                                [this] { BuildDriveBar(); },
                                [this] { SetListColumns(); },
                                [this] { ReadFileList(); },
                            });
}

// --- Settings ---

DovraSettings frmDovra::CurrentSettings() const {
  const QRect place = OuterPlaceTwips();
  DovraSettings s;
  s.top = place.top();
  s.left = place.left();
  s.height = place.height();
  s.width = place.width();
  s.charsPerColumn = gCharsPerColumn;
  s.sortMode = SortMode;
  s.msgNoFiles = gMsgNoFiles;
  s.noFileList = gNoFileList;
  s.noSmallerMsg = gNoSmallerMsg;
  s.listFont = UserListFont();
  return s;
}

void frmDovra::ResetViewState() {
  chkdetails->setChecked(false);
  chkMenu->setValue(0);
  if (File1.pattern() != "*.*") File1.setPattern("*.*");
  // A listing not read just now is read again, as a fresh start reads its folder.
  if (!File1.freshReading()) File1.setPath(File1.path());
  SavedPattern.clear();
  SavedListFont = FontSpec{};
  SelectingAll = 0;
  AllSelected = 0;
  txtPattern->hide();
  dirFont_ = kDirDesignFont;
}

void frmDovra::ReadSettings() {
  // Onto the values of a first run, so that a second start-up ends as a fresh start would.
  const SettingsRead read = LoadSettingsFile(DovraSettings{});
  const DovraSettings& s = read.settings;
  // A damaged or foreign file may hold any place: the window takes only what the screen has.
  const TwipRect place = FitPlaceToArea(s.left, s.top, s.width, s.height, AvailableAreaTwips());
  ApplyOuterPlace(QRect(place.left, place.top, place.width, place.height));
  gCharsPerColumn = s.charsPerColumn;
  SortMode = s.sortMode;
  gMsgNoFiles = s.msgNoFiles;
  gNoFileList = s.noFileList;
  gNoSmallerMsg = s.noSmallerMsg;
  SetListFont(s.listFont);
  // The tree takes each font value the file gave; what it did not give keeps the tree's own.
  FontSpec dir = dirFont_;
  if (read.linesApplied >= 10) dir.name = s.listFont.name;
  if (read.linesApplied >= 11) dir.size = s.listFont.size;
  if (read.linesApplied >= 12) dir.bold = s.listFont.bold;
  if (read.linesApplied >= 13) dir.italic = s.listFont.italic;
  dirFont_ = dir;
  Dir1->setListFont(ScreenFont(dirFont_));
  const DovraOptions options = LoadOptionsFile();
  gDeleteToTrash = options.deleteToTrash;
  gVerifyBackupCopies = options.verifyBackupCopies;
}

void frmDovra::WriteSettings() {
  if (!SaveSettingsFile(CurrentSettings())) gMsgNoFiles = 1;
  SaveOptionsFile(DovraOptions{gDeleteToTrash, gVerifyBackupCopies});
}

void frmDovra::SetListFont(const FontSpec& font) {
  listFont_ = font;
  List1->setListFont(ScreenFont(listFont_));
}

// --- Place and layout ---

void frmDovra::ApplyOuterPlace(const QRect& twips) {
  const QRect outer = TwipsToPixels(twips);
  const QMargins frame = FrameOf(this);
  move(outer.topLeft());
  resize(std::max(outer.width() - frame.left() - frame.right(), 1),
         std::max(outer.height() - frame.top() - frame.bottom(), 1));
  appliedFrame_ = frame;
  placedTwips_ = twips;
  placedPixels_ = outer;
  pendingOuterTwips_.reset();
  if (!isVisible() || frame.isNull()) pendingOuterTwips_ = twips;
}

QRect frmDovra::OuterPlaceTwips() const {
  QRect outer = frameGeometry();
  if (isMinimized() || isMaximized()) outer = normalGeometry().marginsAdded(FrameOf(this));
  // Pixels are coarser than twips: a place not moved since it was set keeps its own twips.
  if (outer == placedPixels_) return placedTwips_;
  return PixelsToTwips(outer);
}

void frmDovra::ArrangeWindow() {
  const QRect place = OuterPlaceTwips();
  const MainLayout l = ArrangeLayout(DesignLayout(), place.width(), place.height());
  Place(Dir1, l.Dir1);
  Place(List1, l.List1);
  Place(lblProCentBar, l.lblProCentBar);
  Place(lblStatus, l.lblStatus);
  Place(cmdSort, l.cmdSort);
  Place(cmdAll, l.cmdAll);
  Place(chkdetails, l.chkdetails);
  Place(chkMenu, l.chkMenu);
  Place(lblVolume, l.lblVolume);
  Place(Label1, l.Label1);
  Place(lblSortStatus, l.lblSortStatus);
  Place(lblNotShown, l.lblNotShown);
  ShowNotShown();
  SetListColumns();
}

void frmDovra::Form_Resize() {
  Guarded([this] { ArrangeWindow(); });
}

// --- Window events ---

void frmDovra::FitFrameToPlace() {
  // The window manager's frame became known only now: give the frame its stored size.
  if (pendingOuterTwips_ && isVisible() && FrameOf(this) != appliedFrame_) ApplyOuterPlace(*pendingOuterTwips_);
}

void frmDovra::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FitFrameToPlace();
  WatchShownFolder();
}

void frmDovra::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  WatchShownFolder();
}

void frmDovra::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitFrameToPlace();
  Form_Resize();
}

void frmDovra::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FitFrameToPlace();
}

void frmDovra::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  Form_Paint();
}

void frmDovra::closeEvent(QCloseEvent* event) {
  WriteSettings();
  if (runsShown_ > 0) {
    // A run in the middle is asked to stop, and the windows go at once; Dovra ends once the
    // run has stopped, its file in work removed (at its next chunk), never half-written.
    runStop_.request_stop();
    closeAfterRuns_ = true;
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    event->ignore();
    return;
  }
  event->accept();
  // Closing the main window ends Dovra, whatever other window is open.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) window->close();
  }
  QCoreApplication::quit();
}

bool frmDovra::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtPattern) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        const int code = key == Qt::Key_Escape ? 27 : 13;
        Guarded([this, code] { txtPattern_KeyDown(code); });
        return true;
      }
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      // The box's own context menu takes the focus only for a moment.
      txtPattern_LostFocus();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace dovra
