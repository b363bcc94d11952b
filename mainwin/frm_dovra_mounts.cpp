// Drives that come and go: the drive bar built again after a mount change, the tree moved
// only when the drive on view went away.

#include <strings.h>

#include <string>

#include "core/platform/drive_table_update.h"
#include "core/platform/platform.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/drive_bar_logic.h"
#include "mainwin/frm_dovra.h"
#include "toolkit/dir_list_box.h"

namespace dovra {

char frmDovra::MountsChanged(const DriveTable& table) {
  Ui& ui = platform().ui();
  char gone = 0;
  RunSteps(ui, {
                   [&] { gone = InstallDriveTable(platform(), table); },
                   [this] {
                     // A drive that stays keeps the folder on view; a drive that went (or
                     // came back with another disk) starts where the platform now is.
                     const std::string current = platform().CurDir();
                     if (strcasecmp(Dir1->path().c_str(), current.c_str()) == 0) return;
                     Dir1->setPath(current);
                     ShowVolume();
                   },
                   [this] { BuildDriveBar(); },  // presses the button of the tree's drive
                   [&] {
                     if (gone) ui.MsgBox(DriveGoneText(gone, platform().CurrentDrive()), mb::kExclamation);
                   },
               });
  return gone;
}

}  // namespace dovra
