/*
 * Borrows the main window's status line and flood bar for one run. The constructor saves what they
 * show and the destructor puts it back, so the object must live exactly as long as the run, and
 * the form longer.
 */
#include "fileops/copy_move_progress.h"

#include "core/platform/platform.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/panel3d.h"

namespace dovra {

namespace {

// Colour 4 of the 16-colour palette.
const QColor kDarkRed(128, 0, 0);

}  // namespace

RunProgress::RunProgress(frmDovra& form, bool busy)
    : form_(form), busy_(busy), savedCaption_(form.lblStatus->caption()), savedPalette_(form.lblStatus->palette()) {
  form_.lblProCentBar->setFloodType(true);
  if (busy_) platform().ui().SetBusy(true);
}

RunProgress::~RunProgress() {
  if (busy_) platform().ui().SetBusy(false);
  form_.lblStatus->setPalette(savedPalette_);
  form_.lblStatus->setCaption(savedCaption_);
  form_.lblProCentBar->setFloodPercent(0);
  form_.lblProCentBar->setFloodType(false);
}

void RunProgress::ShowFile(const std::string& caption, bool red) {
  if (red) {
    // Starts from the saved palette so that only the text colour differs. The red then stays until
    // the destructor: a later call without `red` does not take it back.
    QPalette palette = savedPalette_;
    palette.setColor(QPalette::WindowText, kDarkRed);
    form_.lblStatus->setPalette(palette);
  }
  form_.lblStatus->setCaption(caption);
}

void RunProgress::ShowDone(int done, int count) {
  form_.lblProCentBar->setFloodPercent(FloodPercent(done, count));
}

}  // namespace dovra
