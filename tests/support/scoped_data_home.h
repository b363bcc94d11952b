#pragma once
// XDG_DATA_HOME pointed at a folder of the test for the life of this object, so that the
// home trash is the test's own and never the user's.

#include <string>

#include "tests/support/scoped_env.h"

namespace dovra::testing {

class ScopedDataHome : public ScopedEnv {
 public:
  explicit ScopedDataHome(const std::string& dir) : ScopedEnv("XDG_DATA_HOME", dir) {}
};

}  // namespace dovra::testing
