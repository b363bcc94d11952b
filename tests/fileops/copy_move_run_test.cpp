// The copy and move run on its own, with no window: a selection of listed files, a target
// folder, the questions answered by the test, the progress recorded, the bytes moved on a
// worker thread and stopped on request.

#include "fileops/copy_move_run.h"

#include <QCoreApplication>
#include <QTimer>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stop_token>
#include <thread>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "fileops/copy_move_logic.h"
#include "tests/support/listed_selection.h"
#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"
#include "toolkit/qt_ui.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ListedSelection;
using testing::ScratchMount;

using testing::kNew;
using testing::kOld;
// Unsigned, and multiplied into size_t sizes: 20 * kMiB is 20,971,520 bytes, big enough for the
// copy loop to call betweenChunks at least once before the file is finished.
constexpr size_t kMiB = 1u << 20;

// What a run showed, in order: "file: <caption>" (" (red)" when red) and "done: i/n".
class ProgressLog : public RunProgress {
 public:
  void ShowFile(const std::string& caption, bool red) override {
    shown.push_back("file: " + caption + (red ? " (red)" : ""));
  }
  void ShowDone(int done, int count) override {
    shown.push_back("done: " + std::to_string(done) + "/" + std::to_string(count));
  }
  std::vector<std::string> shown;
};

// Builds the exact line ProgressLog stores for a file, so both must keep the same prefix and the
// same " (red)" ending. The default of 0 seconds suits files of a few bytes, whose estimate rounds
// down to 0 s.
std::string Caption(const std::string& name, const std::string& targetDir, int64_t seconds = 0) {
  return "file: " + EstimateCaption(CopyTitle(name, targetDir), seconds) + " (red)";
}

// Must match the format of ProgressLog::ShowDone, since the tests compare whole strings: Done(1,
// 3) is "done: 1/3".
std::string Done(int done, int count) { return "done: " + std::to_string(done) + "/" + std::to_string(count); }

class CopyMoveRunTest : public ::testing::Test {
 protected:
  CopyMoveRunTest()
      : t({{'A', kDriveRemovable, std::string("BACKUP")}, {'C', kDriveFixed, std::nullopt},
           {'D', kDriveFixed, std::nullopt}}) {}

  // Lists the names in C:\WORK at the moment of the call, so the files must exist by then. A test
  // that changes the disk between the listing and the run builds its Selection itself and uses the
  // other overload.
  CopyMoveResult Run(const std::vector<std::string>& names, const std::string& targetDir, bool move = false,
                     const CopyControl& control = {}) {
    return Run(ListedSelection("C:\\WORK", names), targetDir, move, control);
  }
  CopyMoveResult Run(const Selection& files, const std::string& targetDir, bool move = false,
                     const CopyControl& control = {}) {
    return RunCopyMove(files, targetDir, move, {t.ui(), progress, Width()}, control);
  }
  // Gives 100 units for each character, whatever the font, so the detail lines come out the same
  // on every machine. The run and ExpectExistingQuestion both measure with it; if they used
  // different widths, the expected text of the question could differ from the text shown.
  static TextWidth Width() {
    return [](std::string_view text) { return 100.0 * static_cast<double>(text.size()); };
  }
  // Reads both files from the disk to build the expected text, so it has to be called after they
  // are written and before the run changes them. targetDir needs its closing backslash, because
  // the name is appended directly. The ASSERT leaves only this helper: when a file is missing, no
  // question is queued and the test itself goes on.
  void ExpectExistingQuestion(const std::string& name, const std::string& targetDir, bool needsBackup, int answer) {
    const std::optional<DirEntry> source = FindFile("C:\\WORK\\" + name, NameFrom::kListing);
    const std::optional<DirEntry> target = FindFile(targetDir + name, NameFrom::kListing);
    ASSERT_TRUE(source && target) << name;
    t.ui().ExpectMsgBox(
        ExistingFileQuestion(DetailsLine(*source, Width()), DetailsLine(*target, Width()), targetDir, needsBackup),
        mb::kYesNoCancel | mb::kInformation, CopyTitle(name, targetDir), answer);
  }
  // Makes sense only once a run has ended, because a copy in progress may still have its temporary
  // in the target folder.
  void ExpectNoTemporaries(const std::string& dosDir) {
    EXPECT_TRUE(t.leftoverTemporaries(dosDir).empty()) << dosDir;
  }

