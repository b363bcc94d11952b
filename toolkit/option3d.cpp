/*
 * Thin layer over QRadioButton that takes and returns captions as UTF-8 std::string and keeps no
 * state of its own.
 */
#include "toolkit/option3d.h"

namespace dovra {

Option3D::Option3D(QWidget* parent) : QRadioButton(parent) {}

Option3D::Option3D(const std::string& caption, QWidget* parent)
    : QRadioButton(QString::fromStdString(caption), parent) {}

void Option3D::setCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

std::string Option3D::caption() const { return text().toStdString(); }

}  // namespace dovra
