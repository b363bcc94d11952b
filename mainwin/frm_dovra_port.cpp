// What the forms ask of the main window (MainWindowPort): the folder on view, the way back
// to the tree, the status line and the progress views.

#include <QLabel>
#include <functional>
#include <utility>

#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/panel3d.h"

namespace dovra {

namespace {

// Colour 4 of the 16-colour palette.
const QColor kDarkRed(128, 0, 0);

// The status line and the flood bar while a copy, move or delete runs. The dark red is
// set once: a palette set per file costs more than copying a small one.
class StatusLineProgress : public RunProgress {
 public:
  // `gone`: told once the status line is back.
  StatusLineProgress(MainWindowPort& window, Panel3D& floodBar, bool busy, std::stop_token stop,
                     std::function<void()> gone)
      : window_(window),
        floodBar_(floodBar),
        busy_(busy),
        stop_(std::move(stop)),
        gone_(std::move(gone)),
        saved_(window.StatusLine()) {
    floodBar_.setFloodType(true);
    if (busy_) platform().ui().SetBusy(true);
  }
  ~StatusLineProgress() override {
    if (busy_) platform().ui().SetBusy(false);
    window_.SetStatusLine(saved_);
    floodBar_.setFloodPercent(0);
    floodBar_.setFloodType(false);
    gone_();
  }
  StatusLineProgress(const StatusLineProgress&) = delete;
  StatusLineProgress& operator=(const StatusLineProgress&) = delete;

  void ShowFile(const std::string& caption, bool red) override {
    if (red && !window_.StatusLine().red) {
      window_.SetStatusLine({caption, true});
    } else {
      window_.SetStatusCaption(caption);
    }
  }
  void ShowDone(int done, int count) override { floodBar_.setFloodPercent(FloodPercent(done, count)); }
  std::stop_token StopRequest() const override { return stop_; }

 private:
  MainWindowPort& window_;
  Panel3D& floodBar_;
  bool busy_;
  std::stop_token stop_;
  std::function<void()> gone_;
  MainWindowPort::StatusText saved_;
};

// The progress panel in front of the file list while a backup copies without its dialog.
class PanelProgress : public BackupProgress {
 public:
  // `heldStop` is the window's stop of the backup shown, `stop` while the panel is.
  PanelProgress(Panel3D& panel, Panel3D& floodBar, QLabel& source, QLabel& target, const std::string& sourceDir,
                const std::string& targetDir, std::stop_source& heldStop, std::stop_source stop)
      : panel_(panel), floodBar_(floodBar), heldStop_(heldStop) {
    heldStop_ = std::move(stop);
    // In front of the list it must cover it, and its caption stands above the flood bar.
    panel_.setAutoFillBackground(true);
    panel_.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    source.setText(QString::fromStdString(CutRight(sourceDir, 1)));
    target.setText(QString::fromStdString(CutRight(targetDir, 1)));
    panel_.show();
    panel_.raise();
  }
  ~PanelProgress() override {
    floodBar_.setFloodPercent(0);
    panel_.hide();
    heldStop_ = std::stop_source(std::nostopstate);
  }
  PanelProgress(const PanelProgress&) = delete;
  PanelProgress& operator=(const PanelProgress&) = delete;

  void ShowFile(const std::string& name) override { panel_.setCaption("Backing\r" + name); }
  void ShowDone(int done, int count) override { floodBar_.setFloodPercent(FloodPercent(done, count)); }

 private:
  Panel3D& panel_;
  Panel3D& floodBar_;
  std::stop_source& heldStop_;
};

}  // namespace

std::string frmDovra::ShownFolder() const { return Dir1->path(); }

std::vector<std::string> frmDovra::ListedNames() { return File1.names(); }

std::string frmDovra::FilePattern() const { return File1.pattern(); }

void frmDovra::ReturnToFolder(const std::string& dir) {
  Dir1->setPathSilently(dir);
  Dir1_Change();
}

void frmDovra::ShowFolder(const std::string& dir) { Dir1->setPath(dir); }

void frmDovra::ReadTreeAgain() { Dir1->refresh(); }

MainWindowPort::StatusText frmDovra::StatusLine() const { return {lblStatus->caption(), statusRed_}; }

void frmDovra::SetStatusLine(const StatusText& text) {
  QPalette palette = statusPalette_;
  if (text.red) palette.setColor(QPalette::WindowText, kDarkRed);
  lblStatus->setPalette(palette);
  statusRed_ = text.red;
  lblStatus->setCaption(text.caption);
}

void frmDovra::SetStatusCaption(const std::string& caption) { lblStatus->setCaption(caption); }

void frmDovra::SetStatusCaptionNow(const std::string& caption) {
  lblStatus->setCaption(caption);
  lblStatus->repaintNow();
}

std::unique_ptr<RunProgress> frmDovra::StartRunProgress(bool busy) {
  RunShown();
  return std::make_unique<StatusLineProgress>(*this, *lblProCentBar, busy, runStop_.get_token(), [this] { RunGone(); });
}

void frmDovra::RunShown() {
  if (runsShown_++ == 0) runStop_ = std::stop_source();
}

void frmDovra::RunGone() {
  // Closed during the run: the window goes now that nothing is left half-done.
  if (--runsShown_ > 0 || !closeAfterRuns_) return;
  closeAfterRuns_ = false;
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

std::unique_ptr<BackupProgress> frmDovra::ShowBackupProgress(const std::string& sourceDir,
                                                             const std::string& targetDir, std::stop_source stop) {
  return std::make_unique<PanelProgress>(*frameProCent, *lblProCent, *lblSourcePath, *lblTargetPath, sourceDir,
                                         targetDir, backupStop_, std::move(stop));
}

}  // namespace dovra
