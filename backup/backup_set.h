#pragma once
// What a backup copies, decided without a window: the candidates of one source directory,
// the per-file check against the existing target copy, the net bytes of the set, the label
// check of a floppy, the texts of the engine's messages and the targets of a mirrored tree.
// Questions go through the platform's Ui.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_options.h"
#include "core/platform/file_ops.h"

namespace dovra {

// Decisions of CheckBackupFile.
inline constexpr int16_t kBackUpFile = 0;
inline constexpr int16_t kSkipFile = 1;
inline constexpr int16_t kDropSet = 2;

// One file kept for backing up, as its source's listing described it, and the bytes it adds
// to the target disk (negative when it shrinks).
struct BackupEntry {
  DirEntry file;
  int64_t netBytes = 0;
  bool operator==(const BackupEntry&) const = default;
};

// A file of the source that a set does not copy, and why.
struct LeftOutFile {
  std::string name;
  std::string reason;
  bool operator==(const LeftOutFile&) const = default;
};

struct BackupSet {
  std::vector<BackupEntry> entries;
  int64_t netTotal = 0;  // the sum of the entries' net bytes
  // The candidates that the weighing left out (an empty file, a smaller one declined).
  std::vector<LeftOutFile> leftOut;
};

// Why the weighing left a file out.
inline constexpr const char* kLeftOutEmpty = "an empty file does not replace the copy on the backup disk";
inline constexpr const char* kLeftOutSmaller = "smaller than the copy on the backup disk, which stays";
// Why a file of the source is in no set.
inline constexpr const char* kLeftOutUncarried = "no DOS path can carry its name";

// Drives A and B are floppy drives; every later letter is a hard disk (the ZIP drive too).
bool IsFloppyDrive(char letter);
// Whether a backup from `sourceDir` to `targetDir` checks the floppy's label: a hard disk
// to a floppy.
bool NeedsLabelCheck(const std::string& sourceDir, const std::string& targetDir);
// Whether `label` names the disk of `sourceDir`: its last name, case ignored for every
// letter (MÜLL fits Müll).
bool LabelFitsSource(const std::string& label, const std::string& sourceDir);

// The per-file check, for a file NeedsCopy gave 1 with `decision` 0 on entry, with the two
// lengths already read (`dstLength` counts only when the target exists). Returns the file's
// net bytes and adds them to `netTotal` when the file is kept. An empty source over an
// existing target is refused with a box (decision 1); a smaller source over a bigger target
// asks unless `noSmallerMsg` (Yes 0, No 1, Cancel 2); a refused or declined file adds
// nothing.
int64_t WeighBackupFile(const std::string& srcPath, int64_t srcLength, const std::string& dstPath, int64_t dstLength,
                        int16_t& decision, int64_t& netTotal, int16_t targetExists, bool noSmallerMsg);

// The entries of `files` (each as the listing of `sourceDir` described it) that need backing
// up from `sourceDir` to `targetDir` (both ending in a backslash, spelled as the disk spells
// them): those NeedsCopy gives 1 for, each weighed as by WeighBackupFile with `options`; in
// their order, with those the weighing left out beside them.
// Each name stands for the file of exactly that name on either side. Only the targets are
// asked of the disk: one by one for a few files, for a larger set by reading the target
// directory once. `sourceOnFat`: whether the source lies on FAT media, where its listing
// told; otherwise asked here. nullopt when the user dropped the whole set. Throws DosError
// when the target's drive cannot be read.
std::optional<BackupSet> BuildBackupSet(const std::vector<DirEntry>& files, const std::string& sourceDir,
                                        const std::string& targetDir, const BackupOptions& options = {},
                                        std::optional<bool> sourceOnFat = std::nullopt);

// Whether a set of `neededBytes` net bytes fits a drive of `totalBytes` with `freeBytes`
// free. A drive that tells no size at all (total 0: a FUSE FAT driver such as fusefat, or a
// drive that cannot be asked) is not refused here: its copies then fail one by one.
bool SetFits(int64_t totalBytes, int64_t freeBytes, int64_t neededBytes);

// The not-enough-space message (Retry and Cancel): five lines.
std::string NotEnoughSpaceText(int64_t freeBytes, int64_t neededBytes);
// Shows the not-enough-space message and returns the button pressed.
int AskNotEnoughSpace(int64_t freeBytes, int64_t neededBytes);
// The no-files message for two directories ending in a backslash.
std::string NoFilesText(const std::string& sourceDir, const std::string& targetDir);
// Shows the no-files message where `options` say so (msgNoFiles).
void TellNoFiles(const std::string& sourceDir, const std::string& targetDir, const BackupOptions& options);

// Tells the user, before a set of `sourceDir` (ending in a backslash), which of its files
// the backup leaves out because no DOS path can carry their names (`names` as the disk
// holds them): an OK box. Nothing when there are none.
void TellLeftOutOfBackup(const std::string& sourceDir, const std::vector<std::string>& names);

// The directory of a mirrored tree: `sourceDir` on drive `targetDrive`.
std::string MirrorTarget(char targetDrive, const std::string& sourceDir);
// The ancestors of `targetDir` below its root, outermost first: D:\A\B\C gives D:\A and
// D:\A\B.
std::vector<std::string> AncestorsBelowRoot(const std::string& targetDir);

}  // namespace dovra
