#include "fileops/copy_move_run.h"

#include <chrono>
#include <optional>
#include <utility>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_discovery.h"
#include "core/platform/file_copy.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "fileops/copy_move_logic.h"

namespace dovra {

namespace {

using Clock = std::chrono::steady_clock;

// Progress is drawn no more often than this: drawing it per file costs more than copying
// a small one.
constexpr auto kDrawInterval = std::chrono::milliseconds(50);
// A file this large starts a batch of its own, so that its caption shows while it copies.
constexpr uint64_t kLongFileBytes = 1u << 20;

// After "Please insert new disk!": the drive is asked again, and a medium mounted at its
// folder meanwhile is the one the copy goes to. False when the user gave up on the drive.
bool RereadDrive(const std::string& targetDir) {
  if (!DriveReady(targetDir, true)) return false;
  DriveTable& drives = platform().drives();
  const Drive* drive = drives.find(targetDir[0]);
  if (drive == nullptr || !drive->mustBeMounted) return true;
  if (const std::optional<MountEntry> mount = CurrentMountAt(drive->hostRoot)) {
    Drive reread = *drive;
    reread.fsType = mount->fsType;
    if (!reread.device.empty()) reread.device = mount->source;
    drives.put(std::move(reread));
  }
  return true;
}

// What of a file's steps is done when the copying thread hands it back for a question.
struct FileSteps {
  std::optional<TargetLook> look;  // the one look at its target
  bool askedOver = false;          // no question was due, or it was answered Yes
  bool roomChecked = false;
};

// Why the copying thread handed the run back.
enum class Handback {
  kEnd,        // every file is through
  kDraw,       // the progress is due
  kLongNext,   // the next file is a long one: its caption goes up first
  kExisting,   // the file at `at` has a target: the question
  kRoomShort,  // the file at `at` does not fit: the disk-full question
  kFailed,     // the file at `at` failed: the message
  kStopped,
};

// One go of the copying thread, from the file `from`, whose steps done are `steps`.
struct Batch {
  size_t from = 0;
  FileSteps steps;
  // What it leaves: the file it ended at (the next one after kDraw, kLongNext, kEnd), and
  // for kExisting the target's entry and the file's steps.
  size_t at = 0;
  Handback why = Handback::kEnd;
  std::optional<DirEntry> existing;
  std::string failure;
  int copied = 0;
};

class CopyMoveRun {
 public:
  CopyMoveRun(const Selection& files, const std::string& targetDir, bool move, const CopyMoveViews& views,
              const CopyControl& control)
      : selection_(files),
        files_(files.files()),
        sourceDir_(files.folder()),
        targetDir_(targetDir),
        move_(move),
        views_(views),
        control_(control) {}

  CopyMoveResult Run() {
    // Copies killed in the middle left their room taken: it counts as free again.
    RemoveCopyLeftovers(targetDir_);
    OpenFolders(0);
    const bool ownDrive = move_ && sourceDir_[0] == targetDir_[0];  // a move there takes no room
    const std::optional<DiskSpace> space = target_ ? target_->Space() : std::nullopt;
    roomCheck_ = !ownDrive && (!space || RoomCheckNeeded(*space, static_cast<int64_t>(selection_.bytes()), Count()));

    size_t i = 0;
    FileSteps steps;
    while (i < files_.size() && !Stopping()) {
      if (!OpenFolders(i)) {
        Failed(i, openFailure_);
        ++i;
        continue;
      }
      ShowCaption(i);
      Batch batch;
      batch.from = i;
      batch.steps = std::move(steps);
      steps = {};
      views_.ui.WaitWhile([&] { CopyBatch(batch); });
      result_.copied += batch.copied;
      i = batch.at;
      if (!HandBack(batch, i, steps)) break;
    }
    if (Stopping()) result_.stopped = true;
    return result_;
  }

 private:
  // --- The calling thread ---

  // Whatever the copying thread handed back: false when the run ends. `i` becomes the
  // next file and `steps` what of it is done.
  bool HandBack(Batch& batch, size_t& i, FileSteps& steps) {
    switch (batch.why) {
      case Handback::kEnd:
      case Handback::kDraw:
      case Handback::kLongNext:
        Draw(i - 1);
        return true;
      case Handback::kStopped:
        return false;
      case Handback::kFailed:
        Failed(i, batch.failure);
        ++i;
        return true;
      case Handback::kExisting:
        return AskOverExisting(batch, i, steps);
      case Handback::kRoomShort:
        return AskForRoom(i, steps);
    }
    return false;
  }

  bool AskOverExisting(Batch& batch, size_t& i, FileSteps& steps) {
    Draw(i - 1);
    const DirEntry& file = files_[i];
    if (!onFat_) onFat_ = IsOnFatMedia(sourceDir_) || target_->onFat();
    const bool needsBackup = NeedsCopy(file, batch.existing, *onFat_) == 1;
    const std::string question = ExistingFileQuestion(DetailsLine(file, views_.detailsWidth),
                                                      DetailsLine(*batch.existing, views_.detailsWidth), targetDir_,
                                                      needsBackup);
    const int answer = views_.ui.MsgBox(question, mb::kYesNoCancel | mb::kInformation, Title(i));
    if (answer == mb::kCancel) {
      result_.cancelled = true;
      return false;
    }
    if (answer == mb::kNo) {
      ++result_.skipped;
      ++i;
      return true;
    }
    steps = std::move(batch.steps);
    steps.askedOver = true;
    return true;
  }

