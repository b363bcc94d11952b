#pragma once
// XDG_DATA_HOME pointed at a folder of the test for the life of this object, so that the
// home trash is the test's own and never the user's.

#include <cstdlib>
#include <optional>
#include <string>

namespace dovra::testing {

class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::string& dir) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (old_) {
      setenv("XDG_DATA_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace dovra::testing
