/*
 * Shows a text file in a modeless window and keeps the left pane in step with the file on disk.
 * View puts a path in Tag and calls Form_Paint, which compares the file's stamp with the one kept
 * in tagFile_ and reads only on a difference. Showing, resizing, restoring or uncovering the
 * window restarts one timer, whose timeout runs Form_Paint again. text1ShowsTagFile_ links the
 * parts: typing or opening another file clears it, and the next Form_Paint then puts the Tag's
 * file back. Edit bypasses the viewer and starts Notepad.
 */
#include "fileops/frm_view_file.h"

#include <QEvent>
#include <QExposeEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <optional>

#include "core/platform/dos_error.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "core/text_helpers.h"
#include "fileops/text_pane.h"
#include "fileops/view_file_logic.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/main_window_port.h"
#include "toolkit/image_list.h"
#include "toolkit/twips.h"

namespace dovra {

// Closing deletes the viewer, and a QPointer then turns null by itself, so Load makes a new one
// instead of handing back a dead object.
QPointer<frmViewFile> frmViewFile::loaded_;

namespace {

constexpr int kButtonTwips = 372;
// Each further event restarts the wait: resize events 20 ms apart for a second lead to one
// reading, 120 ms after the last of them.
constexpr int kSettleMilliseconds = 120;

QPen Pen(const QColor& color, double width = 1.4) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An open folder with an arrow out of it.
void OpenPicture(QPainter& p) {
  p.setPen(Pen(QColor(140, 100, 20)));
  p.setBrush(QColor(240, 200, 90));
  QPainterPath back;
  back.addRoundedRect(QRectF(3, 9, 22, 18), 1.5, 1.5);
  p.drawPath(back);
  p.setBrush(QColor(250, 220, 120));
  p.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(29, 14), QPointF(25, 27), QPointF(3, 27)}));
  p.setPen(Pen(QColor(30, 110, 40), 2.6));
  p.drawLine(QPointF(19, 11), QPointF(19, 3));
  p.drawLine(QPointF(15, 7), QPointF(19, 3));
  p.drawLine(QPointF(23, 7), QPointF(19, 3));
}

// A red cross in a box.
void ClosePicture(QPainter& p) {
  p.setPen(Pen(QColor(90, 90, 90)));
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
  p.setPen(Pen(QColor(190, 30, 30), 3.2));
  p.drawLine(QPointF(10, 10), QPointF(22, 22));
  p.drawLine(QPointF(22, 10), QPointF(10, 22));
}

// Two pages side by side.
void PanesPicture(QPainter& p) {
  // The pages span x 3 to 15 and 17 to 29, leaving a gap of 2; y runs 9, 13, 17, 21, 25, so each
  // page gets five lines of text.
  for (const double left : {3.0, 17.0}) {
    p.setPen(Pen(QColor(70, 80, 95)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(left, 4, 12, 24));
    p.setPen(Pen(QColor(120, 140, 170), 1.1));
    for (double y = 9; y < 26; y += 4) p.drawLine(QPointF(left + 2.5, y), QPointF(left + 9.5, y));
  }
}

const ImageList& ViewerPictures() {
  static const ImageList pictures({OpenPicture, ClosePicture, PanesPicture});
  return pictures;
}

// The picture of each button of SSCommand1 (index 0..3).
constexpr int kButtonPicture[4] = {1, 1, 2, 3};

void Place(QWidget* w, const TwipRect& r) { PlaceTwips(w, r.left, r.top, r.width, r.height); }

// The first file selected in the list; nullopt after telling the user that none is.
std::optional<std::string> FirstSelected(const MainWindowPort& window) {
  const std::optional<Selection> selection = window.CollectSelectedOrTell();
  if (!selection) return std::nullopt;
  return selection->files().front().name;
}

}  // namespace

frmViewFile& frmViewFile::Load(QWidget* owner) {
  if (!loaded_) {
    loaded_ = new frmViewFile(owner);
    loaded_->Form_Load();
  }
  return *loaded_;
}

