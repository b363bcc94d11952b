#pragma once
// A 3-D check box. Its clicked() (QAbstractButton's) comes only from the user; setValue
// changes the box silently.

#include <QCheckBox>
#include <string>

namespace dovra {

class Check3D : public QCheckBox {
  Q_OBJECT

 public:
  explicit Check3D(QWidget* parent = nullptr);
  Check3D(const std::string& caption, QWidget* parent = nullptr);

  void setCaption(const std::string& caption);
  std::string caption() const;
  // 1 checked, 0 not.
  int value() const { return isChecked() ? 1 : 0; }
  void setValue(int value) { setChecked(value != 0); }
};

}  // namespace dovra
