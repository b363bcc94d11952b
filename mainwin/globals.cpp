/*
 * Gives the shared settings the values they hold until something assigns them.
 */
#include "mainwin/globals.h"

namespace dovra {

int16_t gCharsPerColumn = 15;
int16_t gMsgNoFiles = 1;
int16_t gNoFileList = 0;
int16_t gNoSmallerMsg = 0;
bool gDeleteToTrash = false;
bool gVerifyBackupCopies = false;

}  // namespace dovra
