#pragma once
// What a failing platform call threw, for tests that check the number and the message.

#include <functional>
#include <string>

#include "core/platform/dos_error.h"

namespace dovra::testing {

struct ThrownDosError {
  int number = 0;  // 0: nothing was thrown
  std::string message;
};

inline ThrownDosError DosErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DosError& e) {
    return {e.number(), e.what()};
  }
  return {};
}

// Just the number: 0 when `action` throws nothing.
inline int DosErrorNumberOf(const std::function<void()>& action) { return DosErrorOf(action).number; }

}  // namespace dovra::testing
