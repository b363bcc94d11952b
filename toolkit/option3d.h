#pragma once
// A 3-D option button; buttons with the same parent release each other. Its clicked()
// (QAbstractButton's) comes only from the user; setValue changes it silently.

#include <QRadioButton>
#include <string>

namespace dovra {

class Option3D : public QRadioButton {
  Q_OBJECT

 public:
  explicit Option3D(QWidget* parent = nullptr);
  Option3D(const std::string& caption, QWidget* parent = nullptr);

  void setCaption(const std::string& caption);
  std::string caption() const;
  bool value() const { return isChecked(); }
  void setValue(bool on) { setChecked(on); }
};

}  // namespace dovra
