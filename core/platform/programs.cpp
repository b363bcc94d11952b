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
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "core/platform/dos_error.h"
#include "core/platform/drive_map.h"
#include "core/platform/platform.h"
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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<Word> Tokenize(const std::string& line) {
  std::vector<Word> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return words;
    Word word;
    word.begin = i;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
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

// The words first..last-1 as one name: the text of the line they cover, exactly. Quotes
// around the whole are quoting; a quote anywhere else is part of the name, as a Linux name
// may hold one.
std::string Joined(const std::string& line, const std::vector<Word>& words, size_t first, size_t last) {
  const std::string raw = line.substr(words[first].begin, words[last - 1].end - words[first].begin);
  return IsWhollyQuoted(raw) ? raw.substr(1, raw.size() - 2) : raw;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& upperSuffix) {
  return text.size() >= upperSuffix.size() &&
         Upper(text.substr(text.size() - upperSuffix.size())) == upperSuffix;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool LooksLikeDosPath(const std::string& word) {
  const bool driveColon = word.size() >= 2 && std::isalpha(static_cast<unsigned char>(word[0])) && word[1] == ':';
  return driveColon || word.find('\\') != std::string::npos;
}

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
  std::string host = platform.ToHost(dos);
  if (!IsHostFolder(host)) ThrowDosError(kErrPathNotFound, dos);
  return host;
}

// Writes all of `text` to `fd` and closes it; 0, or the errno of the first failure.
int WriteAllAndClose(int fd, const std::string& text) {
  size_t written = 0;
  int err = 0;
  while (written < text.size() && err == 0) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) written += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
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
  const fs::path target(hostPath);
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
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
  std::vector<Word> args;  // the words after the program's name
  std::string rest;        // the line after the program's name, outer blanks dropped
};

