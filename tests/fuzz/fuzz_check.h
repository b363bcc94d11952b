#pragma once
// Stops a fuzz run with the property that broke; libFuzzer keeps the input that did it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dovra::fuzz {

// `detail` is shown with control and non-ASCII bytes as \xNN, so every byte can be seen.
inline void Require(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::string shown;
  for (unsigned char c : detail) {
    if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  std::fprintf(stderr, "property broken: %s\n%s\n", what, shown.c_str());
  std::abort();
}

}  // namespace dovra::fuzz
