#include "core/platform/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/platform/blanks.h"
#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/platform/drive_map.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/platform/temp_files.h"
#include "core/platform/text_file.h"
#include "core/platform/volume_label.h"
#include "core/platform/zip_directory.h"

extern char** environ;

namespace dovra {

namespace {

namespace fs = std::filesystem;

// One word of a command line and where it stands, so that a name holding blanks can be
// joined back exactly as it was written.
struct Word {
  std::string text;  // without its double quotes
  size_t begin = 0;
  size_t end = 0;  // one past its last character
};

std::vector<Word> Tokenize(const std::string& line) {
  std::vector<Word> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlankOrTab(line[i])) ++i;
    if (i == line.size()) return words;
    Word word;
    word.begin = i;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlankOrTab(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        word.text += line[i];
      }
    }
    word.end = i;
    words.push_back(std::move(word));
  }
}

// Whether `text` is one name in quotes: a quote at each end and none between.
bool IsWhollyQuoted(const std::string& text) {
  return text.size() >= 2 && text.front() == '"' && text.find('"', 1) == text.size() - 1;
}

// The runs of characters between blanks in line[begin, end), each as it stands: quotes
// group nothing here, so a name holding one quote cuts no other name short.
std::vector<Word> PlainWords(const std::string& line, size_t begin, size_t end) {
  std::vector<Word> words;
  size_t i = begin;
  while (true) {
    while (i < end && IsBlankOrTab(line[i])) ++i;
    if (i == end) return words;
    const size_t wordBegin = i;
    while (i < end && !IsBlankOrTab(line[i])) ++i;
    words.push_back({line.substr(wordBegin, i - wordBegin), wordBegin, i});
  }
}

// line[begin, end) as one name, exactly, blanks at its ends included. Quotes around the
// whole are quoting; a quote anywhere else is part of the name, as a Linux name may hold one.
std::string NameAt(const std::string& line, size_t begin, size_t end) {
  const std::string raw = line.substr(begin, end - begin);
  return IsWhollyQuoted(raw) ? raw.substr(1, raw.size() - 2) : raw;
}

// The words first..last-1 as one name: the text of the line they cover, as NameAt reads it.
std::string Joined(const std::string& line, const std::vector<Word>& words, size_t first, size_t last) {
  return NameAt(line, words[first].begin, words[last - 1].end);
}

bool EndsWithNoCase(const std::string& text, const std::string& upperSuffix) {
  return text.size() >= upperSuffix.size() &&
         UpperAscii(text.substr(text.size() - upperSuffix.size())) == upperSuffix;
}

std::string Trimmed(const std::string& text) { return std::string(TrimmedBy(text, IsBlankOrTab)); }

