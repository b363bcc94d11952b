// The settings file DOVRA95.INI: any bytes on disk are read without a fault, and settings
// that were read completely come back the same once written and read again (the font size
// as its whole part, at least 1: that is what the file keeps).
//
// Input: the bytes of the file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mainwin/settings_file.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

std::string Describe(const dovra::DovraSettings& s) {
  return std::to_string(s.top) + " " + std::to_string(s.left) + " " + std::to_string(s.height) + " " +
         std::to_string(s.width) + " " + std::to_string(s.charsPerColumn) + " " + std::to_string(s.sortMode) +
         " " + std::to_string(s.msgNoFiles) + " " + std::to_string(s.noFileList) + " " +
         std::to_string(s.noSmallerMsg) + " [" + s.listFont.name + "] " + std::to_string(s.listFont.size) + " " +
         std::to_string(s.listFont.bold) + " " + std::to_string(s.listFont.italic);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dovra::testing::TestDrives& world = dovra::fuzz::World();
  const std::string file = world.settingsHost() + "/" + dovra::kSettingsFileName;
  dovra::testing::WriteHostFile(file, std::string(reinterpret_cast<const char*>(data), size));

  const dovra::SettingsRead first = dovra::LoadSettingsFile(dovra::DovraSettings{});
  dovra::fuzz::Require(first.linesApplied >= 0 && first.linesApplied <= dovra::kSettingsLineCount,
                       "lines applied within the file's 13");
  if (!first.complete) {
    dovra::fuzz::Require(first.settings.msgNoFiles == 1 && first.settings.charsPerColumn == 15,
                         "a short or damaged file gives the failure values");
    return 0;
  }
  dovra::fuzz::Require(first.settings.height >= 0 && first.settings.width >= 0 && first.settings.listFont.size > 0,
                       "a complete reading has no negative window size and a font size above 0");

  dovra::fuzz::Require(dovra::SaveSettingsFile(first.settings), "settings that were read can be written");
  const dovra::SettingsRead again = dovra::LoadSettingsFile(dovra::DovraSettings{});
  dovra::DovraSettings expected = first.settings;
  expected.listFont.size = std::max(1.0, std::min(std::trunc(expected.listFont.size), 32767.0));
  dovra::fuzz::Require(again.complete && again.settings == expected, "settings written then read come back",
                       "read " + Describe(first.settings) + "\nback " + Describe(again.settings));
  return 0;
}
