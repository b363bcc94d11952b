// Drives that come and go: the drive bar built again after a mount change, the tree moved
// only when the drive on view went away.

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
  const DriveTable before = platform().drives();
  RunSteps(ui, {
                   [&] { gone = InstallDriveTable(platform(), table); },
                   [&, this] {
                     // A drive that keeps its disk keeps the folder on view, wherever the
                     // current directory is (a backup leaves its source current), and is
                     // the current drive; a drive that went (or came back with another
                     // disk) starts where the platform now is.
                     const std::string& tree = Dir1->path();
                     const Drive* was = tree.empty() ? nullptr : before.find(tree[0]);
                     const Drive* now = tree.empty() ? nullptr : platform().drives().find(tree[0]);
                     if (was != nullptr && now != nullptr && HoldsSameDisk(*was, *now)) {
                       if (platform().drives().isReady(now->letter)) platform().ChDrive(now->letter);
                       return;
                     }
                     Dir1->setPath(platform().CurDir());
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
