#pragma once
// A main window for tests of the forms' engines without the window itself: a plain widget to
// own the dialogs, the folder and selection a test sets, and a record of what a run shows.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "mainwin/main_window_port.h"

namespace dovra::testing {

class RecordingWindow : public MainWindowPort {
 public:
  // What a run's progress showed, in order: "file: <caption>" (with " (red)" when red) and
  // "done: <done>/<count>"; "put back" when the progress went.
  std::vector<std::string> shown;
  StatusText status;
  std::string folder = "C:\\";
  // What CollectSelectedOrTell hands out; nullopt: "No file selected!" is told.
  std::optional<Selection> selection;
  std::vector<std::string> listed;
  std::string lastTarget;
  // The folders ReturnToFolder and ShowFolder went to.
  std::vector<std::string> returnedTo;
  int drivesMarked = 0;
  // What SetHandedFilesHandler installed.
  std::function<void(const HandedFiles&)> handedFiles;

  QWidget& Window() override { return widget_; }
  std::string ShownFolder() const override { return folder; }
  std::optional<Selection> CollectSelectedOrTell() const override {
    if (!selection) platform().ui().MsgBox("No file selected!", mb::kOkOnly, {});
    return selection;
  }
  std::vector<std::string> ListedNames() override { return listed; }
  std::string FilePattern() const override { return "*.*"; }
  void Dir1_Change() override { returnedTo.push_back(folder); }
  void ReturnToFolder(const std::string& dir) override {
    folder = dir;
    Dir1_Change();
  }
  void ShowFolder(const std::string& dir) override { ReturnToFolder(dir); }
  void ReadTreeAgain() override {}
  void MarkDriveButton() override { ++drivesMarked; }
  StatusText StatusLine() const override { return status; }
  void SetStatusLine(const StatusText& text) override { status = text; }
  void SetStatusCaption(const std::string& caption) override { status.caption = caption; }
  void SetStatusCaptionNow(const std::string& caption) override { status.caption = caption; }
  std::unique_ptr<RunProgress> StartRunProgress(bool) override { return std::make_unique<Progress>(*this); }
  std::unique_ptr<BackupProgress> ShowBackupProgress(const std::string&, const std::string&,
                                                     std::stop_source) override {
    return std::make_unique<Progress>(*this);
  }
  std::string LastTargetDir() const override { return lastTarget; }
  void SetLastTargetDir(const std::string& dir) override { lastTarget = dir; }
  TextWidth WindowTextWidth() const override {
    return [](std::string_view text) { return 100.0 * static_cast<double>(text.size()); };
  }
  FontSpec UserListFont() const override { return font_; }
  void SetUserListFont(const FontSpec& font) override { font_ = font; }
  void SetCommand(Command command, std::function<void()>) override { enabled_[command] = true; }
  void SetCommandEnabled(Command command, bool enabled) override { enabled_[command] = enabled; }
  bool CommandEnabled(Command command) const override {
    const auto it = enabled_.find(command);
    return it != enabled_.end() && it->second;
  }
  void ApplyPreferences() override {}
  void SetHandedFilesHandler(std::function<void(const HandedFiles&)> handler) override {
    handedFiles = std::move(handler);
  }

 private:
  class Progress : public RunProgress, public BackupProgress {
   public:
    explicit Progress(RecordingWindow& window) : window_(window), saved_(window.status) {}
    ~Progress() override {
      window_.status = saved_;
      window_.shown.push_back("put back");
    }
    void ShowFile(const std::string& caption, bool red) override {
      window_.shown.push_back("file: " + caption + (red ? " (red)" : ""));
    }
    void ShowFile(const std::string& name) override { ShowFile(name, false); }
    void ShowDone(int done, int count) override {
      window_.shown.push_back("done: " + std::to_string(done) + "/" + std::to_string(count));
    }

   private:
    RecordingWindow& window_;
    StatusText saved_;
  };

  QWidget widget_;
  FontSpec font_;
  std::map<Command, bool> enabled_;
};

}  // namespace dovra::testing
