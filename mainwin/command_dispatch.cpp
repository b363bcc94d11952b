#include "mainwin/command_dispatch.h"

#include <exception>

namespace dovra {

void RunCommand(Ui& ui, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ui.MsgBox(e.what(), mb::kCritical, {});
  }
}

}  // namespace dovra
