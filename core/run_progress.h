#pragma once
// What a run over files shows of its work while it goes: views (the main window's status
// line and flood bar, its backup panel, frmBac's panel) implement these; a run knows no
// widget.

#include <stop_token>
#include <string>

namespace dovra {

// The progress of a copy, move or delete. The view puts back what it showed before when the
// object goes.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // The file in work: `caption`, in dark red when `red`.
  virtual void ShowFile(const std::string& caption, bool red) = 0;
  // `done` of `count` files are through.
  virtual void ShowDone(int done, int count) = 0;
  // What the view asks of the run: a stop (its window closed); a view that cannot ask one
  // gives a token never stopped.
  virtual std::stop_token StopRequest() const { return {}; }
};

// The progress of a backup copying its set. The view goes away when the object goes.
class BackupProgress {
 public:
  virtual ~BackupProgress() = default;
  // The name of the file being copied.
  virtual void ShowFile(const std::string& name) = 0;
  // `done` of `count` files are through.
  virtual void ShowDone(int done, int count) = 0;
};

}  // namespace dovra
