#pragma once
// Every command of the main window runs through here, so that no failure ends Dovra.

#include <functional>

#include "core/platform/ui.h"

namespace dovra {

// Runs `command`. A DosError (or any other std::exception) it did not handle itself is shown
// in a box with its message, the stop icon and the program's title, and RunCommand returns
// normally; nothing escapes.
void RunCommand(Ui& ui, const std::function<void()>& command);

}  // namespace dovra