frmViewFile* frmViewFile::Loaded() { return loaded_.data(); }

frmViewFile::frmViewFile(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("frmViewFile");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("View file(s)");
  reading_ = new QTimer(this);
  reading_->setSingleShot(true);
  reading_->setInterval(kSettleMilliseconds);
  connect(reading_, &QTimer::timeout, this, [this] { Form_Paint(); });
  // The controls come before the geometry because a resize ends in LayoutPanes, which uses the
  // panes and buttons.
  CreateControls();
  setGeometry(TwipsToPixelsX(1068), TwipsToPixelsY(1392), TwipsToPixelsX(8244), TwipsToPixelsY(5688));
}

void frmViewFile::CreateControls() {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto pane = [&](const char* name, const TwipRect& r, bool readOnly) {
    auto* text = new TextPane(this);
    text->setObjectName(name);
    text->setFont(fixed);
    text->setReadOnly(readOnly);
    Place(text, r);
    return text;
  };
  const PaneLayout design = DesignPanes();
  Text1 = pane("Text1", design.Text1, false);
  Text2 = pane("Text2", design.Text2, true);
  // Text2 needs no such flag, as Form_Paint writes only to Text1.
  connect(Text1, &TextPane::textEdited, this, [this] { text1ShowsTagFile_ = false; });
  const int lefts[4] = {60, design.button1Left, 468, design.button3Left};
  const int tops[4] = {36, 0, 36, 36};
  const char* tips[4] = {"Open a file", "Open a file into the right pane", "Close", "One or two panes"};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString("SSCommand1_%1").arg(i));
    button->setIcon(ViewerPictures().icon(kButtonPicture[i]));
    button->setToolTip(tips[i]);
    button->setAutoRaise(false);
    PlaceTwips(button, lefts[i], tops[i], kButtonTwips, kButtonTwips);
    button->setIconSize(button->size() * 3 / 4);
    connect(button, &QToolButton::clicked, this, [this, i] { SSCommand1_Click(i); });
    SSCommand1[static_cast<size_t>(i)] = button;
  }
  SSCommand1[1]->hide();
}

void frmViewFile::Form_Load() {
  // Hidden explicitly, Text2 stays out of sight when the window's show() reveals its children, and
  // LayoutPanes sees one-pane mode.
  Text2->hide();
  LayoutPanes();
}

void frmViewFile::Form_Resize() { LayoutPanes(); }

// isHidden() tells the chosen mode even before the window is on view, when isVisible() would be
// false for both panes. The `dovra::` is needed, as the member function hides the free one of the
// same name.
void frmViewFile::LayoutPanes() {
  const QRect outer = frameGeometry();
  const PaneLayout l = dovra::LayoutPanes(DesignPanes(), PixelsToTwipsX(outer.width()),
                                          PixelsToTwipsY(outer.height()), !Text2->isHidden(),
                                          PixelsToTwipsY(SSCommand1[0]->height()), kButtonTwips);
  Place(Text1, l.Text1);
  Place(Text2, l.Text2);
  PlaceTwips(SSCommand1[3], l.button3Left, TwipsRect(SSCommand1[3]).top(), kButtonTwips, kButtonTwips);
  if (!Text2->isHidden()) {
    PlaceTwips(SSCommand1[1], l.button1Left, TwipsRect(SSCommand1[1]).top(), kButtonTwips, kButtonTwips);
  }
}

void frmViewFile::Form_Paint() {
  reading_->stop();
  const std::string path = CollapsedPath(Tag);
  if (path.empty()) return;
  const std::optional<FileStamp> now = StampOfFile(path);
  // Four things must hold to skip the reading: a last reading that succeeded, the same path, a
  // file that can still be stamped, and an equal stamp. After a failed reading tagFile_ is empty,
  // so the next call tries again.
  const bool unchanged = tagFile_ && tagFile_->path == path && now && tagFile_->stamp == *now;
  if (!unchanged && !ReadTagFile(path)) return;
  // The file held as read is the file as it is now: it shows again without a reading.
  if (!text1ShowsTagFile_) Text1->setText(tagFile_->text);
  text1ShowsTagFile_ = true;
}

