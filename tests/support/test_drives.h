#pragma once
// A small world on the real file system: a temporary folder per drive, a drive table over
// them, a ScriptedUi, a recording program starter and the settings folder, all installed
// as the platform for the life of the fixture.
//
//   TestDrives t;                       // C: fixed, A: removable "BACKUP", E: removable (ZIP)
//   t.file("C:\\WORK\\A.TXT", "abc");   // missing folders are created
//   t.swapDisk('A', "OTHER");           // another disk in drive A
//   t.ejectDisk('A');                   // drive A not ready

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "tests/support/scripted_ui.h"

namespace dovra::testing {

// Modification times for an older and a newer copy of a file (September 2020, November 2023).
constexpr int64_t kOld = 1'600'000'000;
constexpr int64_t kNew = 1'700'000'000;

// Records the programs started instead of starting them.
class RecordingStarter : public ProgramStarter {
 public:
  void Start(const HostCommand& command, int windowStyle, ExitHandler onExit) override;
  void Reap() override;
  // Runs the onExit of every program started so far, as if all had ended with `exit`.
  void FinishAll(const ProgramExit& exit = {});
  struct Started {
    HostCommand command;
    int windowStyle;
  };
  std::vector<Started> started;

 private:
  std::vector<ExitHandler> pending_;
};

struct TestDriveSpec {
  char letter;
  int type;
  std::optional<std::string> label;
};

// `count` fixed drives from C: on, for the drive bars of machines with many drives.
std::vector<TestDriveSpec> FixedDrives(int count);

class TestDrives {
 public:
  // The default world: C: fixed, A: removable labelled BACKUP, E: removable (the ZIP drive).
  TestDrives();
  explicit TestDrives(const std::vector<TestDriveSpec>& drives);
  ~TestDrives();

  // Creates a file (and its folders) with `bytes`, and the modification time if given.
  void file(const std::string& dosPath, const std::string& bytes = "test", std::optional<int64_t> mtime = {});
  void dir(const std::string& dosPath);
  std::string host(const std::string& dosPath) const;
  std::string read(const std::string& dosPath) const;
  bool exists(const std::string& dosPath) const;
  // Names in a host folder that look like temporary copies (".NAME.dovra-XXXXXX", or the
  // ".NAME.XXXXXX" of other programs).
  std::vector<std::string> leftoverTemporaries(const std::string& dosDir) const;

  // Puts a fresh, empty disk with `label` in a removable drive.
  void swapDisk(char letter, const std::optional<std::string>& label = {});
  // Takes the disk out: the drive is no longer ready.
  void ejectDisk(char letter);

  const std::string& root() const { return root_; }
  std::string settingsHost() const;
  ScriptedUi& ui() { return *ui_; }
  RecordingStarter& starter() { return starter_; }
  Platform& platform() { return *platform_; }

 private:
  void Build(const std::vector<TestDriveSpec>& drives);
  std::string root_;
  int disks_ = 0;
  std::unique_ptr<ScriptedUi> ui_;
  RecordingStarter starter_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<ScopedPlatform> installed_;
};

// A temporary folder removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes a host file, creating its folders.
void WriteHostFile(const std::string& hostPath, const std::string& bytes);
std::string ReadHostFile(const std::string& hostPath);
// The names in a host folder, sorted; none when it cannot be listed.
std::vector<std::string> HostNamesIn(const std::string& hostDir);

}  // namespace dovra::testing
