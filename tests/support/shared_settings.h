#pragma once
// The shared settings and flags as they are when Dovra starts, for tests of the forms that
// read them (each test starts from them, whatever the one before left).

#include "mainwin/globals.h"

namespace dovra::testing {

inline void ResetSharedSettings() {
  gCharsPerColumn = 15;
  gMsgNoFiles = 1;
  gNoFileList = 0;
  gNoSmallerMsg = 0;
  gDeleteToTrash = false;
  gVerifyBackupCopies = false;
}

}  // namespace dovra::testing