bool frmViewFile::ReadTagFile(const std::string& path) {
  ++readings_;
  // What the pane shows is replaced in any case: let it go first, so that the old and the
  // new text are never held at once.
  tagFile_.reset();
  Text1->setText(ViewText());
  text1ShowsTagFile_ = false;
  try {
    ViewText text;
    const FileStamp stamp = ReadTextFile(path, text);
    tagFile_ = TagFile{path, stamp, std::move(text)};
    return true;
  } catch (const std::exception& e) {
    Text1->setPlainText(QString::fromStdString(e.what()));
    return false;
  }
}

void frmViewFile::OpenInto(TextPane* pane) {
  FileDialogSpec spec;
  spec.title = "Open";
  // README, Makefile, *.c and *.conf are text files too: every file shows first.
  spec.filter = "All files (*.*)|*.*|Text files (*.txt)|*.txt";
  spec.initialDir = Tag.empty() ? platform().CurDir() : FolderOf(CollapsedPath(Tag));
  const std::string chosen = platform().ui().OpenDialog(spec);
  if (chosen.empty()) return;
  // Read into a local first: when the reading throws, the pane keeps its text and the exception
  // passes on to the click handler, which runs under RunCommand.
  ViewText text;
  ReadTextFile(chosen, text);
  pane->setText(std::move(text));
  if (pane == Text1) text1ShowsTagFile_ = false;
}

void frmViewFile::SSCommand1_Click(int index) {
  RunCommand(platform().ui(), [this, index] {
    switch (index) {
      case 0:
        OpenInto(Text1);
        break;
      case 1:
        OpenInto(Text2);
        break;
      case 2:
        close();
        break;
      case 3: {
        // Text2's own state is the switch: hidden means the click asks for two panes. The layout
        // is done before the dialog opens; cancelling it leaves the right pane on view with
        // whatever it held.
        const bool two = Text2->isHidden();
        Text2->setVisible(two);
        SSCommand1[1]->setVisible(two);
        LayoutPanes();
        if (two) OpenInto(Text2);
        break;
      }
      default:
        break;
    }
  });
}

void frmViewFile::ScheduleReading() { reading_->start(); }

void frmViewFile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The native window may not exist before the first show, so the filter is installed here;
  // installing it again on a later show does not double it, as Qt keeps one entry per filter.
  if (QWindow* window = windowHandle()) window->installEventFilter(this);
  ScheduleReading();
}

void frmViewFile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
  // Before the window is on view no reading is due; showEvent will ask for one.
  if (isVisible()) ScheduleReading();
}

void frmViewFile::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible()) ScheduleReading();
}

bool frmViewFile::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle()) {
    const bool exposed = windowHandle()->isExposed();
    // Only the step from covered to exposed counts; repeated expose events while in sight ask for
    // nothing.
    if (exposed && !exposed_) ScheduleReading();
    exposed_ = exposed;
  }
  return QWidget::eventFilter(watched, event);
}

void mnuView_Click(MainWindowPort& window) {
  const std::optional<std::string> first = FirstSelected(window);
  if (!first) return;
  frmViewFile& viewer = frmViewFile::Load(&window.Window());
  if (!first->empty()) viewer.Tag = window.ShownFolder() + "\\" + *first;
  // The file shows with the window's first frame, and a viewer already on view shows the
  // new file at once, as its repaint would.
  viewer.Form_Paint();
  // A first show schedules another Form_Paint, which after a good reading finds the stamp equal
  // and does not read again unless the file has changed meanwhile.
  viewer.show();
  viewer.raise();
  viewer.activateWindow();
}

void mnuEdit_Click(MainWindowPort& window) {
  const std::optional<std::string> first = FirstSelected(window);
  if (!first) return;
  StartProgram("notepad.exe " + CollapsedPath(window.ShownFolder() + "\\" + *first), kWindowNormal);
}

}  // namespace dovra
