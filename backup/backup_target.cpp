/*
 * Runs the shared directory selector modally and returns its directory list's path if the
 * selector's Tag reads "OK" afterwards, and an empty string for any other Tag.
 */
#include "backup/backup_target.h"

#include "core/platform/platform.h"
#include "dialogs/frm_select_fd.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

std::string SelectBackupTarget(QWidget& window, const std::string& caption,
                               const std::optional<std::string>& startDir) {
  frmSelectFD& selector = frmSelectFD::Load(window);
  if (startDir) selector.Dir1->setPath(*startDir);
  selector.setCaption(caption);
  platform().ui().ShowModal(selector);
  return selector.Tag == "OK" ? selector.Dir1->path() : std::string();
}

}  // namespace dovra
