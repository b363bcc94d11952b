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

// Whether RunCommand or RunSteps is running a handler now, also while it yields or waits for
// an answer: work that would change the drives under it waits until it ends.
bool CommandRunning();

}  // namespace dovra
