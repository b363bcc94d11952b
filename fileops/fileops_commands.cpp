#include "fileops/fileops_commands.h"

#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallFileopsCommands(frmDovra& form) { (void)form; }

}  // namespace dovra
