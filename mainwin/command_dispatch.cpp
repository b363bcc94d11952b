#include "mainwin/command_dispatch.h"

#include <exception>
#include <set>
#include <string>

namespace dovra {

namespace {

int gCommandsRunning = 0;
// The depth of commands at which the innermost DrivesMayChangeHere waits; -1: none.
int gDrivesMayChangeAt = -1;

// Counts a handler for as long as it runs, however it ends.
struct RunningCommand {
  RunningCommand() { ++gCommandsRunning; }
  ~RunningCommand() { --gCommandsRunning; }
};

}  // namespace

DrivesMayChangeHere::DrivesMayChangeHere() : previous_(gDrivesMayChangeAt) { gDrivesMayChangeAt = gCommandsRunning; }

DrivesMayChangeHere::~DrivesMayChangeHere() { gDrivesMayChangeAt = previous_; }

bool DrivesMayChange() { return gCommandsRunning == 0 || gCommandsRunning == gDrivesMayChangeAt; }

void RunCommand(Ui& ui, const std::function<void()>& command) {
  const RunningCommand running;
  try {
    command();
  } catch (const std::exception& e) {
    ui.MsgBox(e.what(), mb::kCritical, {});
  }
}

void RunSteps(Ui& ui, const std::vector<std::function<void()>>& steps) {
  const RunningCommand running;
  std::set<std::string> shown;
  for (const std::function<void()>& step : steps) {
    try {
      step();
    } catch (const std::exception& e) {
      if (shown.insert(e.what()).second) ui.MsgBox(e.what(), mb::kCritical, {});
    }
  }
}

}  // namespace dovra
