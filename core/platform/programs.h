#pragma once
// Starting other programs: a DOS command line becomes a host argument vector through a
// table of known programs, and is started without a shell, so no file name or label can
// change what runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovra {

class Platform;

inline constexpr int kWindowHidden = 0;
inline constexpr int kPassedFd = 3;
inline constexpr const char* kPassedFdPath = "/dev/fd/3";
inline constexpr int kWindowNormal = 1;

// What a program left behind when it ended.
struct ProgramExit {
  int exitCode = 0;           // as a shell gives it: 128 + the signal for a killed program
  std::string lastErrorLine;  // the last non-blank line it wrote to standard error, or empty
  // The non-blank lines it wrote to standard error, first to last; of a long log, those of
  // its first 16 KiB and of its last 48 KiB.
  std::vector<std::string> errorLines = {};
};

using ExitHandler = std::function<void(const ProgramExit&)>;

// What the host is asked to run for one command line.
struct HostCommand {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH unless it holds a '/'
  std::string stdinFile;          // host file fed to the program's standard input, or empty
  bool stdoutToNull = false;      // ">nul" on the command line
  std::string workDir;            // host folder the program starts in
  // A host file opened for reading and handed to the program as kPassedFd, which argv
  // names as kPassedFdPath: a name the program cannot take for a pattern. Empty: none.
  std::string passedFile;
  // Files to delete once the program has exited (translated list files).
  std::vector<std::string> deleteAfterExit;
  // The entries of PKUNZIP's archive it leaves out, as people read them, in the archive's
  // order: those named to land outside the target ("../x") and the links that lead outside
  // it ("slnk -> ../OUTSIDE"), then those that would be written over the volume label of a
  // FAT floppy's root ("LETTERS: the disk keeps its volume label under that name"). The
  // caller tells the user.
  std::vector<std::string> leftOut;
  // Set instead of argv for a command Dovra carries out itself (the label of a
  // folder-backed drive lives in the drive map).
  std::function<void()> inProcess;
  // Set instead of argv for a request to a desktop service (udisks writes a disk's label):
  // started with the handler that is to get its outcome, which the service calls once,
  // later.
  std::function<void(ExitHandler)> viaService;
};

// Translates a DOS command line for the programs Dovra knows (the first word, case
// ignored, with or without .EXE): PKZIP (zip; the archive is named exactly as written, a
// name holding a double quote too), PKUNZIP (unzip -n: never replaces an existing file;
// entries named to land outside the target, ../x or /etc/x, links leading outside it and
// entries named like the volume label fusefat shows in a FAT root are left out, not
// stripped (leftOut); the archive is handed over open, as unzip would
// read its name as a pattern), xcopy32 (rsync -rt: keeps times, and replaces a file only by
// renaming a complete copy over it), notepad.exe (the first graphical text editor
// installed), label (the current drive: a folder-backed drive's label is set in process; a
// disk's through the platform's disk label service where it is available and the disk a
// block device, otherwise by the file system's label tool), and a program given by its path. The names of PKZIP, PKUNZIP
// and xcopy32 are cut from the line exactly, one blank between them, so blanks at the end
// of a name stay in it ("PKZIP a.zip  @list" packs into "a.zip "); quotes around a whole
// name are dropped, any other quote is part of the name. Only ">nul" words that end the
// line redirect. DOS paths among the arguments become host paths; the list file of
// PKZIP @list is copied with host paths into the settings folder (deleteAfterExit), so the
// caller may delete its own list file at once. workDir is the current directory.
// Throws DosError: 53 for an unknown first word or a missing program, archive, list or
// text editor; 75 for a file that is no program, a switch or form not carried out, an
// archive name zip would change (one without an extension) or that cannot be told from
// its quotes or from its target, or a drive whose label cannot be written; 76 for a
// missing folder or drive; 71 when the drive of the unzip target, of the zip archive or of
// either folder of xcopy32 is not ready (a disk that went leaves its bare folder behind,
// which is never written).
HostCommand TranslateCommandLine(Platform& platform, const std::string& commandLine);

// Why PKUNZIP failed: unzip's last message (its last line and the line it continues), the
// archive named as `archive` wherever unzip wrote the name it was handed (kPassedFdPath,
// and the look-alikes with .zip and .ZIP it tried beside it, which never exist). Empty when
// unzip wrote nothing.
std::string PkunzipFailureReason(const ProgramExit& exit, const std::string& archive);

// Why xcopy32 failed: rsync's first complaint, which names the cause (what it says after
// are the consequences, such as "Broken pipe"), its host paths written as DOS paths; a full
// disk is told as "Disk full: <target>" with the system's reason. Empty when rsync wrote
// nothing.
std::string XcopyFailureReason(const Platform& platform, const ProgramExit& exit, const std::string& target);

// Starts host programs and tells when they have exited.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `command` (or carries out its inProcess at once, or sends its request to the
  // service); returns without waiting. `onExit` runs from Reap() after the program ended
  // or the service answered, with its exit (0 and no line for an in-process command).
  // Throws DosError when the program cannot be started; its deleteAfterExit files are
  // deleted then too.
  virtual void Start(const HostCommand& command, int windowStyle, ExitHandler onExit) = 0;
  // Collects programs that have exited and runs their onExit; called from the event loop.
  virtual void Reap() = 0;
};

// posix_spawn without a shell, in a session of its own, in workDir, with no descriptor of
// Dovra's but the standard three; a hidden program reads and writes /dev/null. Standard
// error goes to an unnamed temporary file (never a pipe, so a talkative program never
// waits for Dovra), read for its last line once the program has ended.
class HostProgramStarter : public ProgramStarter {
 public:
  // Leaves running programs alone; deletes the files of those that have ended.
  ~HostProgramStarter() override;
  void Start(const HostCommand& command, int windowStyle, ExitHandler onExit) override;
  void Reap() override;

 private:
  struct Child {
    int pid;  // 0: a command carried out in process or by a service
    int errorFd;  // the program's standard error, or -1
    ExitHandler onExit;
    std::vector<std::string> deleteAfterExit;
    // A service's outcome, filled in when it answers; null for a program.
    std::shared_ptr<std::optional<ProgramExit>> serviceAnswer;
  };
  std::vector<Child> children_;
};

// The command line is translated and started through the platform's starter; not waited
// for. `onExit` runs once the program has exited. Returns the command started. Throws
// DosError when it cannot start.
HostCommand StartProgram(const std::string& commandLine, int windowStyle = kWindowNormal, ExitHandler onExit = {});

}  // namespace dovra
