#pragma once
// What the forms of fileops/, backup/ and dialogs/ may ask of the main window, and all they
// see of it: the folder on view and its selection, the way back to the tree, the status line
// and the progress views, the last target, the list's font, the files handed to it and the
// commands. The window's controls stay its own.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/platform/ui.h"
#include "core/run_progress.h"
#include "core/selection.h"
#include "mainwin/commands.h"
#include "mainwin/file_list_logic.h"

class QWidget;

namespace dovra {

class MainWindowPort {
 public:
  // The status line: its caption and whether it is drawn in dark red (a run's text).
  struct StatusText {
    std::string caption;
    bool red = false;
  };

  // The window: the parent of the forms that go with it, what dialogs are centred over. The
  // port lives as long as this widget does.
  virtual QWidget& Window() = 0;

  // --- The folder on view ---
  // The tree's path: C:\WORK, a root as C:\.
  virtual std::string ShownFolder() const = 0;
  // The selected files of the list in list order, each as the reading of its folder
  // described it; nullopt after telling the user "No file selected!" when none is.
  virtual std::optional<Selection> CollectSelectedOrTell() const = 0;
  // The names of the files the shown folder lists with the list's pattern, as File1 holds
  // them. Throws DosError when the folder cannot be read.
  virtual std::vector<std::string> ListedNames() = 0;
  // The list's pattern ("*.*").
  virtual std::string FilePattern() const = 0;

  // --- Back to the tree ---
  // Makes the tree's path current and reads the list again (the tree's Change handler).
  // Throws DosError when the folder cannot be entered or read (the window then shows what
  // is left of it).
  virtual void Dir1_Change() = 0;
  // The tree on `dir` again, its subfolders read anew, then Dir1_Change. Throws as it does.
  virtual void ReturnToFolder(const std::string& dir) = 0;
  // The tree on `dir`, its subfolders read anew; when that is another folder than the one on
  // view, its Change handling runs (a failure there is told in a box and goes no further).
  virtual void ShowFolder(const std::string& dir) = 0;
  // The subfolders of the tree's path read anew (folders made or removed meanwhile).
  virtual void ReadTreeAgain() = 0;
  // Presses the drive button of the tree's drive, releasing the others.
  virtual void MarkDriveButton() = 0;

  // --- Status line and progress ---
  virtual StatusText StatusLine() const = 0;
  virtual void SetStatusLine(const StatusText& text) = 0;
  // A new caption in the colour the line has now.
  virtual void SetStatusCaption(const std::string& caption) = 0;
  // The same, drawn at once: for a long walk that lets the windows repaint only between
  // its steps.
  virtual void SetStatusCaptionNow(const std::string& caption) = 0;
  // The status line and the flood bar as the progress of a copy, move or delete until the
  // object goes, and with `busy` the hourglass meanwhile. Then the status line gets its
  // caption and colour back and the flood bar goes to 0 and off; also after a Cancel or an
  // exception.
  virtual std::unique_ptr<RunProgress> StartRunProgress(bool busy) = 0;
  // The backup panel in front of the file list, showing the two directories (ending in a
  // backslash; shown without it), until the object goes; then it is hidden at 0. Its Stop
  // button requests `stop` meanwhile.
  virtual std::unique_ptr<BackupProgress> ShowBackupProgress(const std::string& sourceDir,
                                                             const std::string& targetDir,
                                                             std::stop_source stop) = 0;

  // --- The last target of Copy and Move ---
  // In directory form; empty at start and after a run whose selector was cancelled.
  virtual std::string LastTargetDir() const = 0;
  virtual void SetLastTargetDir(const std::string& dir) = 0;

  // --- The list's font ---
  // The width of a text in the window's font, in twips (the details line's measure).
  virtual TextWidth WindowTextWidth() const = 0;
  // The font the user chose for the list (what the settings file keeps), and a new choice:
  // in details mode the list keeps the System face at its size, bold and italic.
  virtual FontSpec UserListFont() const = 0;
  virtual void SetUserListFont(const FontSpec& font) = 0;

  // --- Files handed over by drag and drop or the clipboard ---
  struct HandedFiles {
    std::vector<std::string> hostPaths;  // the files of this computer named, as the host names them
    std::vector<std::string> notLocal;   // what was named that is no file of this computer (a URL)
    std::string targetDir;               // where they go: a DOS folder in directory form
    bool move = false;
  };
  // Who takes the files dropped on the list, a folder of the tree or a drive button, or
  // pasted into the folder on view; it runs as a command does. Until one is set they are
  // left alone.
  virtual void SetHandedFilesHandler(std::function<void(const HandedFiles&)> handler) = 0;

  // --- Commands ---
  // Gives a command its handler and enables it; the handler runs inside RunCommand, so no
  // failure ends Dovra.
  virtual void SetCommand(Command command, std::function<void()> handler) = 0;
  // A command's menu item and command-bar button, enabled or disabled together.
  virtual void SetCommandEnabled(Command command, bool enabled) = 0;
  virtual bool CommandEnabled(Command command) const = 0;
  // After the Options dialog: writes the settings and runs the start-up sequence again.
  virtual void ApplyPreferences() = 0;

 protected:
  ~MainWindowPort() = default;
};

}  // namespace dovra