  testing::TestDrives t;
  ProgressLog progress;
};

// Compares all five members of the result, so a test that leaves out the last two arguments also
// claims that the run was neither cancelled nor stopped. Failures are reported from inside this
// helper; the SCOPED_TRACE of the caller tells which case they belong to.
void ExpectCounts(const CopyMoveResult& r, int copied, int failed, int skipped, bool cancelled = false,
                  bool stopped = false) {
  EXPECT_EQ(r.copied, copied);
  EXPECT_EQ(r.failed, failed);
  EXPECT_EQ(r.skipped, skipped);
  EXPECT_EQ(r.cancelled, cancelled);
  EXPECT_EQ(r.stopped, stopped);
}

TEST_F(CopyMoveRunTest, CopiesOrMovesEachFileWithItsTimeAndShowsTheFirstAtOnce) {
  struct Case {
    const char* name;
    bool move;
  };
  for (const Case& c : {Case{"copy", false}, Case{"move", true}}) {
    SCOPED_TRACE(c.name);
    // Both cases share one fixture and so one log; without clearing it, shown[0] would still be
    // the first line of the copy when the move is checked.
    progress.shown.clear();
    const std::string target = std::string("D:\\") + c.name + "\\";
    // Writes the sources anew in each round. The target folder has the name of the case, so the
    // move finds no files left by the copy and no question about an existing file comes up.
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) t.file(std::string("C:\\WORK\\") + name, name, kNew);
    t.dir(target);
    ExpectCounts(Run({"A.TXT", "B.TXT", "C.TXT"}, target, c.move), 3, 0, 0);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
      EXPECT_EQ(t.read(target + name), name);
      EXPECT_EQ(FileMTime(target + name), kNew) << name;
      EXPECT_EQ(t.exists(std::string("C:\\WORK\\") + name), !c.move) << name;
    }
    ExpectNoTemporaries(target);
    ASSERT_GE(progress.shown.size(), 3u);
    // The caption of a move is compared with the same CopyTitle text as that of a copy: the line
    // says "Copying" in both cases.
    EXPECT_EQ(progress.shown[0], Caption("A.TXT", target));
    EXPECT_EQ(progress.shown[1], Done(1, 3)) << "the first file is drawn at once";
    EXPECT_EQ(progress.shown.back(), Done(3, 3));
    // Reads as "a file line implies red": the "done:" lines pass through the first half of the
    // condition, and only the captions are tested for their ending.
    for (const std::string& line : progress.shown) {
      EXPECT_TRUE(!line.starts_with("file: ") || line.ends_with(" (red)")) << line;
    }
  }
}

// Drawing the progress (a palette, a caption, a yield to the window) once per file cost
// more than copying a small file.
TEST_F(CopyMoveRunTest, ProgressIsDrawnNowAndThenNotPerFile) {
  // Counting from 1000 keeps the names equally long, F1000.DAT to F1299.DAT, so they have the same
  // order as text and as numbers, and the last one can be named directly in the final check.
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("F" + std::to_string(1000 + i) + ".DAT");
    t.file("C:\\WORK\\" + names.back(), std::string(4096, 'x'));
  }
  t.dir("D:\\SAVE");
  ExpectCounts(Run(names, "D:\\SAVE\\"), 300, 0, 0);
  // Drawing once per file would give some 300 yields. At one drawing per 50 ms the limit of 100 is
  // reached only by a run of about 5 seconds, which leaves a slow machine plenty of room.
  EXPECT_LT(t.ui().yields(), 100) << "300 small files are drawn in a few goes of 50 ms";
  EXPECT_EQ(progress.shown.back(), Done(300, 300));
  EXPECT_EQ(t.read("D:\\SAVE\\F1299.DAT"), std::string(4096, 'x'));
}

