#pragma once
// Every command of the main window runs through here, so that no failure ends Dovra.

#include <functional>
#include <vector>

#include "core/platform/ui.h"

namespace dovra {

// Runs `command`. A DosError (or any other std::exception) it did not handle itself is shown
// in a box with its message, the stop icon and the program's title, and RunCommand returns
// normally; nothing escapes.
void RunCommand(Ui& ui, const std::function<void()>& command);

// Runs every step in order, each as RunCommand does, so that one step's failure does not
// keep the later ones from running. A failure whose message an earlier step of the same
// run already showed is not shown again (a drive that is not ready tells so once).
void RunSteps(Ui& ui, const std::vector<std::function<void()>>& steps);

// Held by a form whose own event loop a running command waits in (the directory selector):
// the command has chosen no target yet, and a drive it already holds that goes meanwhile
// fails its files as not ready, so the drive table may change under it there. Only in that
// loop itself: not in a handler it runs, nor in a deeper loop.
class DrivesMayChangeHere {
 public:
  DrivesMayChangeHere();
  ~DrivesMayChangeHere();
  DrivesMayChangeHere(const DrivesMayChangeHere&) = delete;
  DrivesMayChangeHere& operator=(const DrivesMayChangeHere&) = delete;

 private:
  int previous_;
};

// Whether the drive table may change now: RunCommand and RunSteps run no handler (also none
// that yields or waits for an answer), or the innermost one waits in the loop of a
// DrivesMayChangeHere. Work that would change the drives waits until then.
bool DrivesMayChange();

}  // namespace dovra
