#pragma once
// The decisions of copy and move that need no widget: the directory form, the texts of the
// questions and messages, the estimate, the room check and where the selector is centred.

#include <cstdint>
#include <string>

#include "core/platform/file_ops.h"
#include "mainwin/window_layout.h"

namespace dovra {

// "Copying " + name + " to " + target (also when moving).
std::string CopyTitle(const std::string& name, const std::string& targetDir);

// The existing-file question: both details lines, the target directory and whether the
// source is newer ("needs backup!") or not ("needs no backup!"), lines split by CR.
std::string ExistingFileQuestion(const std::string& sourceDetails, const std::string& targetDetails,
                                 const std::string& targetDir, bool needsBackup);

// "I did not succeed copying " (or "moving ") + name + " to " + target, CR, the
// platform's reason, CR, "Sorry!".
std::string CopyFailureMessage(const std::string& name, const std::string& targetDir, bool move,
                               const std::string& reason);

inline constexpr const char* kDiskFullQuestion = "Target disk is full! \rPlease insert new disk!";

// The estimated seconds of a file at 1,500,000 bytes per second, to the nearest whole
// second, halves to the even neighbour. Any size, however large, gives its true figure.
int64_t EstimatedSeconds(int64_t bytes);

// The status text of a file in work: the title, eleven blanks, "estim. time :", the seconds
// with a leading blank, " s".
std::string EstimateCaption(const std::string& title, int64_t seconds);

// Whether the run checks the room before every file: when the free bytes of `space` might
// not hold the whole selection of `count` files and `totalBytes`, each taking up to one more
// block than its size. Never on a drive whose size is unknown: nothing would ever fit there.
bool RoomCheckNeeded(const DiskSpace& space, int64_t totalBytes, int count);

// Where `dialog` goes: centred over `owner` when the owner is wider and taller than the
// dialog, else centred on a screen of `screenWidth` x `screenHeight`. Halves of whole
// numbers, remainders dropped. Only left and top of the result are set; width and height
// are the dialog's.
TwipRect CenteredPlace(const TwipRect& dialog, const TwipRect& owner, int screenWidth, int screenHeight);

}  // namespace dovra
