#include "dialogs/dialogs_commands.h"

#include "core/platform/platform.h"
#include "dialogs/frm_options.h"
#include "dialogs/zip_commands.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallDialogsCommands(frmDovra& form) {
  form.SetCommand(Command::Preferences, [&form] {
    {
      frmOptions options(form);
      platform().ui().ShowModal(options);
    }
    form.mnuPreferences_Click();
  });
  form.SetCommand(Command::Zip, [&form] { mnuZip_Click(form); });
  form.SetCommand(Command::Unzip, [&form] { mnuUnzip_Click(form); });
}

}  // namespace dovra
