#include "fileops/directory_commands.h"

#include <algorithm>
#include <optional>

#include "core/platform/dos_error.h"
#include "core/platform/drive_table.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "mainwin/globals.h"
#include "mainwin/main_window_port.h"

namespace dovra {

namespace {

constexpr int kEveryEntry = kAttrHidden | kAttrSystem | kAttrDirectory;

std::string FilesPattern(const std::string& dir) { return CollapsedPath(dir + "\\*.*"); }

bool IsRealEntry(const DirEntry& e) { return e.name != "." && e.name != ".."; }
bool IsFileOrLink(const DirEntry& e) { return e.isLink || !(e.attributes & kAttrDirectory); }

// The entries of `dir` that the listing gives (no "." and ".."); none when it cannot be read.
std::vector<DirEntry> EntriesOf(const std::string& dir, int mask) {
  try {
    std::vector<DirEntry> entries = ListMatching(FilesPattern(dir), mask);
    std::erase_if(entries, [](const DirEntry& e) { return !IsRealEntry(e); });
    return entries;
  } catch (const DosError&) {
    return {};
  }
}

bool DirectoryExists(const std::string& dir) {
  try {
    const std::optional<DirEntry> e = FindFile(dir, NameFrom::kListing, kEveryEntry);
    return e && !e->isLink && (e->attributes & kAttrDirectory);
  } catch (const DosError&) {
    return false;
  }
}

// The path of what keeps `dir` from going: its first read-only file when `number` says a
// read-only file refused, else its first entry; `dir` itself when it holds nothing listed.
std::string FirstStayingIn(const std::string& dir, int number) {
  const std::vector<DirEntry> entries = EntriesOf(dir, kEveryEntry);
  if (number == kErrPathFileAccess) {
    for (const DirEntry& e : entries) {
      if (IsFileOrLink(e) && !e.isLink && (e.attributes & kAttrReadOnly)) return JoinPath(dir, e.name);
    }
  }
  return entries.empty() ? dir : JoinPath(dir, entries.front().name);
}

void NoteStaying(TreeLeft& left, const std::string& dir, const DosError& e) {
  if (left.any()) return;
  left.firstPath = FirstStayingIn(dir, e.number());
  left.reason = e.what();
}

// Files and directories still below and in `start`.
void CountLeft(const std::string& start, TreeLeft& left) {
  if (!DirectoryExists(start)) return;
  std::string dir = start;
  std::vector<std::string> list(1);
  int count = 0;
  WalkTreeList(dir, list, count);
  left.directories = count + 1;
  for (int i = 0; i <= count; ++i) {
    for (const DirEntry& e : EntriesOf(list[static_cast<size_t>(i)], kEveryEntry)) {
      if (IsFileOrLink(e)) ++left.files;
    }
  }
}

WalkProgress ShowOnStatusLine(MainWindowPort& window) {
  return [&window](const std::string& dir) { window.SetStatusCaption(dir); };
}

Ui& ui() { return platform().ui(); }

}  // namespace

bool RefusedAsDriveRoot(const std::string& dir, const std::string& what) {
  if (dir.size() > 3) return false;
  ui().MsgBox(dir + " is the root of drive " + dir.substr(0, 2) + " Dovra does not " + what + " a whole drive.",
              mb::kOkOnly | mb::kExclamation, {});
  return true;
}

namespace {

// A drive root or a mount point holds a whole file system: refused with a message.
bool RefusedAsFileSystem(const std::string& dir, const std::string& what) {
  if (RefusedAsDriveRoot(dir, what)) return true;
  if (!IsMountPoint(platform().ToHost(dir, NameFrom::kListing))) return false;
  ui().MsgBox(dir + " is where another file system is mounted: Dovra does not " + what + " it.",
              mb::kOkOnly | mb::kExclamation, {});
  return true;
}

void MakeCurrent(const std::string& dir) {
  platform().ChDrive(dir[0]);
  platform().ChDir(dir);
}

// With gDeleteToTrash, the trash of the disk the shown directory lies on (the disk of its
// parent: a link goes to the trash of the disk it is on, not of the one it points to).
std::optional<TrashCan> TrashOfCommand(const std::string& shown) {
  return gDeleteToTrash ? TrashCanOf(ParentDirectory(shown)) : std::nullopt;
}

void ShowWhatStayed(const std::string& dir, const TreeLeft& left) {
  ui().MsgBox(TreeLeftText(dir, left), mb::kOkOnly | mb::kExclamation, "Delete directory");
}

// The shown directory without subdirectories or listed files: the tree moves to the parent
// first, then the directory goes (a link to a directory goes as a link). Cancel puts the
// status line back to `savedStatus`.
void DeleteSingleDirectory(MainWindowPort& window, const std::string& shown, bool isLink,
                           const std::string& savedStatus) {
  if (ui().MsgBox("Current directory \r" + shown + "\rwill be deleted!", mb::kOkCancel | mb::kExclamation, {}) !=
      mb::kOk) {
    window.SetStatusCaption(savedStatus);
    return;
  }
  window.ShowFolder(ParentDirectory(shown));
  const std::optional<TrashCan> trash = TrashOfCommand(shown);
  try {
    if (isLink) {
      if (!trash || !MoveFileToTrash(*trash, shown)) DeleteFile(shown);
    } else if (!trash || !MoveFolderToTrash(*trash, shown)) {
      RmDir(shown);
    }
  } catch (const DosError& e) {
    TreeLeft left;
    NoteStaying(left, shown, e);
    CountLeft(shown, left);
    window.ReadTreeAgain();
    ShowWhatStayed(shown, left);
    return;
  }
  window.ReadTreeAgain();
}

}  // namespace

std::string ParentDirectory(const std::string& dir) {
  const int k = FieldCount(dir, "\\");
  std::string parent = GetField(dir, 1, k - 1, "\\");
  if (parent.size() == 2) parent += "\\";
  return parent;
}

TreeLeft DeleteTree(const std::vector<std::string>& list, int count, const WalkProgress& progress) {
  TreeLeft left;
  const std::string parent = ParentDirectory(list[0]);
  // The files go from the last directory to the first.
  std::vector<std::string> order(list.begin(), list.begin() + count + 1);
  std::reverse(order.begin(), order.end());
  TreeDeletion tree(list[0], order);
  for (int i = count; i >= 0; --i) {
    const std::string& dir = list[static_cast<size_t>(i)];
    if (progress) progress(dir);
    ui().Yield();
    try {
      tree.DeleteFilesOf(dir);
    } catch (const DosError& e) {
      NoteStaying(left, dir, e);
    }
  }
  for (int i = count; i >= 0; --i) {
    const std::string& dir = list[static_cast<size_t>(i)];
    try {
      if (platform().CurDir() == dir) platform().ChDir(parent);
      tree.RemoveFolder(dir);
    } catch (const DosError& e) {
      // A directory gone meanwhile is as good as deleted.
      if (e.number() != kErrPathNotFound) NoteStaying(left, dir, e);
    }
  }
  if (left.any()) CountLeft(list[0], left);
  if (left.files == 0 && left.directories == 0) return {};
  return left;
}

namespace {

// Whether the DOS path `path` lies below the directory `dir`.
bool IsBelow(const std::string& path, const std::string& dir) {
  const std::string prefix = dir.back() == '\\' ? dir : dir + "\\";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

TrashHold HoldOf(const std::string& dir) {
  bool mount = false;
  for (const DirEntry& e : EntriesOf(dir, kEveryEntry)) {
    if (e.isLink) continue;
    if (!(e.attributes & kAttrDirectory) && (e.attributes & kAttrReadOnly)) return TrashHold::kReadOnly;
    if ((e.attributes & kAttrDirectory) && !mount) mount = IsMountPoint(platform().ToHost(JoinPath(dir, e.name), NameFrom::kListing));
  }
  return mount ? TrashHold::kMount : TrashHold::kNothing;
}

// list[i] and every directory of the list below it, which follow it.
std::vector<std::string> SubtreeOf(const std::vector<std::string>& list, int count, int i) {
  std::vector<std::string> subtree{list[static_cast<size_t>(i)]};
  for (int j = i + 1; j <= count && IsBelow(list[static_cast<size_t>(j)], subtree.front()); ++j) {
    subtree.push_back(list[static_cast<size_t>(j)]);
  }
  return subtree;
}

void KeepFirstStaying(TreeLeft& left, const TreeLeft& more) {
  if (left.any() || !more.any()) return;
  left.firstPath = more.firstPath;
  left.reason = more.reason;
}

// A directory that holds a read-only file: named as DeleteTree's refusal names it.
void NoteReadOnlyStaying(TreeLeft& left, const std::string& dir) {
  try {
    ThrowDosError(kErrPathFileAccess, FirstStayingIn(dir, kErrPathFileAccess));
  } catch (const DosError& e) {
    NoteStaying(left, dir, e);
  }
}

// The files and links of `dir` into the trash, each for good where the trash refuses it.
void TrashFilesOf(const TrashCan& can, const std::string& dir, TreeLeft& left) {
  for (const DirEntry& e : EntriesOf(dir, kEveryEntry)) {
    if (!IsFileOrLink(e)) continue;
    const std::string path = JoinPath(dir, e.name);
    if (MoveFileToTrash(can, path)) continue;
    try {
      DeleteFile(path);
    } catch (const DosError& error) {
      NoteStaying(left, dir, error);
    }
  }
}

}  // namespace

std::vector<TrashStep> TrashPlan(const std::vector<std::string>& list, int count, const std::vector<TrashHold>& holds) {
  const auto n = static_cast<size_t>(count) + 1;
  std::vector<bool> held(n);
  for (size_t j = 0; j < n; ++j) {
    if (holds[j] == TrashHold::kNothing) continue;
    held[j] = true;
    for (size_t i = 0; i < j; ++i) {
      if (IsBelow(list[j], list[i])) held[i] = true;
    }
  }
  std::vector<TrashStep> steps(n);
  // The list goes depth first: a directory below one that goes whole comes right after it.
  std::optional<size_t> whole;
  for (size_t i = 0; i < n; ++i) {
    if (whole && IsBelow(list[i], list[*whole])) {
      steps[i] = TrashStep::kInside;
    } else if (!held[i]) {
      steps[i] = TrashStep::kWhole;
      whole = i;
    } else {
      steps[i] = holds[i] == TrashHold::kReadOnly ? TrashStep::kKeep : TrashStep::kFilesOnly;
    }
  }
  return steps;
}

TreeLeft TrashTree(const std::vector<std::string>& list, int count, const TrashCan& can, const WalkProgress& progress) {
  TreeLeft left;
  try {
    if (platform().CurDir() == list[0]) platform().ChDir(ParentDirectory(list[0]));
  } catch (const DosError&) {
    // The current directory matters no more: every path here is a full one.
  }
  std::vector<TrashHold> holds;
  for (int i = 0; i <= count; ++i) holds.push_back(HoldOf(list[static_cast<size_t>(i)]));
  const std::vector<TrashStep> steps = TrashPlan(list, count, holds);
  for (int i = 0; i <= count; ++i) {
    const std::string& dir = list[static_cast<size_t>(i)];
    const TrashStep step = steps[static_cast<size_t>(i)];
    if (step == TrashStep::kInside) continue;
    if (progress) progress(dir);
    ui().Yield();
    if (step == TrashStep::kWhole && !MoveFolderToTrash(can, dir)) {
      const std::vector<std::string> subtree = SubtreeOf(list, count, i);
      KeepFirstStaying(left, DeleteTree(subtree, static_cast<int>(subtree.size()) - 1, progress));
    } else if (step == TrashStep::kFilesOnly) {
      TrashFilesOf(can, dir, left);
    }
  }
  // What stays is named as DeleteTree names it: the deepest read-only file first, then the
  // directories that could not go, the deepest first (one emptied meanwhile goes now).
  for (int i = count; i >= 0; --i) {
    if (steps[static_cast<size_t>(i)] == TrashStep::kKeep) NoteReadOnlyStaying(left, list[static_cast<size_t>(i)]);
  }
  for (int i = count; i >= 0; --i) {
    const TrashStep step = steps[static_cast<size_t>(i)];
    if (step != TrashStep::kKeep && step != TrashStep::kFilesOnly) continue;
    try {
      RmDir(list[static_cast<size_t>(i)]);
    } catch (const DosError& e) {
      if (e.number() != kErrPathNotFound) NoteStaying(left, list[static_cast<size_t>(i)], e);
    }
  }
  if (left.any()) CountLeft(list[0], left);
  if (left.files == 0 && left.directories == 0) return {};
  return left;
}

std::string TreeLeftText(const std::string& dir, const TreeLeft& left) {
  return dir + " could not be deleted completely.\rThe first that stayed: " + left.firstPath + "\r(" + left.reason +
         ")\rStill there:" + CountText(left.files) + " file(s) and" + CountText(left.directories) + " directories.";
}

void popAddDir_Click(MainWindowPort& window) {
  const std::string shown = window.ShownFolder();
  const std::string answer = ui().InputBox("Please enter new sub directory name for " + shown, "", "");
  if (answer.empty()) return;
  MkDir(CollapsedPath(shown + "\\" + answer));
  window.ReadTreeAgain();
}

void popKillDir_Click(MainWindowPort& window) {
  const std::string shown = window.ShownFolder();
  if (RefusedAsFileSystem(shown, "delete")) return;
  MakeCurrent(shown);
  const std::string savedStatus = window.StatusLine().caption;
  const std::optional<DirEntry> self = FindFile(shown, NameFrom::kListing, kEveryEntry);
  if (self && self->isLink) {
    DeleteSingleDirectory(window, shown, true, savedStatus);
    return;
  }
  std::string dir;
  std::vector<std::string> list(1);
  int count = 0;
  WalkTreeList(dir, list, count, ShowOnStatusLine(window));
  if (count == 0 && window.ListedNames().empty()) {
    DeleteSingleDirectory(window, shown, false, savedStatus);
    return;
  }
  const std::string question = shown + "\rand " + CountText(count) + " sub directories will be deleted!\rProceed ?";
  if (ui().MsgBox(question, mb::kOkCancel | mb::kExclamation, {}) != mb::kOk) {
    window.SetStatusCaption(savedStatus);
    return;
  }
  const std::optional<TrashCan> trash = TrashOfCommand(shown);
  const TreeLeft left = trash ? TrashTree(list, count, *trash, ShowOnStatusLine(window))
                              : DeleteTree(list, count, ShowOnStatusLine(window));
  window.ShowFolder(platform().CurDir());
  window.ReadTreeAgain();
  if (left.any()) ShowWhatStayed(shown, left);
}

void popRENDir_Click(MainWindowPort& window) {
  const std::string old = window.ShownFolder();
  if (RefusedAsFileSystem(old, "rename")) return;
  const std::string parent = ParentDirectory(old);
  std::string prompt = "Please enter new directory name for\r" + old;
  std::string answer;
  for (;;) {
    answer = ui().InputBox(prompt, "RENAME directory", LastField(old, "\\"));
    if (FieldCount(answer, "\\") < 2) break;
    prompt = "Please only last directory name!\r\r" + prompt;
  }
  if (answer.empty()) return;
  MakeCurrent(parent);
  const std::string renamed = CollapsedPath(parent + "\\" + answer);
  Name(old, renamed);
  platform().ChDir(renamed);
  window.ShowFolder(renamed);
  window.ReadTreeAgain();
}

void mnuReadDirSize_Click(MainWindowPort& window) {
  const std::string saved = window.StatusLine().caption;
  std::string dir = window.ShownFolder();
  std::vector<std::string> list(1);
  int count = 0;
  const int64_t total = WalkTree(dir, list, count, ShowOnStatusLine(window));
  window.SetStatusCaption(saved);
  ui().MsgBox(window.ShownFolder() + "\rand 'his' " + CountText(count) + " directories have a total size of " +
                  GroupDigits(total) + " bytes !",
              mb::kOkOnly | mb::kInformation, "Dovra - Directory information");
}

}  // namespace dovra
