// Tree cache files: FindInTreeCache over any file gives the first line that holds the text
// (case ignored), as a plain reading of the lines does, or keeps the result and makes C:
// current when no line does.
//
// Input: the text to find, a zero byte, Tree-C.dat; a form feed byte, when there is one,
// starts Tree-E.dat.

#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/tree_cache.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

// Lines end in CR LF, LF or a lone CR; the last one needs no end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::optional<std::string> FirstHolding(const std::vector<std::string>& files, const std::string& wanted) {
  for (const std::string& file : files) {
    for (const std::string& line : Lines(file)) {
      if (dovra::UpperAscii(line).find(dovra::UpperAscii(wanted)) != std::string::npos) return line;
    }
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  if (zero == std::string::npos) return 0;
  const std::string wanted = input.substr(0, zero);
  const std::string rest = input.substr(zero + 1);
  const size_t formFeed = rest.find('\f');
  const std::string treeC = rest.substr(0, formFeed);
  const std::string treeE = formFeed == std::string::npos ? std::string() : rest.substr(formFeed + 1);

  dovra::testing::TestDrives& world = dovra::fuzz::World();
  const std::string folder = world.settingsHost();
  dovra::testing::WriteHostFile(folder + "/Tree-C.dat", treeC);
  if (formFeed == std::string::npos) {
    std::remove((folder + "/Tree-E.dat").c_str());
  } else {
    dovra::testing::WriteHostFile(folder + "/Tree-E.dat", treeE);
  }
  world.platform().ChDrive('A');

  std::string result = "(kept)";
  try {
    dovra::FindInTreeCache(wanted, result);
  } catch (const dovra::DosError& e) {
    dovra::fuzz::Require(false, "tree cache files that are there can be read", e.what());
  }
  const std::vector<std::string> files = formFeed == std::string::npos ? std::vector<std::string>{treeC}
                                                                       : std::vector<std::string>{treeC, treeE};
  const std::optional<std::string> expected = FirstHolding(files, wanted);
  dovra::fuzz::Require(result == expected.value_or("(kept)"), "the first line holding the text",
                       "wanted [" + wanted + "] got [" + result + "]");
  if (!expected) dovra::fuzz::Require(world.platform().CurrentDrive() == 'C', "no line found makes C: current");
  return 0;
}
