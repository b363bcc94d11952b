/*
 * Checks that a watcher of the mount table reports a file it cannot open as not watched, and
 * signals a change after a mount and again after its removal.
 */
#include "toolkit/mount_watcher.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "tests/support/wait_for_events.h"

namespace dovra {
namespace {

using testing::WaitFor;

TEST(MountWatcher, AFileThatCannotBeOpenedIsNotWatched) {
  MountWatcher watcher("/nonexistent/mountinfo");
  EXPECT_FALSE(watcher.watching());
}

TEST(MountWatcher, AMountAndItsRemovalEachTellAChange) {
  MountWatcher watcher;
  ASSERT_TRUE(watcher.watching());
  int changes = 0;
  QObject::connect(&watcher, &MountWatcher::changed, [&] { ++changes; });
  testing::TempDir dir;
  testing::ScratchMount mount;
  if (!mount.MountTmpfs(dir.path() + "/stick", "size=64k")) GTEST_SKIP() << mount.reason();
  EXPECT_TRUE(WaitFor([&] { return changes >= 1; })) << "no change told for the mount";
  // One mount may signal more than once, so the removal is measured from the count reached here.
  const int afterMount = changes;
  mount.Unmount();
  EXPECT_TRUE(WaitFor([&] { return changes > afterMount; })) << "no change told for the removal";
}

}  // namespace
}  // namespace dovra
