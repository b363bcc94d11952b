#include "mainwin/mount_follower.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "mainwin/command_dispatch.h"
#include "tests/support/scripted_ui.h"
#include "toolkit/mount_watcher.h"

namespace dovra {
namespace {

void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(MountFollower, AChangeWhileIdleIsFollowedAtOnce) {
  MountWatcher watcher("/nonexistent");  // told by hand below
  int followed = 0;
  MountFollower follower(watcher, [&] { ++followed; });
  emit watcher.changed();
  EXPECT_EQ(followed, 1);
}

TEST(MountFollower, ChangesDuringACommandWaitForItsEndAndAreFollowedOnce) {
  MountWatcher watcher("/nonexistent");
  int followed = 0;
  MountFollower follower(watcher, [&] { ++followed; });
  testing::ScriptedUi ui;
  RunCommand(ui, [&] {
    // The command yields, as a copy loop does, and the drives change meanwhile.
    emit watcher.changed();
    RunEventsFor(300);
    emit watcher.changed();
    RunEventsFor(300);
    EXPECT_EQ(followed, 0) << "the drive table changed under a running command";
  });
  RunEventsFor(600);
  EXPECT_EQ(followed, 1);
}

// A command waiting in the directory selector's loop takes a changed drive table at once;
// a handler run from that loop (a question over a drive button) does not.
TEST(MountFollower, AChangeWhileACommandWaitsInTheSelectorIsFollowedThereAtOnce) {
  MountWatcher watcher("/nonexistent");
  int followed = 0;
  MountFollower follower(watcher, [&] { ++followed; });
  testing::ScriptedUi ui;
  RunCommand(ui, [&] {
    const DrivesMayChangeHere choosing;
    emit watcher.changed();
    EXPECT_EQ(followed, 1);
    RunCommand(ui, [&] {
      emit watcher.changed();
      RunEventsFor(300);
      EXPECT_EQ(followed, 1) << "the drive table changed under a handler of the selector";
    });
    RunEventsFor(300);
    EXPECT_EQ(followed, 2);
  });
  RunEventsFor(300);
  EXPECT_EQ(followed, 2);
}

}  // namespace
}  // namespace dovra
