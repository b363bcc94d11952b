#include "backup/backup_set.h"

#include <algorithm>
#include <unordered_map>

#include "core/platform/case_fold.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/temp_files.h"
#include "core/text_helpers.h"

namespace dovra {

namespace {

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

// One reading of a directory, so that a set of thousands of files costs one listing of
// the target instead of a search per file. Find answers as FindFile would for one
// name taken as it is: the listing holds every name of the folder as the disk spells it.
class DirectoryEntries {
 public:
  DirectoryEntries(const std::string& dir, int listMask, int findMask) : findMask_(findMask) {
    FolderListing listing = ListFolder(dir + "*.*", listMask);
    entries_ = std::move(listing.entries);
    fileSystem_ = listing.fileSystem;
    for (size_t i = 0; i < entries_.size(); ++i) exact_.emplace(entries_[i].name, i);
  }

  // The entry of exactly `name`; nullptr when there is none or its attributes are outside
  // the mask.
  const DirEntry* Find(const std::string& name) const {
    const auto exact = exact_.find(name);
    if (exact == exact_.end()) return nullptr;
    const DirEntry& e = entries_[exact->second];
    const int demanding = kAttrHidden | kAttrSystem | kAttrDirectory;
    return (e.attributes & demanding & ~findMask_) == 0 ? &e : nullptr;
  }

  // Whether the folder lies on FAT media, where its reading could tell.
  std::optional<bool> onFat() const {
    return fileSystem_ ? std::optional<bool>(fileSystem_->fat) : std::nullopt;
  }

  // Whether the folder holds a name of the shape of Dovra's temporaries.
  bool HoldsTemporary() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const DirEntry& e) { return IsDovraTempName(e.name); });
  }

 private:
  int findMask_;
  std::vector<DirEntry> entries_;
  std::optional<HostFileSystem> fileSystem_;
  std::unordered_map<std::string, size_t> exact_;
};

// From this many files on, reading the target directory once costs less than asking for
// each target.
constexpr size_t kReadTargetsFrom = 8;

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

bool IsFloppyDrive(char letter) {
  const char upper = UpperAscii(letter);
  return upper == 'A' || upper == 'B';
}

bool NeedsLabelCheck(const std::string& sourceDir, const std::string& targetDir) {
  return !sourceDir.empty() && !targetDir.empty() && IsFloppyDrive(targetDir[0]) && !IsFloppyDrive(sourceDir[0]);
}

bool LabelFitsSource(const std::string& label, const std::string& sourceDir) {
  return SameNameIgnoringCase(label, LastField(sourceDir, "\\"));
}

int64_t WeighBackupFile(const std::string& srcPath, int64_t srcLength, const std::string& dstPath, int64_t dstLength,
                        int16_t& decision, int64_t& netTotal, int16_t targetExists, bool noSmallerMsg) {
  if (targetExists == 0) {
    netTotal += srcLength;
    return srcLength;
  }
  Ui& ui = platform().ui();
  if (srcLength == 0) {
    ui.MsgBox(ZeroLengthText(srcPath, dstPath, dstLength), mb::kOkOnly | mb::kCritical, {});
    decision = kSkipFile;
    return 0;
  }
  if (srcLength < dstLength && !noSmallerMsg) {
    decision = DecisionOf(ui.MsgBox(BiggerTargetText(srcPath, srcLength, dstPath, dstLength), mb::kYesNoCancel, {}));
  }
  if (decision != kBackUpFile) return 0;
  netTotal += srcLength - dstLength;
  return srcLength - dstLength;
}

std::optional<BackupSet> BuildBackupSet(const std::vector<DirEntry>& files, const std::string& sourceDir,
                                        const std::string& targetDir, const BackupOptions& options,
                                        std::optional<bool> sourceOnFat) {
  // The targets as NeedsCopy finds them: hidden and system ones too, as any file there is
  // replaced only after its checks. Copies killed in the middle left their room taken: it
  // counts as free again once they are removed, which a listing shows the need of.
  std::optional<DirectoryEntries> targets;
  const auto listTargets = [&] {
    targets.emplace(targetDir, kAttrHidden | kAttrSystem | kAttrDirectory, kAttrHidden | kAttrSystem);
  };
  if (files.size() < kReadTargetsFrom) {
    RemoveCopyLeftovers(targetDir);
  } else if (listTargets(); targets->HoldsTemporary()) {
    RemoveCopyLeftovers(targetDir);
    listTargets();
  }
  // What a listing told is not asked again.
  const auto fat = [](std::optional<bool> told, const std::string& dir) { return told ? *told : IsOnFatMedia(dir); };
  const bool onFat = fat(sourceOnFat, sourceDir) || fat(targets ? targets->onFat() : std::nullopt, targetDir);
  BackupSet set;
  for (const DirEntry& file : files) {
    const std::string dstPath = targetDir + file.name;
    std::optional<DirEntry> target;
    if (!targets) {
      target = FindCopyTarget(dstPath);
    } else if (const DirEntry* listed = targets->Find(file.name)) {
      target = *listed;
    }
    if (NeedsCopy(file, target, onFat) != 1) continue;
    int16_t decision = kBackUpFile;
    const int64_t netBytes =
        WeighBackupFile(sourceDir + file.name, static_cast<int64_t>(file.size), dstPath,
                        target ? static_cast<int64_t>(target->size) : 0, decision, set.netTotal, target ? 1 : 0,
                        options.noSmallerMsg);
    if (decision == kDropSet) return std::nullopt;
    if (decision == kBackUpFile) {
      set.entries.push_back({file, netBytes});
    } else {
      set.leftOut.push_back({file.name, file.size == 0 ? kLeftOutEmpty : kLeftOutSmaller});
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

void TellNoFiles(const std::string& sourceDir, const std::string& targetDir, const BackupOptions& options) {
  if (options.msgNoFiles) platform().ui().MsgBox(NoFilesText(sourceDir, targetDir), mb::kOkOnly, {});
}

void TellLeftOutOfBackup(const std::string& sourceDir, const std::vector<std::string>& names) {
  if (names.empty()) return;
  platform().ui().MsgBox(UncarriedFilesText(CutRight(sourceDir, 1), names, "left out of this backup"),
                         mb::kOkOnly | mb::kExclamation, {});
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
