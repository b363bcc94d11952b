/*
 * Keeps one drive as a lower-case letter and a colon, so "D", "d:" and "D:\WORK" all compare equal
 * and only another letter reaches change().
 */
#include "toolkit/drive_list_box.h"

#include <cctype>

#include "core/platform/platform.h"

namespace dovra {

namespace {
std::string DriveText(char letter) {
  return {static_cast<char>(std::tolower(static_cast<unsigned char>(letter))), ':'};
}
}  // namespace

DriveListBox::DriveListBox(QObject* parent) : QObject(parent), drive_(DriveText(platform().CurrentDrive())) {}

void DriveListBox::setDrive(const std::string& drive) {
  if (drive.empty()) return;
  const std::string text = DriveText(drive[0]);
  if (text == drive_) return;
  drive_ = text;
  emit change();
}

}  // namespace dovra
