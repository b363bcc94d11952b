/*
 * Shows the files of one backup set, lets the user select those to leave out, checks the room on
 * the target and copies the rest. ShowSet fills the list in the order of set_.entries, so a row
 * number is also an index into the entries, and the click handlers and KeepUnselected rely on
 * that. Ok runs OkOnce, which shrinks the set to the unselected entries, compares their net bytes
 * with the free space and hands them to RunBackupSet. Hiding the dialog ends RunModal; the caller
 * then reads set() and outcome().
 */
#include "backup/frm_bac.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <functional>

#include "backup/backup_activity.h"
#include "backup/frm_bac_layout.h"
#include "core/drive_services.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/command_dispatch.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/qt_ui.h"
#include "toolkit/text_line.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

const FontSpec kFormFont{"MS Sans Serif", 7.8, false, false};
const FontSpec kHeadingFont{"MS Sans Serif", 7.8, true, false};
// The heading is drawn smaller, down to this, rather than run into the byte figure.
constexpr double kSmallestHeadingPoints = 6;
constexpr int kHeadingGapTwips = 120;

// frameProCent as the view of the run's progress: the caption and the bar for each file,
// and the copied entries dropped from the front of the list. Those go in one removal at
// most every 50 ms, so that the list is laid out again that often however many files a
// second are copied, not once per file.
class CopyingPanel : public BackupProgress {
 public:
  CopyingPanel(Panel3D& panel, Panel3D& bar, ListBox& list) : panel_(panel), bar_(bar), list_(list) {
    panel_.show();
    panel_.raise();
    // The timer has to run before the first ShowDone, which asks it for the elapsed time.
    sinceDrop_.start();
  }
  ~CopyingPanel() override {
    // A run that ends early may have copied files since the last timed removal; their rows go now,
    // so that the list is left with the entries that were not reported done.
    DropCopied();
    bar_.setFloodPercent(0);
    panel_.hide();
  }
  CopyingPanel(const CopyingPanel&) = delete;
  CopyingPanel& operator=(const CopyingPanel&) = delete;

  void ShowFile(const std::string& name) override { panel_.setCaption("Backing\r" + name); }
  void ShowDone(int done, int count) override {
    done_ = done;
    bar_.setFloodPercent(FloodPercent(done, count));
    // The last file always triggers a removal, even within 50 ms of the previous one.
    if (done == count || sinceDrop_.elapsed() >= kDropEveryMs) DropCopied();
  }

 private:
  static constexpr qint64 kDropEveryMs = 50;

  void DropCopied() {
    // Removes just the rows finished since the last removal: with done_ at 7 and dropped_ at 4,
    // the first three rows go. This counts on the list holding the run's entries in copying order,
    // which KeepUnselected sets up.
    list_.removeFirst(done_ - dropped_);
    dropped_ = done_;
    sinceDrop_.restart();
  }

  Panel3D& panel_;
  Panel3D& bar_;
  ListBox& list_;
  int done_ = 0;
  int dropped_ = 0;
  QElapsedTimer sinceDrop_;
};

// Marks Ok as copying for its scope, with Ok and All out of reach.
class CopyingScope {
 public:
  CopyingScope(bool& copying, std::initializer_list<QWidget*> held) : copying_(copying), held_(held) {
    copying_ = true;
    for (QWidget* w : held_) w->setEnabled(false);
  }
  // Runs on an exception too, so a run that throws does not leave the buttons disabled or the
  // dialog marked as copying.
  ~CopyingScope() {
    for (QWidget* w : held_) w->setEnabled(true);
    copying_ = false;
  }

 private:
  bool& copying_;
  std::vector<QWidget*> held_;
  BackupActivity::Scope activity_;
};

}  // namespace

frmBac& frmBac::Load(QWidget& owner) {
  // The lookup goes by the object name the constructor sets; if the two names differed, each call
  // would build another dialog. The owner is the Qt parent and deletes the dialog with itself.
  if (auto* loaded = owner.findChild<frmBac*>("frmBac", Qt::FindDirectChildrenOnly)) return *loaded;
  return *new frmBac(&owner);
}

