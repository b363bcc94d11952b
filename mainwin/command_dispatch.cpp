#include "mainwin/command_dispatch.h"

#include <exception>
#include <set>
#include <string>

namespace dovra {

void RunCommand(Ui& ui, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ui.MsgBox(e.what(), mb::kCritical, {});
  }
}

void RunSteps(Ui& ui, const std::vector<std::function<void()>>& steps) {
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
