#include "toolkit/mount_watcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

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
  const int afterMount = changes;
  mount.Unmount();
  EXPECT_TRUE(WaitFor([&] { return changes > afterMount; })) << "no change told for the removal";
}

}  // namespace
}  // namespace dovra
