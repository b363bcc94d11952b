#pragma once
// The about box: a picture, the program's name and a by-line, and the button that closes it.

#include <QDialog>
#include <string>

#include "core/platform/ui.h"

class QLabel;
class QPushButton;

namespace dovra {

class frmDovraInfo : public QDialog, public ModalForm {
  Q_OBJECT

 public:
  explicit frmDovraInfo(QWidget* parent = nullptr);

  QLabel* Picture1;
  QLabel* Label1;  // "File Manager"
  QLabel* lblByLine;
  QLabel* lblContact;
  QPushButton* cmdOk;  // also answers Escape and the window's close button

  std::string FormName() const override { return "frmDovraInfo"; }
  // Shows the box modally; returns when cmdOk has closed it.
  void RunModal() override;

  void cmdOk_Click();

 protected:
  void reject() override;
};

}  // namespace dovra
