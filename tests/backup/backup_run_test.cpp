// The backup run without the main window: the copy loop's order as its view and observer
// see it, Stop in the middle of a file, and the check of each copy read back.

#include "backup/backup_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backup/backup_copy.h"
#include "backup/backup_engine.h"
#include "core/platform/copy_verify.h"
#include "core/platform/file_ops.h"
#include "core/platform/target_folder.h"
#include "tests/support/listed_selection.h"
#include "tests/support/recording_window.h"
#include "tests/support/shared_settings.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kStamp = 1000000000;  // an even second

// Writes down what it hears, one line per event.
class RecordingObserver : public BackupObserver {
 public:
  std::vector<std::string> heard;

  void RunStarted(const BackupRunInfo& run) override {
    heard.push_back("start " + KindName(run.kind) + (run.withList ? " with list " : " without list ") +
                    run.sourceDir + " -> " + run.targetDir + " on " + run.label);
  }
  void FileCopied(const BackupRunInfo&, const BackupEntry& file) override { heard.push_back("copied " + file.file.name); }
  void FileLeftOut(const BackupRunInfo&, const std::string& name, const std::string& reason) override {
    heard.push_back("left out " + name + ": " + reason);
  }
  void FileFailed(const BackupRunInfo&, const BackupEntry& file, const std::string& reason) override {
    heard.push_back("failed " + file.file.name + ": " + reason);
  }
  void Stopped(const BackupRunInfo&) override { heard.push_back("stopped"); }
  void RunEnded(const BackupRunInfo&, const BackupOutcome& outcome) override {
    heard.push_back("end: " + std::to_string(outcome.copied) + " copied, " + std::to_string(outcome.failed) +
                    " failed" + (outcome.stopped ? ", stopped" : ""));
  }

 private:
  static std::string KindName(BackupKind kind) {
    switch (kind) {
      case BackupKind::kFiles:
        return "files";
      case BackupKind::kSpecialToFloppy:
        return "special to floppy";
      case BackupKind::kSpecialFromFloppy:
        return "special from floppy";
      case BackupKind::kSpecialToZip:
        return "special to ZIP";
      case BackupKind::kTree:
        return "tree";
    }
    return "?";
  }
};

class BackupRunTest : public ::testing::Test {
 protected:
  BackupRunTest() : t({{'C', kDriveFixed, std::nullopt}, {'A', kDriveRemovable, std::string("WORK")}}) {
    testing::ResetSharedSettings();
    t.dir("C:\\WORK");
    t.dir("A:\\");
    call.observer = &observer;
  }
  void BackUp(const std::vector<std::string>& names) {
    BackupFilesDirect(window, testing::ListedSelection("C:\\WORK", names), "A:\\", call);
  }

  testing::TestDrives t;
  testing::RecordingWindow window;
  RecordingObserver observer;
  BackupCall call;
};

TEST_F(BackupRunTest, TheRunCopiesInOrderTellingTheViewAndTheObserver) {
  t.file("C:\\WORK\\NEW.TXT", "new", kStamp);
  t.file("C:\\WORK\\OLDER.TXT", "newer bytes", kStamp + 2);
  t.file("A:\\OLDER.TXT", "old", kStamp - 10);
  t.file("C:\\WORK\\EMPTY.TXT", "", kStamp);
  t.file("A:\\EMPTY.TXT", "kept", kStamp - 10);
  t.ui().ExpectMsgBox("Source: C:\\WORK\\EMPTY.TXT    0  bytes !\rTarget: A:\\EMPTY.TXT    4 bytes\r\r"
                      "Dovra will not bac up this file !",
                      mb::kOkOnly | mb::kCritical, "", mb::kOk);
  BackUp({"NEW.TXT", "EMPTY.TXT", "OLDER.TXT"});
  EXPECT_THAT(window.shown, ElementsAre("file: NEW.TXT", "done: 1/2", "file: OLDER.TXT", "done: 2/2", "put back"));
  EXPECT_THAT(observer.heard, ElementsAre("start files without list C:\\WORK\\ -> A:\\ on WORK",
                                          std::string("left out EMPTY.TXT: ") + kLeftOutEmpty, "copied NEW.TXT",
                                          "copied OLDER.TXT", "end: 2 copied, 0 failed"));
  EXPECT_EQ(t.read("A:\\OLDER.TXT"), "newer bytes");
  EXPECT_EQ(FileMTime("A:\\OLDER.TXT"), kStamp + 2);
  EXPECT_EQ(t.read("A:\\EMPTY.TXT"), "kept");
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
}

