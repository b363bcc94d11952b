#include "backup/backup_target.h"

#include "mainwin/frm_dovra.h"

namespace dovra {

std::string SelectBackupTarget(frmDovra& form, const std::string& caption, const std::optional<std::string>& startDir) {
  (void)form;
  (void)caption;
  (void)startDir;
  return {};
}

}  // namespace dovra