bool IsHostFile(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsHostFolder(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The words up to the first one that ends in one of `upperSuffixes` (the likely end of a
// name that holds blanks), or just the first word.
size_t LikelyNameEnd(const std::vector<Word>& words, std::initializer_list<const char*> upperSuffixes) {
  for (size_t i = 0; i < words.size(); ++i) {
    for (const char* suffix : upperSuffixes) {
      if (EndsWithNoCase(words[i].text, suffix)) return i + 1;
    }
  }
  return 1;
}

std::string CurrentHostFolder(Platform& platform) {
  const std::string dos = platform.CurDir();
  std::string host = platform.ToHost(dos, NameFrom::kListing);
  if (!IsHostFolder(host)) ThrowDosError(kErrPathNotFound, dos);
  return host;
}

// A host file made with mkstemp holding `lines`, one per line. Throws DosError; leaves
// nothing behind when it fails.
std::string WriteTemporaryLines(const std::string& folder, const std::vector<std::string>& lines) {
  std::string path = folder + "/zip-list.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) ThrowFromErrno(errno, path, path);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (const int err = WriteAllAndClose(fd, text)) {
    unlink(path.c_str());
    ThrowFromErrno(err, path, path);
  }
  return path;
}

std::optional<std::string> ReadHostText(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::nullopt;
    ThrowFromErrno(errno, hostPath, hostPath);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces a host file by writing a temporary file beside it and renaming it over; the old
// file stays whole when anything fails.
void ReplaceHostText(const std::string& hostPath, const std::string& text) {
  std::string temp;
  const int fd = CreateTempBeside(hostPath, temp);
  if (fd < 0) ThrowFromErrno(errno, hostPath, hostPath);
  struct stat old {};
  if (stat(hostPath.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  int err = WriteAllAndClose(fd, text);
  if (err == 0 && rename(temp.c_str(), hostPath.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    ThrowFromErrno(err, hostPath, hostPath);
  }
}

// The label of a folder-backed drive lives in the drive table and, when the drive map
// declares the drive, in its line of the map, so it is still there at the next start.
void SetFolderDriveLabel(Platform& platform, char letter, const std::string& label) {
  const std::string mapPath = platform.programFolderHost() + "/" + kDriveMapFileName;
  if (const std::optional<std::string> text = ReadHostText(mapPath)) {
    const std::string updated = SetLabelInDriveMapText(*text, letter, label);
    if (updated != *text) ReplaceHostText(mapPath, updated);
  }
  platform.drives().setMapLabel(letter, label);
}

// What a known program's translator gets of its command line.
struct CommandText {
  const std::string& line;
  // The arguments are line[begin, end): from after the program's name and the one blank
  // that follows it, up to the blank before the ">nul" words that end the line. Names are
  // cut from it exactly, so a blank at either end of a name stays in it.
  size_t begin = 0;
  size_t end = 0;
  std::string rest;  // the line after the program's name, outer blanks dropped
};

bool IsHostFileAt(Platform& platform, const std::string& dosPath) {
  try {
    return IsHostFile(platform.ToHost(dosPath, NameFrom::kListing));
  } catch (const DosError&) {
    return false;
  }
}

bool IsHostFolderAt(Platform& platform, const std::string& dosPath) {
  try {
    return IsHostFolder(platform.ToHost(dosPath, NameFrom::kListing));
  } catch (const DosError&) {
    return false;
  }
}

// Whether the folder that would hold `dosPath` exists.
bool ParentFolderExists(Platform& platform, const std::string& dosPath) {
  try {
    return IsHostFolder(fs::path(platform.ToHost(dosPath, NameFrom::kListing)).parent_path().string());
  } catch (const DosError&) {
    return false;
  }
}

// The archive of PKZIP <archive> @<list file>. Throws 75 for a name zip would not write as
// it stands (zip adds .zip to a name without an extension), or quotes that begin the name
// without enclosing it.
std::string ArchiveName(const std::string& name) {
  if (name.starts_with('"') && !IsWhollyQuoted(name)) {
    throw DosError(kErrPathFileAccess,
                   "PKZIP cannot tell the archive's name: the quotes of " + name + " do not enclose one name");
  }
  const size_t sep = name.find_last_of("\\:");
  if (name.find('.', sep == std::string::npos ? 0 : sep + 1) == std::string::npos) {
    throw DosError(kErrPathFileAccess,
                   "PKZIP needs an archive name with an extension, as zip adds .zip to any other: " + name);
  }
  return name;
}

// PKZIP <archive> @<list file>: the archive is all between the program's name and the blank
// before the list. The list's DOS paths go to zip's standard input as host paths; zip stores
// the bare names, as PKZIP does.
void TranslatePkzip(Platform& platform, const CommandText& text, HostCommand& command) {
  const std::vector<Word> words = PlainWords(text.line, text.begin, text.end);
  if (words.size() < 2 || !words.back().text.starts_with("@")) {
    throw DosError(kErrPathFileAccess, "PKZIP needs an archive and a list file (@name): " + text.line);
  }
  const Word& list = words.back();
  const std::string archive = ArchiveName(NameAt(text.line, text.begin, list.begin - 1));
  const std::string listFile = NameAt(text.line, list.begin + 1, list.end);
  platform.RequireReady(archive);
  std::vector<std::string> hostNames;
  for (const std::string& line : ReadTextLines(listFile)) {
    if (!line.empty()) hostNames.push_back(platform.ToHost(line, NameFrom::kListing));
  }
  command.argv = {"zip", "-j", "-q", platform.ToHost(archive, NameFrom::kTarget), "-@"};
  command.stdinFile = WriteTemporaryLines(platform.programFolderHost(), hostNames);
  command.deleteAfterExit.push_back(command.stdinFile);
}

std::string WithoutTrailingBlanks(const std::string& text) {
  const size_t last = text.find_last_not_of(" \t");
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The archive and target folder of PKUNZIP <archive> <target>; no target: the current folder.
struct UnzipNames {
  std::string archive;
  std::optional<std::string> target;
};

// The one way of cutting the line that `fits`: nullopt when none does. Throws 75 when two
// do, as the archive must be the one the line names, never a look-alike.
std::optional<UnzipNames> OnlyCut(const CommandText& text,
                                  const std::function<std::optional<UnzipNames>(size_t)>& fits) {
  std::optional<UnzipNames> found;
  for (size_t blank = text.begin; blank < text.end; ++blank) {
    if (!IsBlankOrTab(text.line[blank])) continue;
    std::optional<UnzipNames> names = fits(blank);
    if (!names) continue;
    if (found) {
      throw DosError(kErrPathFileAccess, "PKUNZIP cannot tell the archive from the target folder: " + text.line);
    }
    found = std::move(names);
  }
  return found;
}

// PKUNZIP <archive> <target>, either name holding blanks, at its ends too. The line is cut
// at the blank where the archive is a file and the target an existing folder; else where
// the target is one without its trailing blanks; else the whole line is the archive, unpacked
// into the current folder; else the target is a folder still to be made in one that exists.
UnzipNames CutUnzipLine(Platform& platform, const CommandText& text) {
  const std::string& line = text.line;
  const auto archiveBefore = [&](size_t blank) { return NameAt(line, text.begin, blank); };
  const auto targetAfter = [&](size_t blank) { return NameAt(line, blank + 1, text.end); };
  const auto cutWhere = [&](const std::function<std::optional<std::string>(const std::string&)>& targetOf) {
    return OnlyCut(text, [&](size_t blank) -> std::optional<UnzipNames> {
      const std::string target = targetAfter(blank);
      if (WithoutTrailingBlanks(target).empty() || !IsHostFileAt(platform, archiveBefore(blank))) return std::nullopt;
      const std::optional<std::string> folder = targetOf(target);
      if (!folder) return std::nullopt;
      return UnzipNames{archiveBefore(blank), folder};
    });
  };
  const auto existingFolder = [&](const std::string& name) -> std::optional<std::string> {
    if (IsHostFolderAt(platform, name)) return name;
    return std::nullopt;
  };
  if (auto names = cutWhere(existingFolder)) return *names;
  if (auto names = cutWhere([&](const std::string& t) { return existingFolder(WithoutTrailingBlanks(t)); })) {
    return *names;
  }
  const std::string whole = NameAt(line, text.begin, text.end);
  for (const std::string& archive : {whole, WithoutTrailingBlanks(whole)}) {
    if (!archive.empty() && IsHostFileAt(platform, archive)) return {archive, std::nullopt};
  }
  const auto folderToMake = [&](const std::string& name) -> std::optional<std::string> {
    if (ParentFolderExists(platform, name)) return name;
    return std::nullopt;
  };
  if (auto names = cutWhere(folderToMake)) return *names;
  const std::vector<Word> words = PlainWords(line, text.begin, text.end);
  if (words.empty()) throw DosError(kErrPathFileAccess, "PKUNZIP needs an archive: " + line);
  ThrowDosError(kErrFileNotFound, Joined(line, words, 0, LikelyNameEnd(words, {".ZIP"})));
}

// An exclusion pattern of unzip's that matches `name` alone: its wildcard characters are
// escaped, and so is a leading '-', which unzip would read as an option. A byte past ASCII
// becomes '?', which unzip matches with one byte: an archive made on DOS has its names
// turned into another one-byte character set before unzip matches them.
std::string LiteralUnzipPattern(const std::string& name) {
  std::string pattern;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      pattern += '?';
      continue;
    }
    if (std::string_view("*?[]\\").find(c) != std::string_view::npos || (pattern.empty() && c == '-')) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

// How the user is told of an entry left out.
std::string LeftOutText(const ZipStoredEntry& entry) {
  if (!entry.isLink || NameLeavesTheFolder(entry.unzipName)) return entry.name;
  return entry.name + (entry.linkTarget ? " -> " + *entry.linkTarget : " (a link whose target cannot be read)");
}

// The entries of `entries` that, unpacked into the host folder `hostFolder`, would be
// written over the volume label's entry fusefat shows there (IsVolumeLabelEntry), in the
// order given.
std::vector<ZipStoredEntry> EntriesOverTheLabel(const std::vector<ZipStoredEntry>& entries,
                                                const std::string& hostFolder) {
  std::vector<ZipStoredEntry> over;
  const UniqueFd folder(open(hostFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return over;
  for (const ZipStoredEntry& entry : entries) {
    struct stat st {};
    if (entry.unzipName.empty() || entry.unzipName.find('/') != std::string::npos ||
        fstatat(folder.get(), entry.unzipName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    if (IsVolumeLabelEntry(folder.get(), entry.unzipName, st)) over.push_back(entry);
  }
  return over;
}

// PKUNZIP <archive> <target>. unzip -n never replaces an existing file: a hidden program
// cannot ask first. unzip would write an entry named ../x or /etc/x as target/x or
// target/etc/x, and makes links that lead anywhere; such entries are left out (-x) instead,
// so nothing the archive names outside the target is written anywhere, nor later through a
// link it made. unzip -n would leave an entry named like a floppy's label too, but say
// nothing: it is left out and told.
void TranslatePkunzip(Platform& platform, const CommandText& text, HostCommand& command) {
  const UnzipNames names = CutUnzipLine(platform, text);
  // A disk that went leaves its bare folder behind: unzip must not fill that.
  platform.RequireReady(names.target ? *names.target : platform.CurDir());
  const std::string target = names.target ? platform.ToHost(*names.target, NameFrom::kListing) : command.workDir;
  command.passedFile = platform.ToHost(names.archive, NameFrom::kListing);
  command.argv = {"unzip", "-q", "-n", kPassedFdPath, "-d", target};
  const std::vector<ZipStoredEntry> entries = ZipEntriesLastFirstOfFile(names.archive);
  const std::vector<ZipStoredEntry> leaving = EntriesLeadingOutside(entries, target);
  std::vector<ZipStoredEntry> overLabel = EntriesOverTheLabel(entries, target);
  std::erase_if(overLabel, [&](const ZipStoredEntry& e) {
    return std::any_of(leaving.begin(), leaving.end(),
                       [&](const ZipStoredEntry& l) { return l.unzipName == e.unzipName; });
  });
  if (leaving.empty() && overLabel.empty()) return;
  command.argv.push_back("-x");
  for (auto entry = leaving.rbegin(); entry != leaving.rend(); ++entry) {
    command.argv.push_back(LiteralUnzipPattern(entry->unzipName));
    command.leftOut.push_back(LeftOutText(*entry));
  }
  for (auto entry = overLabel.rbegin(); entry != overLabel.rend(); ++entry) {
    command.argv.push_back(LiteralUnzipPattern(entry->unzipName));
    command.leftOut.push_back(entry->name + TakenText(HostLookup::Holder::kVolumeLabel, {}));
  }
}

// The switches of xcopy32 that rsync -r carries out; any other is refused rather than ignored.
void CheckXcopySwitches(const std::vector<std::string>& switchWords) {
  bool subfolders = false;
  for (const std::string& word : switchWords) {
    std::istringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '/')) {
      const std::string name = UpperAscii(part);
      if (name.empty()) continue;
      if (name == "S") {
        subfolders = true;
      } else if (name != "E") {
        throw DosError(kErrPathFileAccess, "xcopy32: the switch /" + part + " is not supported");
      }
    }
  }
  if (!subfolders) throw DosError(kErrPathFileAccess, "xcopy32 copies whole folder trees only (/s)");
}

bool HoldsSubfolderSwitch(const std::string& word) {
  return word.starts_with("/") && ("/" + UpperAscii(word) + "/").find("/S/") != std::string::npos;
}

// Where the switches of an xcopy32 line begin: the fewest words at its end that start with
// '/' and hold /s, since a folder's name may itself hold " /e"; all such words when none
// holds /s.
size_t FirstSwitchWord(const std::vector<Word>& words) {
  size_t first = words.size();
  while (first > 0 && words[first - 1].text.starts_with("/")) --first;
  for (size_t i = words.size(); i-- > first;) {
    if (HoldsSubfolderSwitch(words[i].text)) return i;
  }
  return first;
}

// The folder whose files a source pattern names: C:\DATA\*.* is C:\DATA, C:\*.* is C:\;
// nullopt for a source without \*.* or \* at its end.
std::optional<std::string> FolderOfPattern(const std::string& source) {
  for (const std::string pattern : {"*.*", "*"}) {
    if (source == pattern) return ".";
    if (source.ends_with("\\" + pattern)) {
      const std::string folder = source.substr(0, source.size() - pattern.size() - 1);
      return folder.empty() || folder.ends_with(':') ? folder + "\\" : folder;
    }
  }
  return std::nullopt;
}

bool IsInsideOrSame(const std::string& hostPath, const std::string& hostFolder) {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(hostPath, ec).string();
  const std::string folder = fs::weakly_canonical(hostFolder, ec).string();
  return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

// The source folder of xcopy32 and where its name ends in the line: the first run of words
// ending in \*.* (or \*) whose folder exists, as a folder's own name may end so too.
// Throws 76 when none exists, 75 for a source that names some files only.
std::pair<std::string, size_t> XcopySource(Platform& platform, const std::string& line, const std::vector<Word>& names,
                                           size_t begin) {
  std::optional<std::pair<std::string, size_t>> firstMissing;
  for (const Word& word : names) {
    const std::optional<std::string> folder = FolderOfPattern(NameAt(line, begin, word.end));
    if (!folder) continue;
    if (IsHostFolderAt(platform, *folder)) return {*folder, word.end};
    if (!firstMissing) firstMissing = {*folder, word.end};
  }
  if (firstMissing) ThrowDosError(kErrPathNotFound, firstMissing->first);
  const std::string source = names.front().text;
  if (source.find_first_of("*?") != std::string::npos) {
    throw DosError(kErrPathFileAccess, "xcopy32 copies whole folders only (\\*.*): " + source);
  }
  if (!IsHostFolderAt(platform, source)) ThrowDosError(kErrPathNotFound, source);
  return {source, names.front().end};
}

// xcopy32 <folder>\*.* <target folder> /s/e: the folder's whole tree into the target,
// keeping modification times (the backup rule compares them). The target is all between
// the source and the blank before the switches. rsync writes each file to a temporary
// beside it and renames it over the old one, so a disk that fills part-way keeps every old
// copy whole. The source's trailing slash copies its contents, not the folder.
void TranslateXcopy(Platform& platform, const CommandText& text, HostCommand& command) {
  const std::vector<Word> words = PlainWords(text.line, text.begin, text.end);
  const size_t firstSwitch = FirstSwitchWord(words);
  std::vector<std::string> switchWords;
  for (size_t i = firstSwitch; i < words.size(); ++i) switchWords.push_back(words[i].text);
  CheckXcopySwitches(switchWords);
  if (firstSwitch == 0) throw DosError(kErrPathFileAccess, "xcopy32 needs a source folder: " + text.line);
  const size_t namesEnd = words[firstSwitch].begin - 1;
  const std::vector<Word> names(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(firstSwitch));
  const auto [source, sourceEnd] = XcopySource(platform, text.line, names, text.begin);
  // The bare folder of a disk that went is neither copied from nor into.
  platform.RequireReady(source);
  const std::string hostSource = platform.ToHost(source, NameFrom::kListing);
  const size_t targetBegin = std::min(text.line.find_first_not_of(" \t", sourceEnd), namesEnd);
  const std::string target = targetBegin == namesEnd ? platform.CurDir() : NameAt(text.line, targetBegin, namesEnd);
  platform.RequireReady(target);
  const std::string hostTarget = platform.ToHost(target, NameFrom::kTarget);
  if (IsInsideOrSame(hostTarget, hostSource)) {
    throw DosError(kErrPathFileAccess, "A folder cannot be copied into itself: " + target + " lies in " + source);
  }
  command.argv = {"rsync", "-rt", "--", hostSource.ends_with('/') ? hostSource : hostSource + "/", hostTarget};
}

std::optional<std::string> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::istringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    if (IsHostFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The desktop's graphical text editor. A terminal editor would have no terminal to run in,
// and a generic opener hands the file to whatever its type opens with (a browser for .html).
std::string FindTextEditor() {
  static constexpr const char* kEditors[] = {"gnome-text-editor", "gedit", "kate",  "kwrite",
                                             "mousepad",          "xed",   "pluma", "featherpad"};
  for (const char* editor : kEditors) {
    if (std::optional<std::string> found = FindOnPath(editor)) return *found;
  }
  throw DosError(kErrFileNotFound, "No text editor found (install gedit, kate, mousepad ...)");
}

// notepad.exe <path>: the whole rest of the line is one path, since it is not quoted.
void TranslateNotepad(Platform& platform, const CommandText& text, HostCommand& command) {
  command.argv = {FindTextEditor()};
  std::string path = text.rest;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (!path.empty()) command.argv.push_back(platform.ToHost(path, NameFrom::kListing));
}

// label <new label>: labels the current drive. The label is the rest of the line as typed,
// never split or parsed, so no label can change what runs.
void TranslateLabel(Platform& platform, const CommandText& text, HostCommand& command) {
  const char letter = platform.CurrentDrive();
  const Drive* drive = platform.drives().find(letter);
  if (!drive) ThrowDosError(kErrPathNotFound, RootOf(letter));
  const std::string label = text.rest;
  // A drive that is ready only while a disk is mounted has its label on that disk.
  if (!LabelLivesOnDisk(*drive)) {
    command.inProcess = [&platform, letter, label] { SetFolderDriveLabel(platform, letter, label); };
    return;
  }
  DiskLabelService* service = platform.diskLabelService();
  const std::optional<std::string> object = UdisksObjectFor(*drive);
  if (service && object && service->Available()) {
    command.viaService = [service, object = *object, label](ExitHandler done) {
      service->SetLabel(object, label, std::move(done));
    };
    return;
  }
  command.argv = LabelCommandFor(*drive, label);
  if (command.argv.empty()) {
    throw DosError(kErrPathFileAccess, "The label of drive " + std::string(1, letter) + ": cannot be written: " +
                                           "Dovra knows no label tool for its file system (" + drive->fsType + ")");
  }
}

struct KnownProgram {
  const char* name;       // upper case, without .EXE or .COM
  bool takesRedirection;  // ">nul" words send the program's output to /dev/null
  void (*translate)(Platform&, const CommandText&, HostCommand&);
};

// notepad.exe and label take the rest of their line as a name or a label, which ">nul"
// must not shorten.
constexpr KnownProgram kKnownPrograms[] = {
    {"PKZIP", true, TranslatePkzip},       {"PKUNZIP", true, TranslatePkunzip},
    {"XCOPY32", true, TranslateXcopy},     {"NOTEPAD", false, TranslateNotepad},
    {"LABEL", false, TranslateLabel},
};

const KnownProgram* FindKnownProgram(const std::string& firstWord) {
  if (LooksLikeDosPath(firstWord)) return nullptr;
  std::string name = UpperAscii(firstWord);
  if (name.ends_with(".EXE") || name.ends_with(".COM")) name.resize(name.size() - 4);
  for (const KnownProgram& program : kKnownPrograms) {
    if (name == program.name) return &program;
  }
  return nullptr;
}

// Where the ">nul" words that end the line begin among `words` (looking from `first` on),
// or words.size() when none end it. A ">nul" among the names is part of a name.
size_t NulWordsFrom(const std::vector<Word>& words, size_t first) {
  size_t at = words.size();
  while (at > first && UpperAscii(words[at - 1].text) == ">NUL") --at;
  return at;
}

// A program by its DOS path, absolute or relative to the current folder. The path may hold
// blanks: the longest run of leading words that names an existing file is the program.
void TranslateProgramByPath(Platform& platform, const std::string& line, const std::vector<Word>& words,
                            HostCommand& command) {
  for (size_t end = words.size(); end >= 1; --end) {
    const std::string dos = Joined(line, words, 0, end);
    const std::string host = platform.ToHost(dos, NameFrom::kListing);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) {
      throw DosError(kErrPathFileAccess, dos + " is not a program Dovra can start");
    }
    command.argv = {host};
    for (size_t i = end; i < words.size(); ++i) {
      const std::string& arg = words[i].text;
      command.argv.push_back(LooksLikeDosPath(arg) ? platform.ToHost(arg, NameFrom::kListing) : arg);
    }
    return;
  }
  ThrowDosError(kErrFileNotFound, Joined(line, words, 0, LikelyNameEnd(words, {".EXE", ".COM", ".BAT"})));
}

void RemoveFiles(const std::vector<std::string>& hostPaths) {
  for (const std::string& path : hostPaths) unlink(path.c_str());
}

// The parent's end of a file handed to a child, closed when the start is over.
class ParentFd {
 public:
  explicit ParentFd(const std::string& hostPath) : fd_(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) ThrowFromErrno(errno, hostPath, hostPath);
  }
  ~ParentFd() { close(fd_); }
  ParentFd(const ParentFd&) = delete;
  ParentFd& operator=(const ParentFd&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    // Its own session: a program started from Dovra neither gets Dovra's terminal signals
    // nor ends with Dovra.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// An unnamed file for a program's standard error, or -1 when none can be made (the program
// then writes to Dovra's own).
int OpenErrorCapture() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = folder + "/dovra-stderr.XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The non-blank lines of `text`, a carriage return before a line end dropped.
void AppendLines(std::string_view text, std::vector<std::string>& lines) {
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!IsBlankLine(line)) lines.emplace_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

std::string ReadAt(int fd, off_t from, size_t count) {
  std::string text(count, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// The non-blank lines of what `fd` holds. Of a long log only the first 16 KiB (where the
// first cause stands) and the last 48 KiB (the last words) are read, the lines cut between
// them left out, so a long log costs nothing; a last line longer than that keeps its end.
std::vector<std::string> ErrorLines(int fd) {
  constexpr off_t kHead = 16 * 1024;
  constexpr off_t kTail = 48 * 1024;
  std::vector<std::string> lines;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size == 0) return lines;
  if (st.st_size <= kHead + kTail) {
    AppendLines(ReadAt(fd, 0, static_cast<size_t>(st.st_size)), lines);
    return lines;
  }
  const std::string head = ReadAt(fd, 0, kHead);
  AppendLines(std::string_view(head).substr(0, head.find_last_of('\n') + 1), lines);
  const std::string tail = ReadAt(fd, st.st_size - kTail, kTail);
  const size_t firstWhole = tail.find('\n');
  AppendLines(firstWhole == std::string::npos || firstWhole + 1 == tail.size()
                  ? std::string_view(tail)
                  : std::string_view(tail).substr(firstWhole + 1),
              lines);
  return lines;
}

int Spawn(const HostCommand& command, int windowStyle, int errorFd) {
  if (command.argv.empty()) throw DosError(kErrFileNotFound, "File not found: the command names no program");
  const std::string& program = command.argv.front();
  if (!command.workDir.empty() && !IsHostFolder(command.workDir)) {
    ThrowDosError(kErrPathNotFound, command.workDir);
  }
  const bool hidden = windowStyle == kWindowHidden;
  std::optional<ParentFd> input;
  if (!command.stdinFile.empty()) input.emplace(command.stdinFile);
  std::optional<ParentFd> passed;
  if (!command.passedFile.empty()) passed.emplace(command.passedFile);

  SpawnFileActions actions;
  if (input) {
    posix_spawn_file_actions_adddup2(actions.get(), input->fd(), STDIN_FILENO);
  } else if (hidden) {
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (hidden || command.stdoutToNull) {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (errorFd >= 0) posix_spawn_file_actions_adddup2(actions.get(), errorFd, STDERR_FILENO);
  if (!command.workDir.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), command.workDir.c_str());
  // dup2 onto itself clears close-on-exec too.
  if (passed) posix_spawn_file_actions_adddup2(actions.get(), passed->fd(), kPassedFd);
  posix_spawn_file_actions_addclosefrom_np(actions.get(), (passed ? kPassedFd : STDERR_FILENO) + 1);

  SpawnAttributes attributes;
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool byPath = program.find('/') != std::string::npos;
  const int err = byPath ? posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ)
                         : posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (err != 0) ThrowFromErrno(err, program, byPath ? program : std::string());
  return pid;
}

// The exit code of a program that has ended, as a shell gives it, or nothing while it
// runs. 0 for a command carried out in process; -1 when its status was collected elsewhere.
std::optional<int> ExitCodeIfEnded(int pid) {
  if (pid == 0) return 0;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result < 0 && errno == ECHILD) return -1;
  if (result != pid) return std::nullopt;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// How a started command ended: the service's answer once it came, or the program's exit
// code once it ended; nothing while it runs.
std::optional<ProgramExit> EndOf(int pid, const std::optional<ProgramExit>* serviceAnswer) {
  if (serviceAnswer) return *serviceAnswer;
  if (std::optional<int> code = ExitCodeIfEnded(pid)) return ProgramExit{*code, {}};
  return std::nullopt;
}

}  // namespace

HostCommand TranslateCommandLine(Platform& platform, const std::string& commandLine) {
  std::vector<Word> words = Tokenize(commandLine);
  if (words.empty()) throw DosError(kErrFileNotFound, "File not found: the command line is empty");
  HostCommand command;
  command.workDir = CurrentHostFolder(platform);
  const KnownProgram* known = FindKnownProgram(words.front().text);
  if (!known) {
    const size_t nulAt = NulWordsFrom(words, 1);
    command.stdoutToNull = nulAt < words.size();
    words.resize(nulAt);
    TranslateProgramByPath(platform, commandLine, words, command);
    return command;
  }
  const size_t nameEnd = words.front().end;
  CommandText text{commandLine, std::min(nameEnd + 1, commandLine.size()), commandLine.size(),
                   Trimmed(commandLine.substr(nameEnd))};
  if (known->takesRedirection) {
    const std::vector<Word> plain = PlainWords(commandLine, text.begin, text.end);
    const size_t nulAt = NulWordsFrom(plain, 0);
    command.stdoutToNull = nulAt < plain.size();
    if (command.stdoutToNull) text.end = std::max(text.begin, plain[nulAt].begin - 1);
  }
  known->translate(platform, text, command);
  return command;
}

HostProgramStarter::~HostProgramStarter() {
  for (const Child& child : children_) {
    if (ExitCodeIfEnded(child.pid)) RemoveFiles(child.deleteAfterExit);
    if (child.errorFd >= 0) close(child.errorFd);
  }
}

void HostProgramStarter::Start(const HostCommand& command, int windowStyle, ExitHandler onExit) {
  int pid = 0;
  int errorFd = -1;
  std::shared_ptr<std::optional<ProgramExit>> serviceAnswer;
  try {
    if (command.inProcess) {
      command.inProcess();
    } else if (command.viaService) {
      serviceAnswer = std::make_shared<std::optional<ProgramExit>>();
      command.viaService([serviceAnswer](const ProgramExit& exit) { *serviceAnswer = exit; });
    } else {
      errorFd = OpenErrorCapture();
      pid = Spawn(command, windowStyle, errorFd);
    }
  } catch (...) {
    if (errorFd >= 0) close(errorFd);
    RemoveFiles(command.deleteAfterExit);
    throw;
  }
  children_.push_back({pid, errorFd, std::move(onExit), command.deleteAfterExit, std::move(serviceAnswer)});
}

void HostProgramStarter::Reap() {
  // One at a time: an onExit may start another program or throw, and the rest wait for
  // the next call.
  for (size_t i = 0; i < children_.size();) {
    std::optional<ProgramExit> end = EndOf(children_[i].pid, children_[i].serviceAnswer.get());
    if (!end) {
      ++i;
      continue;
    }
    Child ended = std::move(children_[i]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
    RemoveFiles(ended.deleteAfterExit);
    ProgramExit exit = std::move(*end);
    if (ended.errorFd >= 0) {
      exit.errorLines = ErrorLines(ended.errorFd);
      if (!exit.errorLines.empty()) exit.lastErrorLine = exit.errorLines.back();
      close(ended.errorFd);
    }
    if (ended.onExit) ended.onExit(exit);
  }
}

namespace {

// What a program wrote to standard error: its lines, or its last alone where only that is
// known.
std::vector<std::string> LinesOf(const ProgramExit& exit) {
  if (!exit.errorLines.empty() || exit.lastErrorLine.empty()) return exit.errorLines;
  return {exit.lastErrorLine};
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The errno a line ends with, as rsync writes it: "... No space left on device (28)".
std::optional<int> TrailingErrno(const std::string& line) {
  if (!line.ends_with(')')) return std::nullopt;
  const size_t open = line.find_last_of('(');
  if (open == std::string::npos || open + 2 >= line.size()) return std::nullopt;
  const std::string digits = line.substr(open + 1, line.size() - open - 2);
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(digits);
}

// `line` with every quoted host path that lies on a drive written as its DOS path.
std::string WithDosPaths(const Platform& platform, const std::string& line) {
  std::string out;
  size_t at = 0;
  for (size_t open = line.find('"'); open != std::string::npos; open = line.find('"', at)) {
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::optional<std::string> dos = platform.ToDos(line.substr(open + 1, close - open - 1));
    out += line.substr(at, open + 1 - at) + (dos ? *dos : line.substr(open + 1, close - open - 1)) + '"';
    at = close + 1;
  }
  return out + line.substr(at);
}

}  // namespace

std::string PkunzipFailureReason(const ProgramExit& exit, const std::string& archive) {
  const std::vector<std::string> lines = LinesOf(exit);
  if (lines.empty()) return {};
  // A line that begins with blanks continues the one before it.
  size_t first = lines.size() - 1;
  while (first > 0 && IsBlankOrTab(lines[first].front())) --first;
  std::string message = lines[first];
  for (size_t i = first + 1; i < lines.size(); ++i) message += " " + Trimmed(lines[i]);
  const std::string handed = kPassedFdPath;
  // unzip tried NAME.zip and NAME.ZIP beside what it was handed: names of its own making.
  ReplaceAll(message, "one of " + handed + " or " + handed + ".zip, and cannot find " + handed + ".ZIP, period",
             handed);
  ReplaceAll(message, handed + ", " + handed + ".zip or " + handed + ".ZIP", handed);
  ReplaceAll(message, handed, archive);
  return message;
}

std::string XcopyFailureReason(const Platform& platform, const ProgramExit& exit, const std::string& target) {
  const std::vector<std::string> lines = LinesOf(exit);
  if (lines.empty()) return {};
  const auto cause =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("rsync: "); });
  const std::string& line = cause != lines.end() ? *cause : lines.front();
  if (const std::optional<int> err = TrailingErrno(line); err && DosErrorNumberFromErrno(*err) == kErrDiskFull) {
    return DosErrorText(kErrDiskFull) + ": " + target + "\r(" + std::strerror(*err) + ")";
  }
  return WithDosPaths(platform, line);
}

HostCommand StartProgram(const std::string& commandLine, int windowStyle, ExitHandler onExit) {
  Platform& p = platform();
  HostCommand command = TranslateCommandLine(p, commandLine);
  p.starter().Start(command, windowStyle, std::move(onExit));
  return command;
}

}  // namespace dovra
