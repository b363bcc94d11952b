// The dovra program started as a person starts it, with no display at all: what it answers
// on the command line must never need one.

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/in_child.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::ChildOutcome;
using testing::ReadHostFile;
using testing::RunInChild;
using testing::TempDir;

// Runs the built program as a separate process and checks how it ended and the texts it printed. A
// test hands its arguments to RunDovraWithoutDisplay, which points the child's stdout and stderr
// at two files in a temporary folder, clears the display settings and replaces the child by the
// program. The two files are read back once the child is done, and ProgramRun carries them to the
// test together with the exit outcome.
struct ProgramRun {
  ChildOutcome outcome;
  std::string out;
  std::string err;
};

// Runs the program with `args`, no DISPLAY, no Wayland and no Qt platform chosen.
ProgramRun RunDovraWithoutDisplay(const std::vector<std::string>& args) {
  // Serves as the program's configuration folder as well, so settings of the user running the
  // tests play no part in the answers.
  TempDir scratch;
  const std::string outPath = scratch.path() + "/out";
  const std::string errPath = scratch.path() + "/err";
  ProgramRun run;
  run.outcome = RunInChild(
      [&] {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The codes 126 here and 127 below differ from the 0 and 2 the tests expect, so a child
        // that could not be set up fails the test instead of passing for an answer.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) return 126;
        // Done in the child just before execv, which hands on the environment as it then stands;
        // the test process keeps its own variables.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) unsetenv(name);
        setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(DOVRA_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer. The other entries point into
        // `args`, which stays alive until the program takes over.
        argv.push_back(nullptr);
        execv(DOVRA_PROGRAM, argv.data());
        // Reached only when execv fails, since a successful one does not return.
        return 127;
      },
      20);
  run.out = ReadHostFile(outPath);
  run.err = ReadHostFile(errPath);
  return run;
}

// A bad command line was told on stderr and exited with 2 before Qt looked for a display
// (which, missing, aborts with signal 6).
TEST(CommandLine, ABadCommandLineIsRefusedWithoutNeedingADisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {"an unknown option", {"--bogus"}, "Unknown option 'bogus'."},
      {"an unknown short option", {"-x"}, "Unknown option 'x'."},
      {"two directories", {"a", "b"}, "Only one directory can be opened, not 2."},
      {"three directories", {"/tmp", "C:\\WORK", "b"}, "Only one directory can be opened, not 3."},
      {"a Qt option without its value", {"/tmp", "-platform"}, "Missing value after '-platform'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunDovraWithoutDisplay(c.args);
    EXPECT_TRUE(run.outcome.exited && run.outcome.code == 2) << run.outcome.Describe() << "\n" << run.err;
    // The whole of stderr is compared, so a stray warning printed beside the refusal fails the
    // case too.
    EXPECT_EQ(run.err, "dovra: " + c.reason + "\nTry 'dovra --help'.\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(CommandLine, HelpAndVersionAreAnsweredWithoutADisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string outStart;
  } cases[] = {
      {"--help", {"--help"}, "Usage: dovra [options] [directory]\n"},
      {"-h", {"-h"}, "Usage: dovra [options] [directory]\n"},
      {"--version", {"--version"}, std::string("Dovra ") + DOVRA_VERSION + "\n"},
      {"-v", {"-v"}, std::string("Dovra ") + DOVRA_VERSION + "\n"},
      {"after Qt's own options", {"-platform", "offscreen", "-style=fusion", "-reverse", "--version"},
       std::string("Dovra ") + DOVRA_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunDovraWithoutDisplay(c.args);
    EXPECT_TRUE(run.outcome.exited && run.outcome.code == 0) << run.outcome.Describe() << "\n" << run.err;
    // Help goes on after its usage line, so the start alone is compared. Output shorter than
    // outStart gives a shorter substr, which is a mismatch and no exception.
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandLine, HelpNamesDovrasOwnOptionsAndNotQts) {
  const ProgramRun run = RunDovraWithoutDisplay({"--help"});
  for (const char* shown : {"--help", "--version", "directory", "C:\\WORK\\LETTERS"}) {
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << " missing from:\n" << run.out;
  }
  for (const char* hidden : {"-platform", "-style", "-session", "-display"}) {
    EXPECT_EQ(run.out.find(hidden), std::string::npos) << hidden << " shown in:\n" << run.out;
  }
}

}  // namespace
}  // namespace dovra
