#pragma once
// The main window while a copy, move or delete runs: the file in work on the status line,
// the share done on the flood bar, and for copy and move the red text and the hourglass.

#include <QPalette>
#include <string>

namespace dovra {

class frmDovra;

class RunProgress {
 public:
  // Saves the status line's caption and colours and switches the flood bar on; `busy`
  // also shows the hourglass.
  RunProgress(frmDovra& form, bool busy);
  // Puts back the caption and the colours, the flood bar at 0 and off, and the pointer:
  // also when the run ends through a Cancel or an exception.
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // The status line shows `caption`, in red when `red`.
  void ShowFile(const std::string& caption, bool red);
  // The flood bar at FloodPercent(done, count).
  void ShowDone(int done, int count);

 private:
  frmDovra& form_;
  bool busy_;
  std::string savedCaption_;
  QPalette savedPalette_;
};

}  // namespace dovra
