/*
 * Converts captions between std::string and the text held by QCheckBox, taking the bytes as UTF-8
 * in both directions.
 */
#include "toolkit/check3d.h"

namespace dovra {

Check3D::Check3D(QWidget* parent) : QCheckBox(parent) {}

Check3D::Check3D(const std::string& caption, QWidget* parent) : QCheckBox(QString::fromStdString(caption), parent) {}

void Check3D::setCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

std::string Check3D::caption() const { return text().toStdString(); }

}  // namespace dovra
