/*
 * Installs three commands as closures that hold the window by reference, so the window must
 * outlive them.
 */
#include "dialogs/dialogs_commands.h"

#include "core/platform/platform.h"
#include "dialogs/frm_options.h"
#include "dialogs/zip_commands.h"
#include "mainwin/main_window_port.h"

namespace dovra {

void InstallDialogsCommands(MainWindowPort& window) {
  window.SetCommand(Command::Preferences, [&window] {
    {
      // The inner block destroys the dialog before the preferences are applied.
      frmOptions options(window);
      platform().ui().ShowModal(options);
    }
    window.ApplyPreferences();
  });
  window.SetCommand(Command::Zip, [&window] { mnuZip_Click(window); });
  window.SetCommand(Command::Unzip, [&window] { mnuUnzip_Click(window); });
}

}  // namespace dovra