TEST_F(CopyMoveRunTest, TheAnswersToTheExistingFileQuestion) {
  struct Case {
    const char* name;
    bool move;
    int answer;
    const char* bInTarget;  // what D:\SAVE\B.TXT holds afterwards
    bool cCopied;
    int copied, failed, skipped;
    bool cancelled;
  };
  // The four counts tell the outcomes apart. With No, B.TXT is skipped and not failed, giving 2
  // copied and 1 skipped. With Cancel, A.TXT is already copied and stays counted, while C.TXT is
  // never reached. With Yes to a move, B.TXT fails but A.TXT and C.TXT are still moved.
  const Case cases[] = {
      {"Yes replaces the target", false, mb::kYes, "new", true, 3, 0, 0, false},
      {"No leaves the file", false, mb::kNo, "old", true, 2, 0, 1, false},
      {"Cancel ends the run", false, mb::kCancel, "old", false, 1, 0, 0, true},
      {"Yes to a move fails it: a move never replaces", true, mb::kYes, "old", true, 2, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the target of the round before: a C.TXT left there would bring up a second question,
    // and would make cCopied true even for the case that cancels before C.TXT.
    fs::remove_all(t.host("D:\\SAVE"));
    t.file("C:\\WORK\\A.TXT", "a", kNew);
    t.file("C:\\WORK\\B.TXT", "new", kNew);
    t.file("C:\\WORK\\C.TXT", "c", kNew);
    t.file("D:\\SAVE\\B.TXT", "old", kOld);
    ExpectExistingQuestion("B.TXT", "D:\\SAVE\\", true, c.answer);
    // Queued after the question, in the order in which the user meets the two boxes: first Yes to
    // replacing, then the refusal of the move.
    if (c.move && c.answer == mb::kYes) {
      t.ui().ExpectMsgBox(CopyFailureMessage("B.TXT", "D:\\SAVE\\", true, "File already exists: D:\\SAVE\\B.TXT"),
                          mb::kOkOnly, "", mb::kOk);
    }
    ExpectCounts(Run({"A.TXT", "B.TXT", "C.TXT"}, "D:\\SAVE\\", c.move), c.copied, c.failed, c.skipped, c.cancelled);
    t.ui().VerifyDone();
    EXPECT_EQ(t.read("D:\\SAVE\\B.TXT"), c.bInTarget);
    EXPECT_EQ(t.exists("D:\\SAVE\\C.TXT"), c.cCopied);
    EXPECT_EQ(t.read("C:\\WORK\\B.TXT"), "new") << "the source stays";
    ExpectNoTemporaries("D:\\SAVE");
  }
}

TEST_F(CopyMoveRunTest, AFailureIsToldAndTheRunGoesOnWithTheBarAdvanced) {
  t.file("C:\\WORK\\A.TXT", "a");
  t.file("C:\\WORK\\B.TXT", "b");
  t.file("C:\\WORK\\C.TXT", "c");
  t.dir("D:\\SAVE");
  // The selection is taken while B.TXT is still a file. Only then is it replaced by a folder of
  // the same name, so the run works from an entry that no longer agrees with the disk.
  const Selection files = ListedSelection("C:\\WORK", {"A.TXT", "B.TXT", "C.TXT"});
  // Listed as a file, a folder by its turn.
  fs::remove(t.host("C:\\WORK\\B.TXT"));
  fs::create_directory(t.host("C:\\WORK\\B.TXT"));
  t.ui().ExpectMsgBox(
      CopyFailureMessage("B.TXT", "D:\\SAVE\\", false, "Path/File access error: C:\\WORK\\B.TXT is a folder"),
      mb::kOkOnly, "", mb::kOk);
  ExpectCounts(Run(files, "D:\\SAVE\\"), 2, 1, 0);
  t.ui().VerifyDone();
  EXPECT_EQ(t.read("D:\\SAVE\\C.TXT"), "c");
  EXPECT_FALSE(t.exists("D:\\SAVE\\B.TXT"));
  // The log has to open with exactly these four lines, so the failed file's caption and its count
  // are drawn however little time has passed since the first file. What follows them may vary with
  // the timing, which is why only the last line is checked after that.
  const std::vector<std::string> expected = {Caption("A.TXT", "D:\\SAVE\\"), Done(1, 3), Caption("B.TXT", "D:\\SAVE\\"),
                                             Done(2, 3)};
  ASSERT_GE(progress.shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(progress.shown.begin(), progress.shown.begin() + 4), expected)
      << "the failed file counts as done";
  EXPECT_EQ(progress.shown.back(), Done(3, 3));
}

TEST_F(CopyMoveRunTest, AMoveOnOneFileSystemRenamesTheFileItself) {
  t.file("C:\\WORK\\A.TXT", "a", kNew);
  t.dir("C:\\SAVE");
  // The inode number identifies the file within its file system. A rename keeps it, while a copy
  // followed by a delete would give the target a new one, although name and content would look the
  // same.
  struct stat before {};
  ASSERT_EQ(stat(t.host("C:\\WORK\\A.TXT").c_str(), &before), 0);
  ExpectCounts(Run({"A.TXT"}, "C:\\SAVE\\", true), 1, 0, 0);
  struct stat after {};
  ASSERT_EQ(stat(t.host("C:\\SAVE\\A.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "renamed, not copied";
  EXPECT_FALSE(t.exists("C:\\WORK\\A.TXT"));
}

TEST_F(CopyMoveRunTest, ATargetFolderThatCannotBeOpenedFailsEachFile) {
  t.file("C:\\WORK\\A.TXT", "a");
  t.file("C:\\WORK\\B.TXT", "b");
  // D:\GONE is never created. One box is queued per file, because the run does not give up after
  // the first failure, and the last check shows that it does not create the missing folder either.
  for (const char* name : {"A.TXT", "B.TXT"}) {
    t.ui().ExpectMsgBox(CopyFailureMessage(name, "D:\\GONE\\", false, std::string("Path not found: D:\\GONE\\") + name),
                        mb::kOkOnly, "", mb::kOk);
  }
  ExpectCounts(Run({"A.TXT", "B.TXT"}, "D:\\GONE\\"), 0, 2, 0);
  t.ui().VerifyDone();
  EXPECT_FALSE(fs::exists(t.host("D:\\GONE")));
}

// --- Stopping, and the window while the bytes move ---

// The copy used to run on the window's thread: a source that stalls (a network share whose
// server stopped answering) froze the window, and no Stop could be pressed. Here the first
// chunk does not end until the window's thread has run a timer, which asks the stop.
TEST_F(CopyMoveRunTest, TheWindowStaysLiveWhileAStalledCopyWaitsAndItsStopRemovesTheCopy) {
  t.file("C:\\WORK\\BIG.BIN", std::string(20 * kMiB, 'b'));
  t.dir("D:\\SAVE");
  // The real Qt interface takes the place of the scripted t.ui() here, because the timer can fire
  // only if the run keeps handling Qt events on this thread while the worker copies.
  QtUi ui;
  std::stop_source stop;
  // Atomic because the timer's handler sets it on the window's thread while the worker polls it in
  // betweenChunks.
  std::atomic<bool> timerRan = false;
  QTimer timer;  // the window's thread's
  timer.setSingleShot(true);
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    timerRan = true;
    stop.request_stop();
  });
  CopyControl control;
  control.stop = stop.get_token();
  std::atomic<bool> ranWhileStalled = false;
  // Runs on the worker thread. A QTimer may be started only from the thread it lives in, so the
  // start is posted to the window's thread as a queued call and not made directly.
  control.betweenChunks = [&] {
    QMetaObject::invokeMethod(&timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    // Bounds the wait: if the window's thread handled no events, the loop would otherwise never
    // end and the test would hang. After 10 seconds it lets the copy go on, and ranWhileStalled
    // stays false.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!timerRan && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Taken before the hook returns, while the copy is still held up. Looking at timerRan after
    // the run would also accept a timer that fired only when the copy had already moved on.
    ranWhileStalled = timerRan.load();
  };
  const CopyMoveResult result =
      RunCopyMove(ListedSelection("C:\\WORK", {"BIG.BIN"}), "D:\\SAVE\\", false, {ui, progress, Width()}, control);
  EXPECT_TRUE(ranWhileStalled) << "the window's thread ran its timer while the copy waited";
  // A stopped file appears in none of the three counts, and a stop is reported apart from a
  // cancel: here stopped is true and cancelled false.
  ExpectCounts(result, 0, 0, 0, false, true);
  EXPECT_FALSE(t.exists("D:\\SAVE\\BIG.BIN"));
  ExpectNoTemporaries("D:\\SAVE");
}

// --- Room on small disks ---

class CopyMoveRunMountTest : public CopyMoveRunTest {
 protected:
  static std::string Bytes(size_t n, char c) { return std::string(n, c); }
  void ExpectDiskFullFailure(const std::string& name, const std::string& targetDir) {
    const std::string start = CopyFailureMessage(name, targetDir, false, "Disk full: " + targetDir + name);
    const std::string head = start.substr(0, start.size() - std::string("\rSorry!").size());
    t.ui().ExpectMsgBoxWhere(
        head + "...\rSorry!",
        [head](const std::string& text) { return text.starts_with(head) && text.ends_with("\rSorry!"); }, mb::kOkOnly, "",
        mb::kOk);
  }
  // Members of the derived class are destroyed before those of the base, so both mounts end while
  // the TestDrives whose folders they lie in still exists.
  ScratchMount first;
  ScratchMount second;
};

// The selection does not fit the floppy in A:: before the file that does not fit, the
// question; the user puts in another disk and presses OK: the file goes to the new disk.
TEST_F(CopyMoveRunMountTest, OkToTheDiskFullQuestionCopiesOntoTheNewDisk) {
  const std::string firstDisk = t.root() + "/floppy-1";
  const std::string secondDisk = t.root() + "/floppy-2";
  if (!first.MountTmpfs(firstDisk, "size=64k") || !second.MountTmpfs(secondDisk, "size=64k")) {
    GTEST_SKIP() << first.reason() << second.reason();
  }
  t.platform().drives().setHostRoot('A', firstDisk);
  const std::optional<DiskSpace> space = QueryDiskSpace("A:\\");
  ASSERT_TRUE(space);
  const uint64_t block = std::max<uint64_t>(space->blockBytes, 1);
  // Sizes the files so that three fit and a fourth does not. With 16 free blocks of 4096 bytes, 16
  // / 3 gives 5 blocks, or 20,480 bytes, less 100 is 20,380. Three files fill 15 blocks, and the
  // one block left cannot hold the 5 that 4.BIN needs.
  const size_t fileBytes = static_cast<size_t>(space->freeBytes / block / 3 * block - 100);
  for (const char* name : {"1.BIN", "2.BIN", "3.BIN", "4.BIN"}) t.file(std::string("C:\\WORK\\") + name, Bytes(fileBytes, name[0]));
  t.ui().ExpectMsgBoxWhere(
      kDiskFullQuestion,
      [&](const std::string& text) {
        t.platform().drives().setHostRoot('A', secondDisk);  // the user changes the disk meanwhile
        return text == kDiskFullQuestion;
      },
      mb::kOkCancel | mb::kCritical, "", mb::kOk);
  ExpectCounts(Run({"1.BIN", "2.BIN", "3.BIN", "4.BIN"}, "A:\\"), 4, 0, 0);
  t.ui().VerifyDone();
  // Looks at the first disk through its host path, since A: leads to the second disk from the
  // moment the question was answered. For the same reason the read of A:\4.BIN below goes to the
  // second disk.
  for (const char* name : {"1.BIN", "2.BIN", "3.BIN"}) EXPECT_TRUE(fs::exists(firstDisk + "/" + name)) << name;
  EXPECT_FALSE(fs::exists(firstDisk + "/4.BIN"));
  EXPECT_EQ(t.read("A:\\4.BIN"), Bytes(fileBytes, '4')) << "on the disk in the drive now";
  EXPECT_TRUE(t.leftoverTemporaries("A:\\").empty());
}

// Another program fills the disk while the first chunk of BIG.BIN is written: its copy
// fails with the old target whole and no temporary left, and the next file is copied.
TEST_F(CopyMoveRunMountTest, ADiskThatFillsMidFileKeepsTheOldTargetAndTheRunGoesOn) {
  if (!first.MountTmpfs(t.host("D:\\") + "/SMALL", "size=24m")) GTEST_SKIP() << first.reason();
  t.file("C:\\WORK\\BIG.BIN", Bytes(12u << 20, 'n'), kNew);
  t.file("C:\\WORK\\NEXT.TXT", "next", kNew);
  t.file("D:\\SMALL\\BIG.BIN", "old target", kOld);
  const std::string filler = t.host("D:\\SMALL") + "/filler";
  // Counts on the worker thread and is read by the test afterwards. Only the first call fills the
  // disk; at later ones the filler must not be written again.
  std::atomic<int> chunks = 0;
  CopyControl control;
  control.betweenChunks = [&] {
    if (++chunks != 1) return;
    std::ofstream out(filler, std::ios::binary);
    const std::string block(1 << 20, 'f');
    // Writes 1 MiB at a time until the stream reports a failure, which is how the loop learns that
    // the disk is full. The selection itself needs only about 12 of the 24 MiB, so no question
    // about room comes before the copy starts.
    while (out.write(block.data(), block.size())) {
    }
  };
  ExpectExistingQuestion("BIG.BIN", "D:\\SMALL\\", true, mb::kYes);
  t.ui().ExpectMsgBoxWhere(
      "the disk-full failure of BIG.BIN, after which the filler goes",
      [&](const std::string& text) {
        // Removing the filler while the box is up gives NEXT.TXT its room back; otherwise the
        // second file would meet a full disk too.
        fs::remove(filler);
        return text.starts_with(CopyFailureMessage("BIG.BIN", "D:\\SMALL\\", false, "Disk full: D:\\SMALL\\BIG.BIN")
                                    .substr(0, 40)) &&
               text.find("Disk full: D:\\SMALL\\BIG.BIN") != std::string::npos && text.ends_with("\rSorry!");
      },
      mb::kOkOnly, "", mb::kOk);
  ExpectCounts(Run({"BIG.BIN", "NEXT.TXT"}, "D:\\SMALL\\", false, control), 1, 1, 0);
  t.ui().VerifyDone();
  EXPECT_GE(chunks, 1);
  EXPECT_EQ(t.read("D:\\SMALL\\BIG.BIN"), "old target");
  EXPECT_TRUE(t.leftoverTemporaries("D:\\SMALL").empty());
  EXPECT_EQ(t.read("D:\\SMALL\\NEXT.TXT"), "next");
}

// Stop asked after the first chunk of the second file: the run ends there, the copy in
// the middle leaves nothing, an old target stays whole, nothing more is asked or shown.
TEST_F(CopyMoveRunMountTest, AStopEndsTheRunAndLeavesNoPartOfTheFileInWork) {
  struct Case {
    const char* name;
    bool move;
    bool oldTarget;
  };
  const Case cases[] = {{"a new copy", false, false}, {"a copy replacing a file", false, true}, {"a move", true, false}};
  // The target on a file system of its own: a move copies there.
  if (!first.MountTmpfs(t.host("D:\\SAVE"), "size=64m")) GTEST_SKIP() << first.reason();
  const std::string big(20 * kMiB, 'b');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the folder and leaves it in place: D:\SAVE is the mount point itself, and has to
    // stay for the move to cross file systems.
    for (const auto& e : fs::directory_iterator(t.host("D:\\SAVE"))) fs::remove_all(e.path());
    t.file("C:\\WORK\\A.TXT", "a");
    t.file("C:\\WORK\\BIG.BIN", big);
    t.file("C:\\WORK\\C.TXT", "c");
    if (c.oldTarget) {
      t.file("D:\\SAVE\\BIG.BIN", "old", kOld);
      ExpectExistingQuestion("BIG.BIN", "D:\\SAVE\\", true, mb::kYes);
    }
    std::stop_source stop;
    CopyControl control;
    control.stop = stop.get_token();
    std::atomic<int> chunks = 0;
    control.betweenChunks = [&] {
      if (++chunks == 1) stop.request_stop();
    };
    // The log is not cleared between the cases, so the check at the end starts from here and sees
    // only the lines of this run.
    const size_t shownBefore = progress.shown.size();
    ExpectCounts(Run({"A.TXT", "BIG.BIN", "C.TXT"}, "D:\\SAVE\\", c.move, control), 1, 0, 0, false, true);
    t.ui().VerifyDone();
    // One call in all: the stop asked for in the hook is noticed before another chunk of the 20
    // MiB file leads to a second call.
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(t.read("D:\\SAVE\\A.TXT"), "a");
    // Covers both kinds of case in one comparison: where there was no old target, the file must be
    // absent or empty, and the check for temporaries below sees to the rest of the folder.
    EXPECT_EQ(t.exists("D:\\SAVE\\BIG.BIN") ? t.read("D:\\SAVE\\BIG.BIN") : "", c.oldTarget ? "old" : "");
    EXPECT_FALSE(t.exists("D:\\SAVE\\C.TXT"));
    EXPECT_EQ(t.read("C:\\WORK\\BIG.BIN"), big) << "the source stays";
    ExpectNoTemporaries("D:\\SAVE");
    for (size_t i = shownBefore; i < progress.shown.size(); ++i) {
      EXPECT_NE(progress.shown[i], Done(2, 3)) << "the stopped file is not drawn as done";
    }
  }
}

}  // namespace
}  // namespace dovra
