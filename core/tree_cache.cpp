#include "core/tree_cache.h"


#include "core/drive_services.h"
#include "core/platform/case_fold.h"
#include "core/platform/drive_table.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/text_file.h"

namespace dovra {

namespace {

std::string TreeCacheFile(const std::string& folder, char letter) {
  return folder + "\\Tree-" + std::string(1, letter) + ".dat";
}

}  // namespace

void WriteTreeCache(const WalkProgress& progress) {
  const std::string folder = ProgramFolder();
  for (char letter : DriveLetters()) {
    if (platform().drives().typeOf(letter) != kDriveFixed) continue;
    // A disk that cannot be reached would leave an empty cache: its old file is better.
    if (!platform().drives().isReady(letter)) continue;
    // The old file stays whole until the new one is complete.
    TextFileWriter out(TreeCacheFile(folder, letter));
    WalkTreeToFile(RootOf(letter), out, progress);
    out.Commit();
  }
}

void FindInTreeCache(const std::string& text, std::string& result) {
  const std::string folder = ProgramFolder();
  const std::string wanted = UpperAscii(text);
  for (char letter : std::string("CDEF")) {
    const std::string file = TreeCacheFile(folder, letter);
    if (!FindFile(file, NameFrom::kListing)) continue;
    TextFileReader reader(file);
    for (std::string line; reader.ReadLine(line);) {
      if (UpperAscii(line).find(wanted) != std::string::npos) {
        result = line;
        return;
      }
    }
  }
  platform().ChDrive('C');
}

}  // namespace dovra
