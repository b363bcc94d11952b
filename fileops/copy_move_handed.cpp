/*
 * Brings files named by host paths into the same engine the Copy and Move commands use. Each path
 * is turned into a DOS folder and name, the names are gathered by folder, and one listing per
 * folder supplies the entries for a selection. A path that drops out on the way becomes a line
 * with its reason. Those lines are shown in one message before the first copy, and the remaining
 * files still go ahead.
 */
#include "fileops/copy_move_handed.h"

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "fileops/copy_move.h"

namespace dovra {

namespace {

constexpr size_t kRefusedShown = 10;

// One line of the refusal: what was named, and why it is left out.
std::string RefusedLine(const std::string& what, const std::string& why) { return what + " (" + why + ")"; }

struct Named {
  std::string folder;  // DOS, as the tree writes it
  std::string name;
};

// The DOS folder and name of a host path; else why it has none, as the refusal says it.
std::variant<Named, std::string> DosNamed(const std::string& hostPath) {
  const std::optional<std::string> dos = platform().ToDos(hostPath);
  if (!dos) return std::string(DosCanCarryName(hostPath) ? "on none of Dovra's drives" : "a name Dovra cannot show");
  // The arithmetic below relies on a DOS path holding at least one backslash.
  const size_t sep = dos->find_last_of('\\');
  if (sep + 1 == dos->size()) return std::string("a folder");  // a drive's root
  // A root keeps its backslash: "C:\A.TXT" has it at 2 and gives "C:\" and "A.TXT", while
  // "C:\DOCS\A.TXT" has it at 7 and gives "C:\DOCS" and "A.TXT".
  return Named{sep == 2 ? dos->substr(0, 3) : dos->substr(0, sep), dos->substr(sep + 1)};
}

// The files of one folder's listing that `names` name, in their order, each found by its
// exact name; what is no file there goes to `refused`.
Selection FolderSelection(const std::string& folder, const std::vector<std::string>& names,
                          std::vector<std::string>& refused) {
  const std::string dir = DirectoryForm(folder);
  std::map<std::string, DirEntry> listed;
  try {
    // Hidden and system files are asked for so that they can be taken like others, and folders so
    // that one is refused as "a folder" and not as "not there".
    for (DirEntry& e : ListFolder(dir + "*.*", kAttrHidden | kAttrSystem | kAttrDirectory).entries) {
      // The key is copied from the name before the entry itself is moved, because a pair builds
      // its first member first.
      listed.emplace(e.name, std::move(e));
    }
  } catch (const DosError& e) {
    // One failed listing refuses every name of the folder with the same reason; the caller drops
    // the empty selection.
    for (const std::string& name : names) refused.push_back(RefusedLine(dir + name, e.what()));
    return {};
  }
  std::vector<DirEntry> files;
  for (const std::string& name : names) {
    const auto it = listed.find(name);
    if (it == listed.end()) {
      refused.push_back(RefusedLine(dir + name, "not there"));
    } else if (it->second.attributes & kAttrDirectory) {
      refused.push_back(RefusedLine(dir + name, "a folder"));
    } else {
      // Copied, not moved out of the map, since the same name may be handed over twice and be
      // looked up again.
      files.push_back(it->second);
    }
  }
  return Selection(folder, std::move(files));
}

// The folder on view is read again when the files came into it or left it.
bool TouchesShownFolder(const MainWindowPort& window, const HandedSelections& handed,
                        const MainWindowPort::HandedFiles& files) {
  const std::string shown = DirectoryForm(window.ShownFolder());
  if (files.targetDir == shown) return true;
  // A copy leaves its source folders as they were, so they count only for a move.
  return files.move && std::ranges::any_of(handed.selections, [&](const Selection& s) {
           return DirectoryForm(s.folder()) == shown;
         });
}

}  // namespace

HandedSelections SelectionsOfHostPaths(const std::vector<std::string>& hostPaths) {
  HandedSelections handed;
  // Keeps the order in which the folders came, which the map, sorted by name, would lose.
  std::vector<std::string> folders;
  std::map<std::string, std::vector<std::string>> namesOf;
  for (const std::string& path : hostPaths) {
    const std::variant<Named, std::string> dosNamed = DosNamed(path);
    const Named* named = std::get_if<Named>(&dosNamed);
    if (named == nullptr) {
      handed.refused.push_back(RefusedLine(path, std::get<std::string>(dosNamed)));
      continue;
    }
    std::vector<std::string>& names = namesOf[named->folder];
    // An empty list means the folder is new. The name must be added right after this test, or the
    // folder would be noted twice and listed twice.
    if (names.empty()) folders.push_back(named->folder);
    names.push_back(named->name);
  }
  for (const std::string& folder : folders) {
    Selection selection = FolderSelection(folder, namesOf[folder], handed.refused);
    if (!selection.empty()) handed.selections.push_back(std::move(selection));
  }
  return handed;
}

std::string HandedFilesRefusedText(const std::vector<std::string>& refused, bool move) {
  std::string text = std::string(move ? "Not moved" : "Not copied") + ": Dovra takes only files on its drives.";
  for (size_t i = 0; i < refused.size() && i < kRefusedShown; ++i) text += "\r" + refused[i];
  // With 12 refused, ten lines are shown and then "... and 2 more".
  if (refused.size() > kRefusedShown) text += "\r... and " + std::to_string(refused.size() - kRefusedShown) + " more";
  return text;
}

void CopyHandedFiles(MainWindowPort& window, const MainWindowPort::HandedFiles& files) {
  HandedSelections handed = SelectionsOfHostPaths(files.hostPaths);
  std::vector<std::string> refused;
  for (const std::string& url : files.notLocal) refused.push_back(RefusedLine(url, "not a file of this computer"));
  refused.insert(refused.end(), handed.refused.begin(), handed.refused.end());
  if (!refused.empty()) platform().ui().MsgBox(HandedFilesRefusedText(refused, files.move), mb::kExclamation);
  for (const Selection& selection : handed.selections) {
    const CopyMoveResult result = CopyMoveFilesTo(window, selection, files.targetDir, files.move);
    // Failed files do not end the loop; a Cancel or a stop also drops the folders still to come.
    if (result.cancelled || result.stopped) break;
  }
  // Reached after a Cancel or a stop as well, because files may have been copied or moved before
  // it.
  if (!handed.selections.empty() && TouchesShownFolder(window, handed, files)) window.ReturnToFolder(window.ShownFolder());
}

}  // namespace dovra
