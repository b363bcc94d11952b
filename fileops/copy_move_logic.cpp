/*
 * Builds the texts and works out the numbers that a copy or move shows or decides by. The
 * functions keep no state and use only what they are given, so they can be called in any order.
 */
#include "fileops/copy_move_logic.h"

#include "core/text_helpers.h"

namespace dovra {

namespace {

constexpr int64_t kBytesPerSecond = 1'500'000;

}  // namespace

std::string CopyTitle(const std::string& name, const std::string& targetDir) {
  return "Copying " + name + " to " + targetDir;
}

std::string ExistingFileQuestion(const std::string& sourceDetails, const std::string& targetDetails,
                                 const std::string& targetDir, bool needsBackup) {
  return "Source : " + sourceDetails + "\r" + "Target  : " + targetDetails + "\r" + "\r" +
         "This file already exists in your  target directory " + targetDir + "\r" + "but " +
         (needsBackup ? "needs backup!" : "needs no backup!") + "\r" + "Copy this file ?";
}

std::string CopyFailureMessage(const std::string& name, const std::string& targetDir, bool move,
                               const std::string& reason) {
  return std::string(move ? "I did not succeed moving " : "I did not succeed copying ") + name + " to " + targetDir +
         "\r" + reason + "\r" + "Sorry!";
}

// 2,250,000 bytes are 1.5 seconds and give 2; 3,750,000 are 2.5 and give 2 as well, the even
// neighbour.
int64_t EstimatedSeconds(int64_t bytes) { return bytes <= 0 ? 0 : RoundedQuotient(bytes, kBytesPerSecond); }

std::string EstimateCaption(const std::string& title, int64_t seconds) {
  return title + "           estim. time :" + " " + std::to_string(seconds) + " s";
}

bool RoomCheckNeeded(const DiskSpace& space, int64_t totalBytes, int count) {
  if (!space.sizeKnown()) return false;
  // Negative figures are raised to 0 before the cast, which would turn them into huge unsigned
  // ones. For 3 files of 10,000 bytes in all and blocks of 4,096 the worst case is 10,000 + 12,288
  // = 22,288; only less free room than that calls for the check.
  const uint64_t worstCase = static_cast<uint64_t>(totalBytes < 0 ? 0 : totalBytes) +
                             static_cast<uint64_t>(count < 0 ? 0 : count) * space.blockBytes;
  return space.freeBytes < worstCase;
}

TwipRect CenteredPlace(const TwipRect& dialog, const TwipRect& owner, int screenWidth, int screenHeight) {
  TwipRect place = dialog;
  // An owner at left 1,000 and 9,000 wide puts a dialog of 6,000 at 1,000 + 4,500 - 3,000 = 2,500.
  if (owner.width > dialog.width && owner.height > dialog.height) {
    place.left = owner.left + owner.width / 2 - dialog.width / 2;
    place.top = owner.top + owner.height / 2 - dialog.height / 2;
  } else {
    place.left = screenWidth / 2 - dialog.width / 2;
    place.top = screenHeight / 2 - dialog.height / 2;
  }
  return place;
}

}  // namespace dovra
