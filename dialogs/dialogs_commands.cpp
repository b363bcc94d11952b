#include "dialogs/dialogs_commands.h"

#include "core/platform/platform.h"
#include "dialogs/frm_options.h"
#include "dialogs/zip_commands.h"
#include "mainwin/frm_dovra.h"

namespace dovra {

void InstallDialogsCommands(frmDovra& form) {
  form.SetCommand("mnuZip", [&form] { mnuZip_Click(form); });
  form.SetCommand("mnuUnzip", [&form] { mnuUnzip_Click(form); });
  form.SetCommand("mnuPreferences", [&form] {
    {
      frmOptions options(form);
      platform().ui().ShowModal(options);
    }
    form.mnuPreferences_Click();
  });
}

}  // namespace dovra
