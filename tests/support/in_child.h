#pragma once
// Work that may hang or needs another user, done in a forked child: a child stuck past its
// deadline is killed, so a test reports the hang instead of hanging itself.

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/dos_error_of.h"

namespace dovra::testing {

struct ChildOutcome {
  bool exited = false;  // false: killed (SIGALRM: the deadline passed) or fork failed
  int code = -1;        // the exit code when it exited
  int signal = 0;

  std::string Describe() const {
    if (exited) return "exited with " + std::to_string(code);
    if (signal == SIGALRM) return "still running at its deadline (hangs)";
    return signal ? "killed by signal " + std::to_string(signal) : "could not be forked";
  }
};

// Runs `body` in a forked child and returns how it ended; its return value (0-255) is the
// exit code, an exception ends it with 255. The child is killed after `seconds`. It ends
// with _exit, so no destructor of the parent's objects (a TestDrives) runs twice.
inline ChildOutcome RunInChild(const std::function<int()>& body, unsigned seconds = 3) {
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    alarm(seconds);
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ChildOutcome outcome;
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

// The DosError number `action` throws in a child with a deadline (0: nothing thrown).
inline ChildOutcome DosErrorNumberInChild(const std::function<void()>& action, unsigned seconds = 3) {
  return RunInChild([&] { return DosErrorNumberOf(action); }, seconds);
}

// The exit code of a child that could not drop to another user: the test then skips.
inline constexpr int kCannotDropUser = 254;
inline constexpr uid_t kNobodyUid = 65534;

// Runs `body` in a child that first becomes the user `uid` (group too), so permission bits
// count as they do for an ordinary user. Exit code kCannotDropUser when that fails.
inline ChildOutcome RunAsUserInChild(uid_t uid, const std::function<int()>& body, unsigned seconds = 3) {
  return RunInChild(
      [&] {
        if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) return kCannotDropUser;
        return body();
      },
      seconds);
}

// Files that are no files: a read of them blocks for good (a FIFO without writer) or
// never ends (a device like /dev/zero).
struct SpecialFile {
  const char* name;
  mode_t mode;
  dev_t device;
};
inline const SpecialFile kSpecialFiles[] = {
    {"FIFO", S_IFIFO | 0666, 0},
    {"character device like /dev/zero", S_IFCHR | 0666, makedev(1, 5)},
};

// Makes `kind` at `hostPath`; false when the machine refuses (no CAP_MKNOD).
inline bool MakeSpecialFile(const std::string& hostPath, const SpecialFile& kind) {
  return mknod(hostPath.c_str(), kind.mode, kind.device) == 0;
}

}  // namespace dovra::testing
