#pragma once
// Whether a backup copy loop runs. The loops let window events through, so the windows stay
// usable while they copy (also after Stop or Cancel hid frmBac); the backup commands listen
// here and stay disabled until the loop has ended.

#include <QObject>

namespace dovra {

class BackupActivity : public QObject {
  Q_OBJECT

 public:
  static BackupActivity& instance();
  // True while at least one Scope lives.
  bool running() const;

  // Marks a copy loop as running for the life of the object. Scopes nest: runningChanged
  // fires when the first begins (true) and when the last ends (false).
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 signals:
  void runningChanged(bool running);

 private:
  BackupActivity() = default;
  void Enter();
  void Leave();

  int depth_ = 0;
};

}  // namespace dovra