  // OK goes on with the file at once on the disk in the drive now, which is held from
  // here on, without asking for the room again.
  bool AskForRoom(size_t i, FileSteps& steps) {
    Draw(i - 1);
    if (views_.ui.MsgBox(kDiskFullQuestion, mb::kOkCancel | mb::kCritical) != mb::kOk ||
        !RereadDrive(targetDir_)) {
      result_.cancelled = true;
      return false;
    }
    target_.reset();
    onFat_.reset();
    // What the new disk holds of the name is replaced by a copy, and fails a move.
    steps = {};
    steps.askedOver = true;
    steps.roomChecked = true;
    return true;
  }

  // The folders opened for the file `i` where they are not yet; false (the reason in
  // openFailure_) when one cannot be, which then fails that file.
  bool OpenFolders(size_t i) {
    try {
      if (!source_) source_.emplace(sourceDir_);
      if (!target_) target_.emplace(targetDir_, i < files_.size() ? files_[i].name : std::string());
      return true;
    } catch (const DosError& e) {
      openFailure_ = e.what();
      return false;
    }
  }

  void Failed(size_t i, const std::string& reason) {
    ShowCaption(i);
    views_.ui.MsgBox(CopyFailureMessage(files_[i].name, targetDir_, move_, reason));
    ++result_.failed;
    undrawn_ = true;
    Draw(i);
  }

  // The progress after the file `last`, where any file went through since it was drawn.
  void Draw(size_t last) {
    if (!undrawn_) return;
    ShowCaption(last);
    views_.ui.Yield();
    views_.progress.ShowDone(static_cast<int>(last + 1), Count());
    lastDrawn_ = Clock::now();
    undrawn_ = false;
  }

  void ShowCaption(size_t i) {
    if (captionShown_ == i) return;
    views_.progress.ShowFile(EstimateCaption(Title(i), EstimatedSeconds(static_cast<int64_t>(files_[i].size))), true);
    captionShown_ = i;
  }

  std::string Title(size_t i) const { return CopyTitle(files_[i].name, targetDir_); }
  int Count() const { return static_cast<int>(files_.size()); }
  bool Stopping() const { return control_.stop.stop_requested(); }

  // --- The copying thread: the held folders only, no Ui, no platform ---

  void CopyBatch(Batch& b) {
    for (size_t j = b.from; j < files_.size(); ++j) {
      b.at = j;
      if (Stopping()) {
        b.why = Handback::kStopped;
        return;
      }
      if (j != b.from && files_[j].size >= kLongFileBytes) {
        b.why = Handback::kLongNext;
        return;
      }
      FileSteps steps = j == b.from ? std::move(b.steps) : FileSteps{};
      try {
        if (!CopyOne(files_[j], steps, b)) return;
      } catch (const DosError& e) {
        b.why = Handback::kFailed;
        b.failure = e.what();
        return;
      }
      ++b.copied;
      undrawn_ = true;
      if (Clock::now() - lastDrawn_ >= kDrawInterval) {
        b.at = j + 1;
        b.why = Handback::kDraw;
        return;
      }
    }
    b.at = files_.size();
    b.why = Handback::kEnd;
  }

  // The steps of one file up to its copy: false when it hands the run back (b.why says
  // why, b.steps holds what is done). Throws DosError when the file fails.
  bool CopyOne(const DirEntry& file, FileSteps& steps, Batch& b) {
    if (!steps.look) steps.look = target_->Look(file.name);
    if (!steps.askedOver) {
      b.existing = target_->ExistingFile(*steps.look);
      if (b.existing) return HandBackWith(Handback::kExisting, steps, b);
      steps.askedOver = true;
    }
    if (roomCheck_ && !steps.roomChecked && !Fits(file)) return HandBackWith(Handback::kRoomShort, steps, b);
    const SourceFile source = source_->File(file);
    const CopyOutcome outcome =
        move_ ? target_->MoveInto(source, *steps.look, control_) : target_->CopyInto(source, *steps.look, true, control_);
    if (outcome == CopyOutcome::kStopped) return HandBackWith(Handback::kStopped, steps, b);
    return true;
  }

  static bool HandBackWith(Handback why, FileSteps& steps, Batch& b) {
    b.why = why;
    b.steps = std::move(steps);
    return false;
  }

  // A disk that cannot be asked is short; one that tells no size is not. A replaced file
  // needs room for its whole new copy.
  bool Fits(const DirEntry& file) const {
    const std::optional<DiskSpace> space = target_->Space();
    return space && (!space->sizeKnown() || space->freeBytes >= space->TakenBy(file.size));
  }

  const Selection& selection_;
  const std::vector<DirEntry>& files_;
  const std::string sourceDir_;
  const std::string targetDir_;
  const bool move_;
  const CopyMoveViews& views_;
  const CopyControl& control_;
  bool roomCheck_ = false;
  std::optional<SourceFolder> source_;
  std::optional<TargetFolder> target_;
  std::string openFailure_;
  std::optional<bool> onFat_;  // asked at the first question
  CopyMoveResult result_;
  // Written by each thread only while the other waits for it (WaitWhile orders them).
  bool undrawn_ = false;  // a file went through since the progress was drawn
  Clock::time_point lastDrawn_{};  // never yet: the first file is drawn at once
  size_t captionShown_ = SIZE_MAX;
};

}  // namespace

CopyMoveResult RunCopyMove(const Selection& files, const std::string& targetDir, bool move,
                           const CopyMoveViews& views, const CopyControl& control) {
  return CopyMoveRun(files, targetDir, move, views, control).Run();
}

}  // namespace dovra