// The copy used to run on the UI thread to its end: Stop could not be pressed while a large
// file was on its way, and its bytes went on to the disk.
TEST_F(BackupRunTest, StopInTheMiddleOfAFileEndsTheRunAndLeavesNoTemporary) {
  const std::string big(64u << 20, 'n');
  t.file("C:\\WORK\\BIG.BIN", big, kStamp);
  t.file("A:\\BIG.BIN", "the old copy", kStamp - 10);
  t.file("C:\\WORK\\NEXT.TXT", "next", kStamp);
  bool pressedWhileCopying = false;
  t.ui().OnWait([&](const std::function<bool()>& working) {
    // The replacement is written under a temporary name: Stop once it is there.
    while (working() && t.leftoverTemporaries("A:\\").empty()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    pressedWhileCopying = working();
    call.stop.request_stop();
  });
  BackUp({"BIG.BIN", "NEXT.TXT"});
  t.ui().OnWait({});
  ASSERT_TRUE(pressedWhileCopying) << "the copy ended before Stop could be pressed";
  EXPECT_EQ(t.read("A:\\BIG.BIN"), "the old copy");
  EXPECT_FALSE(t.exists("A:\\NEXT.TXT")) << "the run went on after Stop";
  EXPECT_THAT(t.leftoverTemporaries("A:\\"), IsEmpty());
  EXPECT_THAT(observer.heard, ElementsAre("start files without list C:\\WORK\\ -> A:\\ on WORK", "stopped",
                                          "end: 0 copied, 0 failed, stopped"));
  EXPECT_THAT(window.shown, ElementsAre("file: BIG.BIN", "put back"));
}

// With the check of each copy on, every copy is read back off the UI thread; one that reads
// back wrong is told as a failed copy, left with the oldest time, and counted among the
// files not backed up.
TEST_F(BackupRunTest, ACopyThatReadsBackWrongCountsAsNotBackedUp) {
  t.file("C:\\WORK\\GOOD.TXT", "good", kStamp);
  t.file("C:\\WORK\\BAD.TXT", "bad", kStamp);
  std::mutex seenLock;
  std::vector<std::string> seen;
  const std::thread::id uiThread = std::this_thread::get_id();
  call.options.verifyCopies = true;
  SetReadBackHookForTests([&](const std::string& copyHost) {
    const std::lock_guard<std::mutex> lock(seenLock);
    seen.push_back(copyHost.substr(copyHost.rfind('/') + 1) +
                   (std::this_thread::get_id() != uiThread ? ", off the UI thread" : ""));
    if (copyHost.ends_with("/BAD.TXT")) testing::WriteHostFile(copyHost, "BAD");
  });
  t.ui().ExpectMsgBox(CopyFailureText("C:\\WORK\\BAD.TXT", "A:\\BAD.TXT",
                                      "the copy on the backup disk differs from the source", false),
                      mb::kYesNo | mb::kExclamation, "", mb::kYes);
  t.ui().ExpectMsgBox(IncompleteSetText(1, 2), mb::kOkOnly | mb::kExclamation, "", mb::kOk);
  BackUp({"GOOD.TXT", "BAD.TXT"});
  SetReadBackHookForTests({});
  EXPECT_THAT(seen, ElementsAre("GOOD.TXT, off the UI thread", "BAD.TXT, off the UI thread"));
  EXPECT_THAT(observer.heard, ElementsAre("start files without list C:\\WORK\\ -> A:\\ on WORK", "copied GOOD.TXT",
                                          "failed BAD.TXT: the copy on the backup disk differs from the source",
                                          "end: 1 copied, 1 failed"));
  EXPECT_EQ(FileMTime("A:\\GOOD.TXT"), kStamp);
  EXPECT_EQ(FileMTime("A:\\BAD.TXT"), 0) << "the bad copy is due again at the next backup";
}

// Stop pressed while a copy is read back ends the check and the run: the copy that could
// not be checked is left due again, and the next file is not copied.
TEST_F(BackupRunTest, StopWhileACopyIsCheckedLeavesItDueAgainAndEndsTheRun) {
  t.file("C:\\WORK\\ONE.TXT", "one", kStamp);
  t.file("C:\\WORK\\TWO.TXT", "two", kStamp);
  call.options.verifyCopies = true;
  SetReadBackHookForTests([&](const std::string&) { call.stop.request_stop(); });
  BackUp({"ONE.TXT", "TWO.TXT"});
  SetReadBackHookForTests({});
  EXPECT_EQ(FileMTime("A:\\ONE.TXT"), 0);
  EXPECT_FALSE(t.exists("A:\\TWO.TXT"));
  EXPECT_THAT(observer.heard, ElementsAre("start files without list C:\\WORK\\ -> A:\\ on WORK",
                                          "failed ONE.TXT: the check of the copy was stopped", "stopped",
                                          "end: 0 copied, 0 failed, stopped"));
}

// With the check off nothing is read back: the run is as it always was.
TEST_F(BackupRunTest, WithTheCheckOffNoCopyIsReadBack) {
  t.file("C:\\WORK\\ONE.TXT", "one", kStamp);
  int readBack = 0;
  SetReadBackHookForTests([&](const std::string&) { ++readBack; });
  BackUp({"ONE.TXT"});
  SetReadBackHookForTests({});
  EXPECT_EQ(readBack, 0);
  EXPECT_THAT(observer.heard, ElementsAre("start files without list C:\\WORK\\ -> A:\\ on WORK", "copied ONE.TXT",
                                          "end: 1 copied, 0 failed"));
}

}  // namespace
}  // namespace dovra