frmBac::frmBac(QWidget* parent) : QDialog(parent) {
  setObjectName("frmBac");
  setWindowTitle("Back up service");
  setFont(ScreenFont(kFormFont));

  Label1 = new QLabel("Select files not to backup", this);
  Label1->setFont(ScreenFont(kHeadingFont));
  PlaceTwips(Label1, 120, 120, 2100, 192);
  lblBytes = new QLabel(this);
  PlaceTwips(lblBytes, 2280, 120, 1572, 252);
  ListBac = new ListBox(this);
  ListBac->setColumns(2);
  PlaceTwips(ListBac, 120, 360, 3372, 2160);

  frameProCent = new Panel3D(this);
  frameProCent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  frameProCent->setAutoFillBackground(true);
  PlaceTwips(frameProCent, 720, 1680, 2532, 852);
  frameProCent->hide();
  lblProCent = new Panel3D(frameProCent);
  lblProCent->setFloodType(true);
  PlaceTwips(lblProCent, 0, 480, 2532, 372);

  lblSource = new QLabel(this);
  PlaceTwips(lblSource, 240, 2640, 0, 0);
  Label2 = new QLabel("-->", this);
  PlaceTwips(Label2, 0, 2880, 180, 192);
  lblTarget = new QLabel(this);
  PlaceTwips(lblTarget, 240, 2880, 0, 0);

  cmdAll = new QPushButton("&All", this);
  PlaceTwips(cmdAll, 240, 3120, 612, 372);
  cmdCancel = new QPushButton("Cancel", this);
  PlaceTwips(cmdCancel, 960, 3120, 732, 372);
  cmdStop = new QPushButton("&Stop", this);
  PlaceTwips(cmdStop, 1800, 3120, 732, 372);
  cmdOk = new QPushButton("&Ok", this);
  PlaceTwips(cmdOk, 2640, 3120, 972, 372);
  cmdOk->setDefault(true);
  // A QDialog makes a focused auto-default button its default one; without this, Enter could press
  // one of these three instead of Ok.
  for (QPushButton* b : {cmdAll, cmdCancel, cmdStop}) b->setAutoDefault(false);

  // Wraps a handler so that the signal runs it through RunCommand with the platform's Ui. The
  // handler is moved into the returned lambda because the connection outlives this constructor.
  const auto guarded = [](std::function<void()> handler) {
    return [handler = std::move(handler)] { RunCommand(platform().ui(), handler); };
  };
  connect(ListBac, &ListBox::clicked, this, guarded([this] { ListBac_Click(); }));
  connect(cmdAll, &QPushButton::clicked, this, guarded([this] { cmdAll_Click(); }));
  connect(cmdCancel, &QPushButton::clicked, this, guarded([this] { cmdCancel_Click(); }));
  connect(cmdStop, &QPushButton::clicked, this, guarded([this] { cmdStop_Click(); }));
  connect(cmdOk, &QPushButton::clicked, this, guarded([this] { cmdOk_Click(); }));

  move(TwipsToPixelsX(3012), TwipsToPixelsY(1644));
  setFixedSize(TwipsToPixelsX(3708), TwipsToPixelsY(3636));
}

// Leaves run_, call_ and the byte figures as they are; the next ShowSet replaces them.
void frmBac::ClearSet() {
  ListBac->clear();
  set_ = {};
  outcome_ = {};
}

void frmBac::ShowSet(const BackupRunInfo& run, BackupSet set, const BackupCall& call) {
  run_ = run;
  call_ = call;
  set_ = std::move(set);
  outcome_ = {};
  lblSource->setText(QString::fromStdString(run.sourceDir));
  lblSource->adjustSize();
  lblTarget->setText(QString::fromStdString(run.targetDir));
  lblTarget->adjustSize();
  // The names are copied, since set_ keeps its entries for the copying; row i of the list stands
  // for set_.entries[i].
  std::vector<std::string> names;
  names.reserve(set_.entries.size());
  for (const BackupEntry& e : set_.entries) names.push_back(e.file.name);
  ListBac->clear();
  ListBac->addItems(std::move(names));
  TotalBytes = set_.netTotal;
  NeededBytes = set_.netTotal;
  // Sized for the widest figure this set can reach, not the current one, so the row need not be
  // laid out again with each click.
  LayHeadingRow(WidestNeededBytes(set_));
  ShowNeeded();
}

void frmBac::LayHeadingRow(int64_t widestBytes) {
  const QFont design = ScreenFont(kHeadingFont);
  const QString heading = Label1->text();
  // Measures the heading at a trial size without touching the label, so the sizes can be tried
  // before one is applied.
  const auto headingWidth = [&](double points) {
    QFont font = design;
    font.setPointSizeF(points);
    return QFontMetrics(font).boundingRect(QRect(), Qt::AlignLeft, heading).width();
  };
  const int bytesWidth =
      lblBytes->fontMetrics().horizontalAdvance(QString::fromStdString(GroupDigits(widestBytes) + " bytes"));
  const HeadingRowRoom room{TwipsToPixelsX(120), TwipsToPixelsX(2280), ListBac->geometry().right(),
                            TwipsToPixelsX(kHeadingGapTwips), kHeadingFont.size, kSmallestHeadingPoints};
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function that does the arithmetic.
  const HeadingRow row = dovra::LayHeadingRow(headingWidth, bytesWidth, room);
  QFont font = design;
  font.setPointSizeF(row.headingPoints);
  Label1->setFont(font);
  // A heading drawn smaller can still be read in full size as a tooltip; at the design size an
  // empty text removes one set earlier.
  Label1->setToolTip(row.headingPoints < kHeadingFont.size ? heading : QString());
  Label1->setGeometry(room.headingLeft, Label1->y(), row.headingWidth,
                      std::max(TwipsToPixelsY(192), CentredLineHeight(QFontMetrics(font))));
  // At least as wide as the widest figure, even when the heading at its smallest size pushes it
  // past the row's end; the label would otherwise cut off digits.
  lblBytes->setGeometry(row.bytesLeft, lblBytes->y(), std::max(room.right - row.bytesLeft, bytesWidth),
                        std::max(TwipsToPixelsY(252), CentredLineHeight(lblBytes->fontMetrics())));
}