// The archive of PKZIP <archive> @<list file>: the words before the list, as Joined reads
// them. Throws 75 for a name zip would not write as it stands (zip adds .zip to a name
// without an extension), or quotes that begin the name without enclosing it.
std::string ArchiveName(const std::string& line, const std::vector<Word>& words, size_t end) {
  const std::string name = Joined(line, words, 0, end);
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

// PKZIP <archive> @<list file>: the list's DOS paths go to zip's standard input as host
// paths; zip stores the bare names, as PKZIP does.
void TranslatePkzip(Platform& platform, const CommandText& text, HostCommand& command) {
  if (text.args.size() < 2 || !text.args.back().text.starts_with("@")) {
    throw DosError(kErrPathFileAccess, "PKZIP needs an archive and a list file (@name): " + text.line);
  }
  const size_t list = text.args.size() - 1;
  const std::string archive = ArchiveName(text.line, text.args, list);
  const std::string listFile = text.args[list].text.substr(1);
  std::vector<std::string> hostNames;
  for (const std::string& line : ReadTextLines(listFile)) {
    if (!line.empty()) hostNames.push_back(platform.ToHost(line));
  }
  command.argv = {"zip", "-j", "-q", platform.ToHost(archive), "-@"};
  command.stdinFile = WriteTemporaryLines(platform.programFolderHost(), hostNames);
  command.deleteAfterExit.push_back(command.stdinFile);
}

// The target folder of PKUNZIP: the words from `first` on; when they end the line, blanks
// after them belong to the name if a folder of that name exists ("C:\OUT " beside C:\OUT).
std::string TargetFolder(Platform& platform, const CommandText& text, size_t first) {
  const std::string joined = Joined(text.line, text.args, first, text.args.size());
  const size_t end = text.args.back().end;
  const bool endsTheLine = text.line.find_first_not_of(" \t", end) == std::string::npos;
  if (!endsTheLine || end == text.line.size()) return joined;
  const std::string withBlanks = joined + text.line.substr(end);
  return IsHostFolder(platform.ToHost(withBlanks)) ? withBlanks : joined;
}

// An exclusion pattern of unzip's that matches `name` alone: its wildcard characters are
// escaped, and so is a leading '-', which unzip would read as an option.
std::string LiteralUnzipPattern(const std::string& name) {
  std::string pattern;
  for (const char c : name) {
    if (std::string_view("*?[]\\").find(c) != std::string_view::npos || (pattern.empty() && c == '-')) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

// PKUNZIP <archive> <target>. Either name may hold blanks: the archive is the shortest run
// of words that names an existing file, preferring a split whose target is a folder.
// unzip -n never replaces an existing file: a hidden program cannot ask first. unzip would
// write an entry named ../x or /etc/x as target/x or target/etc/x; such entries are left
// out (-x) instead, so nothing the archive names outside the target is written anywhere.
void TranslatePkunzip(Platform& platform, const CommandText& text, HostCommand& command) {
  const std::vector<Word>& args = text.args;
  std::optional<size_t> archiveEnd;
  for (size_t end = 1; end <= args.size(); ++end) {
    const std::string archive = Joined(text.line, args, 0, end);
    if (!IsHostFile(platform.ToHost(archive))) continue;
    const bool targetIsFolder =
        end == args.size() || IsHostFolder(platform.ToHost(Joined(text.line, args, end, args.size())));
    if (targetIsFolder) {
      archiveEnd = end;
      break;
    }
    if (!archiveEnd) archiveEnd = end;
  }
  if (!archiveEnd) {
    if (args.empty()) throw DosError(kErrPathFileAccess, "PKUNZIP needs an archive: " + text.line);
    ThrowDosError(kErrFileNotFound, Joined(text.line, args, 0, LikelyNameEnd(args, {".ZIP"})));
  }
  const std::string target = *archiveEnd == args.size()
                                 ? command.workDir
                                 : platform.ToHost(TargetFolder(platform, text, *archiveEnd));
  const std::string archive = Joined(text.line, args, 0, *archiveEnd);
  command.passedFile = platform.ToHost(archive);
  command.argv = {"unzip", "-q", "-n", kPassedFdPath, "-d", target};
  std::vector<std::string> outside;
  for (const std::string& name : ZipNamesLastFirstOfFile(archive)) {
    if (NameLeavesTheFolder(name)) outside.push_back(LiteralUnzipPattern(name));
  }
  if (outside.empty()) return;
  command.argv.push_back("-x");
  command.argv.insert(command.argv.end(), outside.rbegin(), outside.rend());
}

// The switches of xcopy32 that rsync -r carries out; any other is refused rather than ignored.
void CheckXcopySwitches(const std::vector<std::string>& switchWords) {
  bool subfolders = false;
  for (const std::string& word : switchWords) {
    std::istringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '/')) {
      const std::string name = Upper(part);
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

// The folder whose files a source pattern names: C:\DATA\*.* is C:\DATA, C:\*.* is C:\.
std::string FolderOfSource(const std::string& source) {
  for (const std::string pattern : {"*.*", "*"}) {
    if (source == pattern) return ".";
    if (source.ends_with("\\" + pattern)) {
      const std::string folder = source.substr(0, source.size() - pattern.size() - 1);
      return folder.empty() || folder.ends_with(':') ? folder + "\\" : folder;
    }
  }
  if (source.find_first_of("*?") != std::string::npos) {
    throw DosError(kErrPathFileAccess, "xcopy32 copies whole folders only (\\*.*): " + source);
  }
  return source;
}

bool IsInsideOrSame(const std::string& hostPath, const std::string& hostFolder) {
  std::error_code ec;
  const std::string path = fs::weakly_canonical(hostPath, ec).string();
  const std::string folder = fs::weakly_canonical(hostFolder, ec).string();
  return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

// xcopy32 <folder>\*.* <target folder> /s/e: the folder's whole tree into the target,
// keeping modification times (the backup rule compares them). rsync writes each file to a
// temporary beside it and renames it over the old one, so a disk that fills part-way keeps
// every old copy whole. The source's trailing slash copies its contents, not the folder.
void TranslateXcopy(Platform& platform, const CommandText& text, HostCommand& command) {
  std::vector<Word> names;
  std::vector<std::string> switchWords;
  for (const Word& word : text.args) {
    if (word.text.starts_with("/")) {
      switchWords.push_back(word.text);
    } else {
      names.push_back(word);
    }
  }
  CheckXcopySwitches(switchWords);
  if (names.empty()) throw DosError(kErrPathFileAccess, "xcopy32 needs a source folder: " + text.line);
  const size_t sourceEnd = LikelyNameEnd(names, {"*.*", "*"});
  const std::string source = FolderOfSource(Joined(text.line, names, 0, sourceEnd));
  const std::string hostSource = platform.ToHost(source);
  if (!IsHostFolder(hostSource)) ThrowDosError(kErrPathNotFound, source);
  const std::string target =
      sourceEnd == names.size() ? platform.CurDir() : Joined(text.line, names, sourceEnd, names.size());
  const std::string hostTarget = platform.ToHost(target);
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
  if (!path.empty()) command.argv.push_back(platform.ToHost(path));
}

// label <new label>: labels the current drive. The label is the rest of the line as typed,
// never split or parsed, so no label can change what runs.
void TranslateLabel(Platform& platform, const CommandText& text, HostCommand& command) {
  const char letter = platform.CurrentDrive();
  const Drive* drive = platform.drives().find(letter);
  if (!drive) ThrowDosError(kErrPathNotFound, std::string(1, letter) + ":\\");
  const std::string label = text.rest;
  // A drive that is ready only while a disk is mounted has its label on that disk.
  if (drive->device.empty() && !drive->mustBeMounted) {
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
  std::string name = Upper(firstWord);
  if (name.ends_with(".EXE") || name.ends_with(".COM")) name.resize(name.size() - 4);
  for (const KnownProgram& program : kKnownPrograms) {
    if (name == program.name) return &program;
  }
  return nullptr;
}

void TakeRedirection(std::vector<Word>& words, HostCommand& command) {
  const auto isNul = [](const Word& w) { return Upper(w.text) == ">NUL"; };
  const auto first = std::remove_if(words.begin() + 1, words.end(), isNul);
  command.stdoutToNull = first != words.end();
  words.erase(first, words.end());
}

// A program by its DOS path, absolute or relative to the current folder. The path may hold
// blanks: the longest run of leading words that names an existing file is the program.
void TranslateProgramByPath(Platform& platform, const std::string& line, const std::vector<Word>& words,
                            HostCommand& command) {
  for (size_t end = words.size(); end >= 1; --end) {
    const std::string dos = Joined(line, words, 0, end);
    const std::string host = platform.ToHost(dos);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) || access(host.c_str(), X_OK) != 0) {
      throw DosError(kErrPathFileAccess, dos + " is not a program Dovra can start");
    }
    command.argv = {host};
    for (size_t i = end; i < words.size(); ++i) {
      const std::string& arg = words[i].text;
      command.argv.push_back(LooksLikeDosPath(arg) ? platform.ToHost(arg) : arg);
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

// The last non-blank line of what `fd` holds; only its last 64 KiB are read, so a long
// log costs nothing and a line longer than that keeps its end.
std::string LastNonBlankLine(int fd) {
  constexpr off_t kTail = 64 * 1024;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size == 0) return {};
  const off_t from = std::max<off_t>(0, st.st_size - kTail);
  std::string text(static_cast<size_t>(st.st_size - from), '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), from);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t lineEnd = rest.find_last_not_of('\n') + 1;
    if (lineEnd == 0) break;
    const size_t lineStart = rest.find_last_of('\n', lineEnd - 1) + 1;  // npos + 1 == 0
    std::string_view line = rest.substr(lineStart, lineEnd - lineStart);
    if (!IsBlankLine(line)) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      return std::string(line);
    }
    rest = rest.substr(0, lineStart);
  }
  return {};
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

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  for (Word& word : Tokenize(commandLine)) words.push_back(std::move(word.text));
  return words;
}

HostCommand TranslateCommandLine(Platform& platform, const std::string& commandLine) {
  std::vector<Word> words = Tokenize(commandLine);
  if (words.empty()) throw DosError(kErrFileNotFound, "File not found: the command line is empty");
  HostCommand command;
  command.workDir = CurrentHostFolder(platform);
  const KnownProgram* known = FindKnownProgram(words.front().text);
  if (!known || known->takesRedirection) TakeRedirection(words, command);
  if (!known) {
    TranslateProgramByPath(platform, commandLine, words, command);
    return command;
  }
  const CommandText text{commandLine, std::vector<Word>(words.begin() + 1, words.end()),
                         Trimmed(commandLine.substr(words.front().end))};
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
      exit.lastErrorLine = LastNonBlankLine(ended.errorFd);
      close(ended.errorFd);
    }
    if (ended.onExit) ended.onExit(exit);
  }
}

void StartProgram(const std::string& commandLine, int windowStyle, ExitHandler onExit) {
  Platform& p = platform();
  p.starter().Start(TranslateCommandLine(p, commandLine), windowStyle, std::move(onExit));
}

}  // namespace dovra
