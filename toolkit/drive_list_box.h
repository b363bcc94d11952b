#pragma once
// The hidden drive list box: the current drive, as "c: [LABEL]" would be shown by a drive
// list. Nothing in Dovra changes it; its change() lets the owner react if something does.

#include <QObject>
#include <string>

namespace dovra {

class DriveListBox : public QObject {
  Q_OBJECT

 public:
  // Starts on the platform's current drive.
  explicit DriveListBox(QObject* parent = nullptr);

  // The drive letter in lower case and a colon: "c:".
  const std::string& drive() const { return drive_; }
  // Takes the first letter of `drive` ("D", "d:", "D:\WORK"); emits change() when it differs.
  // An empty text changes nothing.
  void setDrive(const std::string& drive);

 signals:
  void change();

 private:
  std::string drive_;
};

}  // namespace dovra
