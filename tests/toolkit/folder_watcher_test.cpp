/*
 * Checks a FolderWatcher against real changes in a temporary folder, with its two signals recorded
 * separately: entriesChanged for names that come, go or change, and filesWritten for contents. The
 * signals arrive through the event loop, so each test makes its change, lets RunFor turn the loop
 * longer than the watcher may wait, and then counts.
 */
#include "toolkit/folder_watcher.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/test_drives.h"

namespace dovra {
namespace {

// Runs the event loop for `ms`, calling `each` every `stepMs`.
void RunFor(int ms, int stepMs, const std::function<void()>& each = {}) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (each) each();
    QElapsedTimer step;
    step.start();
    while (step.elapsed() < stepMs) QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
  }
}

class FolderWatcherTest : public ::testing::Test {
 protected:
  // The file exists before the watch starts, so its creation is not counted, and the signals are
  // connected before the watch, so none is missed.
  FolderWatcherTest() : folder(dir.path() + "/shown") {
    std::filesystem::create_directory(folder);
    testing::WriteHostFile(folder + "/growing.bin", "");
    QObject::connect(&watcher, &FolderWatcher::entriesChanged, [this] { ++entries; });
    QObject::connect(&watcher, &FolderWatcher::filesWritten, [this](const QStringList& names) { written << names; });
    watcher.watch(folder);
  }

  // Declared before folder, whose initial value is built from its path.
  testing::TempDir dir;
  std::string folder;
  FolderWatcher watcher;
  int entries = 0;
  QList<QStringList> written;
};

// A file written on and on (a download) was never told: the folder's own watch sees only
// names that come and go.
TEST_F(FolderWatcherTest, AFileWrittenOnAndOnIsToldWhileItGrowsAtMostEveryHalfSecond) {
  std::ofstream out(folder + "/growing.bin", std::ios::binary | std::ios::app);
  // Each flush hands the ten bytes to the system; without it they would sit in the stream's buffer
  // and the file would not grow.
  RunFor(1600, 20, [&] { out.write("0123456789", 10).flush(); });
  RunFor(FolderWatcher::kSettleMs * 2, 20);
  EXPECT_EQ(entries, 0) << "writes are not new names";
  ASSERT_GE(written.size(), 2) << "told only once the writing stopped";
  // With a longest wait of 500 ms, 1600 / 500 gives 3, so at most 5 reports pass.
  EXPECT_LE(written.size(), 1600 / FolderWatcher::kLongestWaitMs + 2) << "told more often than every half second";
  for (const QStringList& names : written) EXPECT_EQ(names, QStringList{"growing.bin"});
}

TEST_F(FolderWatcherTest, NamesThatComeGoOrChangeAreToldOnceTheySettle) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cases build on one another: each works on the file the previous one left, so their order
  // matters.
  const Case cases[] = {
      {"a new file", [&] { testing::WriteHostFile(folder + "/new.txt", "x"); }},
      {"a renamed file", [&] { std::filesystem::rename(folder + "/new.txt", folder + "/renamed.txt"); }},
      {"made read-only", [&] { chmod((folder + "/renamed.txt").c_str(), 0444); }},
      {"a removed file", [&] { std::filesystem::remove(folder + "/renamed.txt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    entries = 0;
    c.change();
    RunFor(FolderWatcher::kLongestWaitMs + 200, 20);
    // A rename takes away one name and brings another, yet counts as a single report.
    EXPECT_EQ(entries, 1);
  }
}

TEST_F(FolderWatcherTest, AFolderRemovedIsToldAndTheSameNameMadeAgainIsWatchedAgain) {
  std::filesystem::remove_all(folder);
  RunFor(FolderWatcher::kLongestWaitMs + 200, 20);
  EXPECT_GE(entries, 1) << "the folder's going is not told";
  std::filesystem::create_directory(folder);
  // The path is the same as before, so the watcher must not skip the call as no change.
  watcher.watch(folder);
  entries = 0;
  testing::WriteHostFile(folder + "/again.txt", "x");
  RunFor(FolderWatcher::kLongestWaitMs + 200, 20);
  EXPECT_EQ(entries, 1) << "the folder made again is not watched";
}

TEST_F(FolderWatcherTest, NothingIsToldOfAFolderNoLongerWatched) {
  // An empty path ends the watch.
  watcher.watch("");
  testing::WriteHostFile(folder + "/unseen.txt", "x");
  RunFor(FolderWatcher::kLongestWaitMs + 200, 20);
  EXPECT_EQ(entries, 0);
  EXPECT_TRUE(written.isEmpty());
}

}  // namespace
}  // namespace dovra