void frmBac::RunModal() { exec(); }

void frmBac::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // After the dialog is on the screen, once per showing: never from a paint event, which
  // the copying's own repaints would run again and again.
  if (call_.options.noFileList) {
    // Queued, so that showEvent returns first and the copying starts from the event loop; the
    // hide() that ends it then finds the modal loop running.
    QMetaObject::invokeMethod(this, [this] { RunCommand(platform().ui(), [this] { Form_Shown(); }); },
                              Qt::QueuedConnection);
  }
}

// Goes through the button so that Escape, the close box and a click share one path. Cancel is not
// among the widgets disabled while copying, so this works then too.
void frmBac::reject() { cmdCancel->click(); }

void frmBac::Form_Shown() {
  if (call_.options.noFileList) cmdOk_Click();
}

void frmBac::ShowNeeded() { lblBytes->setText(QString::fromStdString(GroupDigits(NeededBytes) + " bytes")); }

// Starts again from TotalBytes at each click, so no error builds up over many changes. With a
// total of 5000, selecting a file of 3000 net bytes shows 2000, while selecting one of -500 shows
// 5500, because the room it would have freed is lost.
void frmBac::ListBac_Click() {
  NeededBytes = TotalBytes;
  for (const int i : ListBac->selectedRows()) NeededBytes -= set_.entries[static_cast<size_t>(i)].netBytes;
  ShowNeeded();
}

void frmBac::cmdAll_Click() {
  if (copying_) return;
  AllMarked = !AllMarked;
  ListBac->setAllSelected(AllMarked);
  // Called directly so that the figure follows the new selection.
  ListBac_Click();
}

void frmBac::cmdCancel_Click() {
  outcome_.cancelled = true;  // an Ok that is copying puts its own outcome over this
  hide();
}

void frmBac::cmdStop_Click() {
  // Requested before the dialog hides; Cancel alone makes no such request.
  call_.stop.request_stop();
  cmdCancel_Click();
}

void frmBac::cmdOk_Click() {
  if (copying_) return;
  // In the no-list mode nobody can press Ok again: Retry checks again at once.
  while (!OkOnce() && call_.options.noFileList) {
  }
}

bool frmBac::OkOnce() {
  // Comes first because it sets NeededBytes to the sum of the kept entries, which the check below
  // uses. After a Retry the entries dropped here stay dropped, and a second call with nothing
  // selected keeps all the rest.
  KeepUnselected();
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
  GetFreeSpace(run_.targetDir, totalBytes, freeBytes);
  // Both sizes start at 0, and SetFits does not refuse a total of 0, so a drive that reports no
  // size goes on to the copying.
  if (!SetFits(totalBytes, freeBytes, NeededBytes)) {
    if (AskNotEnoughSpace(freeBytes, NeededBytes) == mb::kRetry) return false;
    cmdCancel_Click();
    // True although nothing was copied: the question is settled, and the no-list loop must not ask
    // again.
    return true;
  }
  CopyKept();
  return true;
}

void frmBac::KeepUnselected() {
  // The selection is turned into one flag per entry before the list is cleared below, since
  // clearing it loses the selected rows.
  std::vector<bool> selected(set_.entries.size(), false);
  for (const int i : ListBac->selectedRows()) selected[static_cast<size_t>(i)] = true;
  std::vector<BackupEntry> kept;
  std::vector<LeftOutFile> leftOut;
  std::vector<std::string> names;
  int64_t keptBytes = 0;
  for (size_t i = 0; i < set_.entries.size(); ++i) {
    BackupEntry& e = set_.entries[i];
    if (selected[i]) {
      leftOut.push_back({e.file.name, "left out in the list"});
      continue;
    }
    keptBytes += e.netBytes;
    // The name and the net bytes are read before the entry is moved into kept; afterwards its name
    // could be empty.
    names.push_back(e.file.name);
    kept.push_back(std::move(e));
  }
  set_.entries = std::move(kept);
  set_.netTotal = keptBytes;
  if (call_.observer) {
    // Told after set_ has been reduced, so an observer that looks at the set no longer finds these
    // files in it.
    for (const LeftOutFile& file : leftOut) call_.observer->FileLeftOut(run_, file.name, file.reason);
  }
  // Refilled so that rows and entries match again; the progress panel removes copied rows from the
  // front by count.
  ListBac->clear();
  ListBac->addItems(std::move(names));
  TotalBytes = keptBytes;
  NeededBytes = keptBytes;
}

void frmBac::CopyKept() {
  {
    CopyingScope copying(copying_, {cmdOk, cmdAll, ListBac});
    // Draws the disabled buttons at once, without waiting for the event loop, which the run may
    // hold up.
    repaint();
    CopyingPanel progress(*frameProCent, *lblProCent, *ListBac);
    outcome_ = RunBackupSet(run_, set_.entries, call_, progress);
  }
  hide();
}

}  // namespace dovra
