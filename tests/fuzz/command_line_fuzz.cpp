// Command lines of the program table: a translated line runs only what the table allows,
// never through a shell; a line that cannot be carried out fails with a DosError, nothing
// else.
//
// Input: one command line.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/programs.h"
#include "tests/fuzz/fuzz_world.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;  // each word may be looked up on disk: long lines only cost time
  dovra::testing::TestDrives& world = dovra::fuzz::World();
  const std::string line(reinterpret_cast<const char*>(data), size);

  dovra::HostCommand command;
  try {
    command = dovra::TranslateCommandLine(world.platform(), line);
  } catch (const dovra::DosError&) {
    return 0;
  }
  for (const std::string& file : command.deleteAfterExit) unlink(file.c_str());

  if (command.inProcess) return 0;  // the label of a folder-backed drive: nothing is started
  dovra::fuzz::Require(!command.argv.empty(), "a translated command names a program", line);
  static const std::set<std::string> kTablePrograms = {"zip", "unzip", "rsync"};
  const std::string& program = command.argv.front();
  const bool fromTable = kTablePrograms.count(program) > 0;
  const bool insideDrive = StartsWith(program, world.root() + "/");
  const bool editorOrLabelTool = program.find('/') != std::string::npos && access(program.c_str(), X_OK) == 0;
  dovra::fuzz::Require(fromTable || insideDrive || editorOrLabelTool,
                       "the program is one of the table's or a program file on a drive", line + "\n-> " + program);
  static const std::set<std::string> kShells = {"sh", "bash", "dash", "/bin/sh", "/bin/bash", "/usr/bin/sh"};
  dovra::fuzz::Require(kShells.count(program) == 0, "no command goes through a shell", line);
  return 0;
}
