/*
 * Checks the message that ThrowFromErrno builds: "Permission denied" already says all that EACCES
 * does, so nothing is added, while EROFS and ENOSPC get the host's own text in brackets after a
 * carriage return.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "tests/support/dos_error_of.h"

namespace dovra {
namespace {

TEST(DosErrorText, TheHostsReasonIsAddedOnlyWhereItSaysMore) {
  struct Case {
    int err;
    const char* message;
  } cases[] = {
      {EACCES, "Permission denied: C:\\X"},
      {EROFS, "Permission denied: C:\\X\r(Read-only file system)"},
      {ENOSPC, "Disk full: C:\\X\r(No space left on device)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(testing::DosErrorOf([&] { ThrowFromErrno(c.err, "C:\\X", ""); }).message, c.message);
  }
}

}  // namespace
}  // namespace dovra
