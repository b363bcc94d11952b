#include "backup/backup_set.h"

#include <algorithm>
#include <cctype>

#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/globals.h"

namespace dovra {

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A length as the messages write it: decimal, with the sign position in front.
std::string LengthText(int64_t length) { return (length >= 0 ? " " : "") + std::to_string(length); }

std::string ZeroLengthText(const std::string& srcPath, const std::string& dstPath, int64_t dstLength) {
  return "Source: " + srcPath + "    0  bytes !\r" + "Target: " + dstPath + "   " + LengthText(dstLength) +
         " bytes\r\rDovra will not bac up this file !";
}

std::string BiggerTargetText(const std::string& srcPath, int64_t srcLength, const std::string& dstPath,
                             int64_t dstLength) {
  return "Existing file on target disk is bigger then new file!\r" + srcPath + LengthText(srcLength) + " bytes\r" +
         dstPath + LengthText(dstLength) + " bytes\r\r       Bac up this file ?";
}

int16_t DecisionOf(int answer) {
  switch (answer) {
    case mb::kYes:
      return kBackUpFile;
    case mb::kNo:
      return kSkipFile;
    default:
      return kDropSet;
  }
}

}  // namespace

std::string WithBackslash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

bool IsFloppyDrive(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return upper == 'A' || upper == 'B';
}

bool NeedsLabelCheck(const std::string& sourceDir, const std::string& targetDir) {
  return !sourceDir.empty() && !targetDir.empty() && IsFloppyDrive(targetDir[0]) && !IsFloppyDrive(sourceDir[0]);
}

bool LabelFitsSource(const std::string& label, const std::string& sourceDir) {
  return Upper(label) == Upper(LastField(sourceDir, "\\"));
}

int64_t CheckBackupFile(const std::string& srcPath, const std::string& dstPath, int16_t& decision,
                        int64_t& netTotal, int16_t targetExists) {
  const int64_t srcLength = static_cast<int64_t>(FileLen(srcPath));
  if (targetExists == 0) {
    netTotal += srcLength;
    return srcLength;
  }
  const int64_t dstLength = static_cast<int64_t>(FileLen(dstPath));
  Ui& ui = platform().ui();
  if (srcLength == 0) {
    ui.MsgBox(ZeroLengthText(srcPath, dstPath, dstLength), mb::kOkOnly | mb::kCritical, {});
    decision = kSkipFile;
    return 0;
  }
  if (srcLength < dstLength && gNoSmallerMsg == 0) {
    decision = DecisionOf(ui.MsgBox(BiggerTargetText(srcPath, srcLength, dstPath, dstLength), mb::kYesNoCancel, {}));
  }
  if (decision != kBackUpFile) return 0;
  netTotal += srcLength - dstLength;
  return srcLength - dstLength;
}

std::optional<BackupSet> BuildBackupSet(std::vector<std::string>& files, int count, const std::string& sourceDir,
                                        const std::string& targetDir) {
  BackupSet set;
  int kept = 0;
  for (int i = 1; i <= count; ++i) {
    const std::string name = files[static_cast<size_t>(i)];
    int16_t exists = 0;
    const int needed = NeedsCopy(sourceDir + name, targetDir + name, exists);
    int16_t decision = kBackUpFile;
    int64_t netBytes = 0;
    if (needed == 1) netBytes = CheckBackupFile(sourceDir + name, targetDir + name, decision, set.netTotal, exists);
    if (decision == kDropSet) return std::nullopt;
    if (needed == 1 && decision == kBackUpFile) {
      files[static_cast<size_t>(++kept)] = name;
      set.entries.push_back({name, netBytes});
    }
  }
  return set;
}

bool SetFits(int64_t totalBytes, int64_t freeBytes, int64_t neededBytes) {
  return totalBytes == 0 || freeBytes >= neededBytes;
}

std::string NotEnoughSpaceText(int64_t freeBytes, int64_t neededBytes) {
  return "Not enough space on target disk!\rPlease deselect some more files!\r\rTargetdisk:  " +
         GroupDigits(freeBytes) + " bytes \rYou need   :  " + GroupDigits(neededBytes) + " bytes ";
}

int AskNotEnoughSpace(int64_t freeBytes, int64_t neededBytes) {
  return platform().ui().MsgBox(NotEnoughSpaceText(freeBytes, neededBytes), mb::kRetryCancel | mb::kInformation, {});
}

std::string NoFilesText(const std::string& sourceDir, const std::string& targetDir) {
  return "There is no files to backup from\r\r" + CutRight(sourceDir, 1) + "\rto\r" + CutRight(targetDir, 1);
}

void TellNoFiles(const std::string& sourceDir, const std::string& targetDir) {
  if (gMsgNoFiles != 0) platform().ui().MsgBox(NoFilesText(sourceDir, targetDir), mb::kOkOnly, {});
}

std::string MirrorTarget(char targetDrive, const std::string& sourceDir) {
  return std::string(1, targetDrive) + sourceDir.substr(sourceDir.empty() ? 0 : 1);
}

std::vector<std::string> AncestorsBelowRoot(const std::string& targetDir) {
  std::vector<std::string> ancestors;
  const int fields = FieldCount(targetDir, "\\");
  for (int j = 2; j <= fields - 1; ++j) ancestors.push_back(GetField(targetDir, 1, j, "\\"));
  return ancestors;
}

}  // namespace dovra
