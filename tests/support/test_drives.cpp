/*
 * Maps DOS-style drives onto folders below one temporary root, so that tests work on real files.
 * Build makes the folders and the drive table, then the ScriptedUi, the Platform that uses both,
 * and last the ScopedPlatform that installs it; the destructor undoes this in reverse before it
 * removes the root. The file helpers turn a DOS path into a host path through the platform and
 * then work on the host directly. Changing a disk only points the drive at another folder.
 */
#include "tests/support/test_drives.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace dovra::testing {

void RecordingStarter::Start(const HostCommand& command, int windowStyle, ExitHandler onExit) {
  started.push_back({command, windowStyle});
  // Kept even when empty; FinishAll skips the empty ones.
  pending_.push_back(std::move(onExit));
}

// Nothing was really started, so there is no child process to collect; exits come from FinishAll
// alone.
void RecordingStarter::Reap() {}

void RecordingStarter::FinishAll(const ProgramExit& exit) {
  // Taken out before the loop, because a handler may start another program and so add to pending_.
  // That new handler then waits for the next FinishAll.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& f : pending) {
    if (f) f(exit);
  }
}

std::vector<TestDriveSpec> FixedDrives(int count) {
  std::vector<TestDriveSpec> drives;
  // Letters count up from C: a count of 3 gives C, D and E.
  for (int i = 0; i < count; ++i) drives.push_back({static_cast<char>('C' + i), kDriveFixed, std::nullopt});
  return drives;
}

TempDir::TempDir() {
  // mkdtemp replaces the six X in place with a unique ending, so it needs a writable string.
  std::string tmpl = (fs::temp_directory_path() / "dovra-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only files and folders; give write access back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // An entry is changed when it is visited, before the iterator steps into it, so a locked
    // folder can be opened on the next increment.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // Errors go to ec and are dropped, since a destructor must not throw.
  fs::remove_all(path_, ec);
}

void WriteHostFile(const std::string& hostPath, const std::string& bytes) {
  fs::create_directories(fs::path(hostPath).parent_path());
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + hostPath);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> HostNamesIn(const std::string& hostDir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(hostDir, error)) names.push_back(e.path().filename().string());
  // The file system lists names in no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TestDrives::TestDrives()
    : TestDrives({{'C', kDriveFixed, std::nullopt},
                  {'A', kDriveRemovable, std::string("BACKUP")},
                  {'E', kDriveRemovable, std::nullopt}}) {}

TestDrives::TestDrives(const std::vector<TestDriveSpec>& drives) { Build(drives); }

TestDrives::~TestDrives() {
  // These go while the drive folders still exist. Destroying the ScriptedUi also fails the test if
  // answers are left over.
  installed_.reset();
  platform_.reset();
  ui_.reset();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void TestDrives::Build(const std::vector<TestDriveSpec>& specs) {
  std::string tmpl = (fs::temp_directory_path() / "dovra-drives-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  DriveTable table;
  for (const TestDriveSpec& s : specs) {
    Drive d;
    d.letter = s.letter;
    d.type = s.type;
    d.hostRoot = root_ + "/drive-" + std::string(1, s.letter);
    // A drive without a label and one with an empty label look the same in the table.
    d.mapLabel = s.label.value_or("");
    fs::create_directories(d.hostRoot);
    table.put(d);
  }
  ui_ = std::make_unique<ScriptedUi>();
  const char first = specs.empty() ? 'C' : specs.front().letter;
  // Drive C is preferred as home, then the first drive given; with neither, the settings folder
  // lies directly below the root.
  const Drive* home = table.find('C') ? table.find('C') : table.find(first);
  // With a home drive this folder is part of that drive, so a listing of its top folder shows
  // DOVRA too.
  std::string settings = home ? home->hostRoot + "/DOVRA" : root_ + "/settings";
  fs::create_directories(settings);
  platform_ = std::make_unique<Platform>(table, settings, *ui_, starter_, home ? home->hostRoot : root_);
  installed_ = std::make_unique<ScopedPlatform>(*platform_);
}

std::string TestDrives::settingsHost() const { return platform_->programFolderHost(); }

std::string TestDrives::host(const std::string& dosPath) const { return platform_->ToHost(dosPath, NameFrom::kListing); }

void TestDrives::file(const std::string& dosPath, const std::string& bytes, std::optional<int64_t> mtime) {
  std::string h = host(dosPath);
  WriteHostFile(h, bytes);
  // Set after the write, which would itself stamp the current time. Access and modification time
  // both get the value, in whole seconds.
  if (mtime) {
    struct timeval tv[2] = {{static_cast<time_t>(*mtime), 0}, {static_cast<time_t>(*mtime), 0}};
    utimes(h.c_str(), tv);
  }
}

void TestDrives::dir(const std::string& dosPath) { fs::create_directories(host(dosPath)); }

std::string TestDrives::read(const std::string& dosPath) const { return ReadHostFile(host(dosPath)); }

bool TestDrives::exists(const std::string& dosPath) const {
  std::error_code ec;
  // An error while looking counts as not there.
  return fs::exists(host(dosPath), ec);
}

std::vector<std::string> TestDrives::leftoverTemporaries(const std::string& dosDir) const {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(host(dosDir), ec)) {
    std::string n = e.path().filename().string();
    const bool dovraShape = n[0] == '.' && n.find(".dovra-") != std::string::npos;
    // Six characters must follow the last dot: ".A.TXT.Ab12Cd" has 13 characters and a dot at
    // index 6. The length above 8 demands at least one character between the two dots.
    const bool rsyncShape = n.size() > 8 && n[0] == '.' && n[n.size() - 7] == '.';
    if (dovraShape || rsyncShape) found.push_back(n);
  }
  return found;
}

void TestDrives::swapDisk(char letter, const std::optional<std::string>& label) {
  // The counter gives each disk its own folder, such as disk-A-1 and then disk-A-2. The earlier
  // disk's files stay below the root until the end.
  std::string newRoot = root_ + "/disk-" + std::string(1, letter) + "-" + std::to_string(++disks_);
  fs::create_directories(newRoot);
  platform_->drives().setHostRoot(letter, newRoot);
  platform_->drives().setMapLabel(letter, label.value_or(""));
}

void TestDrives::ejectDisk(char letter) {
  // This folder is not created here, so the drive's root leads nowhere until swapDisk sets
  // another.
  platform_->drives().setHostRoot(letter, root_ + "/no-disk-" + std::string(1, letter));
}

}  // namespace dovra::testing
