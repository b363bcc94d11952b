#pragma once
// The run of the Copy and Move commands once their target is chosen: an engine that asks
// through the Ui, shows its work through a RunProgress and knows no widget. The bytes move
// on a thread of their own (Ui::WaitWhile), so a stalled disk never freezes the windows;
// the questions, messages and progress stay on the calling thread, in the order of the
// steps.

#include "core/platform/target_folder.h"
#include "core/platform/ui.h"
#include "core/run_progress.h"
#include "core/selection.h"
#include "mainwin/file_list_logic.h"

namespace dovra {

// What a run did.
struct CopyMoveResult {
  int copied = 0;   // copied, or moved
  int failed = 0;   // reported with "I did not succeed ...", the run going on
  int skipped = 0;  // answered No
  bool cancelled = false;  // ended by a Cancel in a question
  bool stopped = false;    // ended by the stop request
};

// What a run talks to.
struct CopyMoveViews {
  Ui& ui;
  RunProgress& progress;
  // The measure of the details lines in the existing-file question.
  TextWidth detailsWidth;
};

// Copies, or with `move` moves, the files of `files` into `targetDir` (a DOS folder in
// directory form: C:\SAVE\, a root as C:\), each taken as the selection describes it and
// its target looked at once. The target folder is held open for the run: a disk that goes
// in the middle fails every later file, and nothing is written into the folder below.
// For each file whose target exists it asks "Copy this file ?" (Cancel ends the run, No
// leaves the file); when the selection might not fit, before each file that does not fit
// "Target disk is full! Please insert new disk!" (Cancel ends the run; OK takes the disk in
// the drive now and copies the file there, replacing what it holds). A copy replaces an
// existing target atomically; a move never replaces. Each file that cannot be copied or
// moved is reported ("I did not succeed copying ... Sorry!") and the run goes on.
//
// Progress: the file in work (the title with the estimate, in red) and the share of files
// done, drawn after the first file and then at most every 50 ms, the Ui yielding then.
// `control.stop` ends the run between files, and a file in the middle at its next chunk:
// its copy is removed and an old target stays whole; nothing more is shown or asked.
// `control.betweenChunks` runs on the copying thread. Throws only what the Ui throws.
CopyMoveResult RunCopyMove(const Selection& files, const std::string& targetDir, bool move,
                           const CopyMoveViews& views, const CopyControl& control = {});

}  // namespace dovra
