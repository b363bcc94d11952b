#include "core/platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/platform/case_fold.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"

namespace dovra {

namespace {

Platform* gInstalled = nullptr;


bool HasDrivePrefix(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::string current;
  for (char c : text) {
    if (IsSeparator(c)) {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

// Folds "." and ".." (".." at the root stays at the root).
std::vector<std::string> FoldDots(const std::vector<std::string>& names) {
  std::vector<std::string> folded;
  for (const std::string& n : names) {
    if (n == ".") continue;
    if (n == "..") {
      if (!folded.empty()) folded.pop_back();
      continue;
    }
    folded.push_back(n);
  }
  return folded;
}

std::string JoinNames(const std::vector<std::string>& names, char separator) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) joined += separator;
    joined += names[i];
  }
  return joined;
}

bool PathExists(const std::string& hostPath) {
  struct stat st {};
  return lstat(hostPath.c_str(), &st) == 0;
}

std::string HostJoin(const std::string& root, const std::string& name) {
  return root == "/" ? "/" + name : root + "/" + name;
}

// `root` with the first `count` of `names` below it.
std::string HostJoin(std::string root, const std::vector<std::string>& names, size_t count) {
  for (size_t i = 0; i < count; ++i) root = HostJoin(root, names[i]);
  return root;
}

// Whether `p` is already what Absolute makes of a path: "X:\" and names joined by single
// backslashes, none of them "." or "..", nothing after the last. Most paths a command hands
// on are, and need no splitting.
bool IsAbsoluteAsMade(std::string_view p) {
  if (p.size() < 3 || p[0] < 'A' || p[0] > 'Z' || p[1] != ':' || p[2] != '\\') return false;
  for (size_t begin = 3; begin < p.size();) {
    const size_t end = std::min(p.find_first_of("\\/", begin), p.size());
    const std::string_view name = p.substr(begin, end - begin);
    if (name.empty() || name == "." || name == ".." || (end < p.size() && p[end] == '/')) return false;
    if (end + 1 == p.size()) return false;  // a trailing backslash
    begin = end + 1;
  }
  return true;
}

}  // namespace

Platform::Platform(DriveTable drives, std::string programFolderHost, Ui& ui, ProgramStarter& starter,
                   const std::string& hostCwd)
    : drives_(std::move(drives)),
      programFolderHost_(std::move(programFolderHost)),
      ui_(&ui),
      starter_(&starter),
      caseTwins_(std::make_unique<CaseTwins>()) {
  std::error_code ec;
  std::filesystem::create_directories(programFolderHost_, ec);
  if (!drives_.find(currentDrive_) && !drives_.drives().empty()) currentDrive_ = drives_.drives().front().letter;
  if (std::optional<std::string> dos = ToDos(hostCwd)) {
    currentDrive_ = (*dos)[0];
    curDirs_[currentDrive_] = dos->substr(3);
  }
  // A working directory inside a drive would keep its disk busy: it could not be unmounted.
  // Should "/" refuse, that disk only stays busy.
  if (chdir("/") != 0) return;
}

std::string Platform::Absolute(const std::string& dosPath) const {
  if (IsAbsoluteAsMade(dosPath)) return dosPath;
  char drive = currentDrive_;
  std::string rest = dosPath;
  if (HasDrivePrefix(dosPath)) {
    drive = UpperAscii(dosPath[0]);
    rest = dosPath.substr(2);
  }
  std::vector<std::string> names;
  if (rest.empty() || !IsSeparator(rest[0])) {
    auto cur = curDirs_.find(drive);
    if (cur != curDirs_.end()) names = SplitNames(cur->second);
  }
  for (std::string& n : SplitNames(rest)) names.push_back(std::move(n));
  return std::string(1, drive) + ":\\" + JoinNames(FoldDots(names), '\\');
}

std::string Platform::ToHost(const std::string& dosPath, NameFrom from) const {
  // Names taken as they are need no look at the disk.
  if (from != NameFrom::kTyped) return Translated(dosPath).host;
  return LookUpHost(dosPath, from).host;
}

Platform::Translation Platform::Translated(const std::string& dosPath) const {
  // The host ends a name at a zero byte: "A.TXT\0.BAK" would be A.TXT.
  if (dosPath.find('\0') != std::string::npos) ThrowDosError(kErrPathNotFound, dosPath.substr(0, dosPath.find('\0')));
  const std::string abs = Absolute(dosPath);
  const Drive* drive = drives_.find(abs[0]);
  if (!drive) throw DosError(kErrPathNotFound, "Path not found: drive " + abs.substr(0, 2) + " does not exist");
  Translation t{drive, SplitNames(abs.substr(3)), {}};
  t.host = HostJoin(drive->hostRoot, t.names, t.names.size());
  return t;
}

HostLookup Platform::LookUpHost(const std::string& dosPath, NameFrom from) const {
  Translation t = Translated(dosPath);
  if (t.names.empty()) return {std::move(t.host)};
  if (from == NameFrom::kTyped) return LookUpTyped(*t.drive, t.names, t.host);
  HostLookup look{std::move(t.host)};
  if (lstat(look.host.c_str(), &look.st) != 0) {
    look.seen = errno == ENOENT ? HostLookup::Seen::kMissing : HostLookup::Seen::kUnknown;
    return look;
  }
  look.seen = HostLookup::Seen::kFound;
  if (from == NameFrom::kTarget) NoteTaken(look);
  return look;
}

HostLookup Platform::LookUpTyped(const Drive& drive, const std::vector<std::string>& names,
                                 const std::string& direct) const {
  HostLookup asGiven{direct};
  if (lstat(direct.c_str(), &asGiven.st) == 0) {
    asGiven.seen = HostLookup::Seen::kFound;
    return asGiven;
  }
  const bool missing = errno == ENOENT;
  // Below the deepest folder that exists as written, a name differs from the disk's in case
  // or is missing: the disk's names are looked up one by one from there.
  size_t found = names.size() - 1;
  std::string host = HostJoin(drive.hostRoot, names, found);
  // Most often only the last name is missing: its folder is asked for twins at once.
  bool folderFound = false;
  const std::optional<std::string> twin = caseTwins_->OnlyTwinOf(host, names[found], folderFound);
  if (twin) return {HostJoin(host, *twin)};
  if (folderFound) return {direct, missing ? HostLookup::Seen::kMissing : HostLookup::Seen::kUnknown};
  while (found > 0 && !PathExists(host)) host = HostJoin(drive.hostRoot, names, --found);
  // names[found] is known missing as written; those below it are not known yet.
  for (size_t i = found; i < names.size(); ++i) {
    const bool asWritten = i > found && PathExists(HostJoin(host, names[i]));
    const std::optional<std::string> diskName =
        asWritten ? names[i] : caseTwins_->OnlyTwinOf(host, names[i], folderFound);
    if (!diskName) {
      // Missing: the rest is the path of something not there, as written.
      for (; i < names.size(); ++i) host = HostJoin(host, names[i]);
      return {host};
    }
    host = HostJoin(host, *diskName);
  }
  return {host};
}

// Only an empty file can be the label's entry, so only then is the disk asked for its
// label. Another spelling of the name reaching an entry too is rare where the disk tells
// cases apart (twins side by side): only then are the folder's names asked which one is there.
void Platform::NoteTaken(HostLookup& look) const {
  const std::string name = HostName(look.host);
  const std::string dir = HostParent(look.host);
  if (MayBeVolumeLabelEntry(look.st)) {
    const UniqueFd folder(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid() && IsVolumeLabelEntry(folder.get(), name, look.st)) {
      look.seen = HostLookup::Seen::kTaken;
      look.holder = HostLookup::Holder::kVolumeLabel;
      return;
    }
  }
  const std::string other = OtherCaseSpelling(name);
  if (other == name) return;  // no letter that has a case
  struct stat st {};
  if (lstat(HostJoin(dir, other).c_str(), &st) != 0) return;
  if (std::optional<std::string> held = caseTwins_->SpellingHeldInstead(dir, name)) {
    look.seen = HostLookup::Seen::kTaken;
    look.diskName = std::move(*held);
  }
}

std::string Platform::DosPathOf(const Drive& drive, const std::string& host) {
  const std::string& root = drive.hostRoot;
  const std::string rest = host.size() > root.size() ? host.substr(root == "/" ? 1 : root.size() + 1) : std::string();
  return std::string(1, drive.letter) + ":\\" + JoinNames(SplitNames(rest), '\\');
}

std::string Platform::DiskSpelling(const std::string& dosPath) const {
  const std::string abs = Absolute(dosPath);
  const std::string host = ToHost(abs, NameFrom::kTyped);
  return DosPathOf(*drives_.find(abs[0]), host);
}

std::optional<std::string> Platform::ToDos(const std::string& hostPath) const {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const Drive* drive = drives_.driveOfHostPath(path);
  if (!drive) return std::nullopt;
  std::string rest = drive->hostRoot == "/" ? path.substr(1) : path.substr(drive->hostRoot.size());
  if (!DosCanCarryName(rest)) return std::nullopt;
  std::vector<std::string> names = SplitNames(rest);
  return std::string(1, drive->letter) + ":\\" + JoinNames(names, '\\');
}

void Platform::RequireReady(const std::string& dosPath) const {
  const char letter = Absolute(dosPath)[0];
  if (!drives_.find(letter)) throw DosError(kErrPathNotFound, "Path not found: drive " + std::string(1, letter) + ": does not exist");
  if (!drives_.isReady(letter)) throw DosError(kErrDiskNotReady, "Disk not ready: drive " + std::string(1, letter) + ":");
}

std::string Platform::CurDir(char drive) const {
  const char letter = drive ? UpperAscii(drive) : currentDrive_;
  auto cur = curDirs_.find(letter);
  return std::string(1, letter) + ":\\" + (cur == curDirs_.end() ? std::string() : cur->second);
}

void Platform::ChDrive(char drive) {
  const std::string root = RootOf(UpperAscii(drive));
  RequireReady(root);
  currentDrive_ = UpperAscii(drive);
}

void Platform::ChDir(const std::string& dosPath) {
  const std::string abs = Absolute(dosPath);
  RequireReady(abs);
  const std::string host = ToHost(abs, NameFrom::kTyped);
  struct stat st {};
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) ThrowDosError(kErrPathNotFound, abs);
  const Drive* drive = drives_.find(abs[0]);
  curDirs_[drive->letter] = DosPathOf(*drive, host).substr(3);
}

std::string TakenText(HostLookup::Holder holder, const std::string& diskName) {
  if (holder == HostLookup::Holder::kVolumeLabel) return ": the disk keeps its volume label under that name";
  const std::string held = diskName.empty() ? "this name in another case" : diskName;
  return ": the disk does not tell names apart by case and holds " + held + " there already";
}

Platform& platform() {
  if (!gInstalled) throw std::logic_error("no platform installed");
  return *gInstalled;
}

ScopedPlatform::ScopedPlatform(Platform& p) : previous_(gInstalled) { gInstalled = &p; }

ScopedPlatform::~ScopedPlatform() { gInstalled = previous_; }

std::string DefaultProgramFolderHost() {
  const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  return (config.empty() ? "/tmp/.config" : config) + "/dovra";
}

}  // namespace dovra
