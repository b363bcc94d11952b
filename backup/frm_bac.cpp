#include "backup/frm_bac.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <functional>

#include "backup/backup_activity.h"
#include "backup/backup_copy.h"
#include "backup/frm_bac_layout.h"
#include "core/drive_services.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/globals.h"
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

std::string Trimmed(const QLabel* label) { return label->text().trimmed().toStdString(); }

std::vector<std::string> EntriesOf(const ListBox* list, int from = 0) {
  std::vector<std::string> entries;
  for (int i = from; i < list->listCount(); ++i) entries.push_back(list->list(i));
  return entries;
}

void Refill(ListBox* list, std::vector<std::string> entries) {
  list->clear();
  list->addItems(std::move(entries));
}

void DropFirstEntry(ListBox* list) { Refill(list, EntriesOf(list, 1)); }

// Marks Ok as copying for its scope, with Ok and All out of reach.
class CopyingScope {
 public:
  CopyingScope(bool& copying, std::initializer_list<QWidget*> held) : copying_(copying), held_(held) {
    copying_ = true;
    for (QWidget* w : held_) w->setEnabled(false);
  }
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
  ListBytes = new ListBox(this);
  ListBytes->hide();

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
  for (QPushButton* b : {cmdAll, cmdCancel, cmdStop}) b->setAutoDefault(false);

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

void frmBac::ClearSet() {
  ListBac->clear();
  ListBytes->clear();
}

void frmBac::ShowSet(const std::string& sourceDir, const std::string& targetDir, const BackupSet& set) {
  lblSource->setText(QString::fromStdString(sourceDir));
  lblSource->adjustSize();
  lblTarget->setText(QString::fromStdString(targetDir));
  lblTarget->adjustSize();
  std::vector<std::string> names;
  std::vector<std::string> bytes;
  for (const BackupEntry& e : set.entries) {
    names.push_back(e.file.name);
    bytes.push_back(std::to_string(e.netBytes));
  }
  Refill(ListBac, std::move(names));
  Refill(ListBytes, std::move(bytes));
  TotalBytes = set.netTotal;
  NeededBytes = set.netTotal;
  LayHeadingRow(WidestNeededBytes(set));
  ShowNeeded();
}

void frmBac::LayHeadingRow(int64_t widestBytes) {
  const QFont design = ScreenFont(kHeadingFont);
  const QString heading = Label1->text();
  const auto headingWidth = [&](double points) {
    QFont font = design;
    font.setPointSizeF(points);
    return QFontMetrics(font).boundingRect(QRect(), Qt::AlignLeft, heading).width();
  };
  const int bytesWidth =
      lblBytes->fontMetrics().horizontalAdvance(QString::fromStdString(GroupDigits(widestBytes) + " bytes"));
  const HeadingRowRoom room{TwipsToPixelsX(120), TwipsToPixelsX(2280), ListBac->geometry().right(),
                            TwipsToPixelsX(kHeadingGapTwips), kHeadingFont.size, kSmallestHeadingPoints};
  const HeadingRow row = dovra::LayHeadingRow(headingWidth, bytesWidth, room);
  QFont font = design;
  font.setPointSizeF(row.headingPoints);
  Label1->setFont(font);
  Label1->setToolTip(row.headingPoints < kHeadingFont.size ? heading : QString());
  Label1->setGeometry(room.headingLeft, Label1->y(), row.headingWidth,
                      std::max(TwipsToPixelsY(192), CentredLineHeight(QFontMetrics(font))));
  lblBytes->setGeometry(row.bytesLeft, lblBytes->y(), std::max(room.right - row.bytesLeft, bytesWidth),
                        std::max(TwipsToPixelsY(252), CentredLineHeight(lblBytes->fontMetrics())));
}

void frmBac::RunModal() { exec(); }

void frmBac::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // After the dialog is on the screen, once per showing: never from a paint event, which
  // the copying's own repaints would run again and again.
  if (gNoFileList != 0) {
    QMetaObject::invokeMethod(this, [this] { RunCommand(platform().ui(), [this] { Form_Shown(); }); },
                              Qt::QueuedConnection);
  }
}

void frmBac::reject() { cmdCancel->click(); }

void frmBac::Form_Shown() {
  if (gNoFileList != 0) cmdOk_Click();
}

int64_t frmBac::EntryBytes(int i) const { return std::stoll(ListBytes->list(i)); }

void frmBac::ShowNeeded() { lblBytes->setText(QString::fromStdString(GroupDigits(NeededBytes) + " bytes")); }

void frmBac::ListBac_Click() {
  NeededBytes = TotalBytes;
  for (const int i : ListBac->selectedRows()) NeededBytes -= EntryBytes(i);
  ShowNeeded();
}

void frmBac::cmdAll_Click() {
  if (copying_) return;
  AllMarked = !AllMarked;
  ListBac->setAllSelected(AllMarked);
  ListBac_Click();
}

void frmBac::cmdCancel_Click() { hide(); }

void frmBac::cmdStop_Click() {
  gStopFlag = -1;
  cmdCancel_Click();
}

void frmBac::cmdOk_Click() {
  if (copying_) return;
  // In the no-list mode nobody can press Ok again: Retry checks again at once.
  while (!OkOnce() && gNoFileList != 0) {
  }
}

bool frmBac::OkOnce() {
  KeepUnselected();
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
  GetFreeSpace(Trimmed(lblTarget), totalBytes, freeBytes);
  if (!SetFits(totalBytes, freeBytes, NeededBytes)) {
    if (AskNotEnoughSpace(freeBytes, NeededBytes) == mb::kRetry) return false;
    cmdCancel_Click();
    return true;
  }
  CopyKept();
  return true;
}

void frmBac::KeepUnselected() {
  std::vector<std::string> names;
  std::vector<std::string> bytes;
  int64_t kept = 0;
  for (int i = 0; i < ListBac->listCount(); ++i) {
    if (ListBac->selected(i)) continue;
    names.push_back(SplitPath(ListBac->list(i)).name);
    bytes.push_back(ListBytes->list(i));
    kept += EntryBytes(i);
  }
  Refill(ListBac, std::move(names));
  Refill(ListBytes, std::move(bytes));
  TotalBytes = kept;
  NeededBytes = kept;
}

void frmBac::CopyKept() {
  const std::string source = Trimmed(lblSource);
  const std::string target = Trimmed(lblTarget);
  const std::vector<std::string> names = EntriesOf(ListBac);
  const int k = static_cast<int>(names.size());
  BackupCopyRun run(k);
  {
    CopyingScope copying(copying_, {cmdOk, cmdAll, ListBac});
    repaint();
    frameProCent->show();
    frameProCent->raise();
    for (int i = 1; i <= k; ++i) {
      const std::string& name = names[static_cast<size_t>(i - 1)];
      frameProCent->setCaption("Backing\r" + name);
      platform().ui().Yield();
      const bool goOn = run.Copy(source + name, target + name);
      DropFirstEntry(ListBac);
      DropFirstEntry(ListBytes);
      lblProCent->setFloodPercent(FloodPercent(i, k));
      if (!goOn) break;
    }
    lblProCent->setFloodPercent(0);
    frameProCent->hide();
  }
  hide();
  run.Finish();
}

}  // namespace dovra
