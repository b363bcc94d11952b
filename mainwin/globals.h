#pragma once
// Settings and flags shared by the main window and the commands of the other forms.

#include <cstdint>

namespace dovra {

// Width of a file-list column in letters "O"; 0 is taken as 20 at the next layout.
extern int16_t gCharsPerColumn;
// Non-zero: tell the user when a backup finds nothing to copy.
extern int16_t gMsgNoFiles;
// Non-zero: back up without showing the file list first.
extern int16_t gNoFileList;
// Non-zero: no question before a smaller file replaces a bigger one.
extern int16_t gNoSmallerMsg;
// Delete and Delete directory move what they delete to the trash; kept in dovra.conf.
extern bool gDeleteToTrash;
// A backup reads every copy back and compares it with its source; kept in dovra.conf.
extern bool gVerifyBackupCopies;

}  // namespace dovra
