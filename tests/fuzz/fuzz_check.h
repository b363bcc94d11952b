#pragma once
// Stops a fuzz run with the property that broke; libFuzzer keeps the input that did it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dovra::fuzz {

inline void Require(bool holds, const char* what, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace dovra::fuzz
