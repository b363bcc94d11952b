#pragma once
// The Ui of tests: answers from a queue, records every text shown, and fails the test on a
// question nobody expected or an answer left over.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/ui.h"

namespace dovra::testing {

struct ShownBox {
  std::string text;
  int buttons = 0;
  std::string title;
};

class ScriptedUi : public Ui {
 public:
  ~ScriptedUi() override;  // fails the test when answers are left over

  // Queues the answer to the next message box; `text`, `buttons` and `title` are checked
  // against what the box shows.
  void ExpectMsgBox(std::string text, int buttons, std::string title, int answer);
  // The same for a text the test knows only in part (a reason that depends on timing):
  // `accepts` judges the text, `described` says in a failure what was expected.
  void ExpectMsgBoxWhere(std::string described, std::function<bool(const std::string&)> accepts, int buttons,
                         std::string title, int answer);
  // Queues the answer to the next input box.
  void ExpectInputBox(std::string prompt, std::string title, std::string defaultText, std::string answer);
  void ExpectFontDialog(std::optional<FontSpec> answer);
  void ExpectSaveDialog(std::string answer);
  void ExpectOpenDialog(std::string answer);
  // Queues the test's stand-in for the event loop of the next modal form `formName`.
  void ExpectModal(std::string formName, std::function<void(ModalForm&)> drive);

  // Runs at every Yield (a test's way to act in the middle of a long loop).
  void OnYield(std::function<void()> hook) { yieldHook_ = std::move(hook); }
  // Runs on the waiting thread while the work of each WaitWhile runs, as the event loop
  // would (a test's way to press Stop in the middle of a copy); `working()` tells whether
  // the work still runs.
  using WaitHook = std::function<void(const std::function<bool()>& working)>;
  void OnWait(WaitHook hook) { waitHook_ = std::move(hook); }

  const std::vector<ShownBox>& boxes() const { return boxes_; }
  // Every save and open dialog shown, with its title, filter, folder and proposed name.
  const std::vector<FileDialogSpec>& fileDialogs() const { return fileDialogs_; }
  int yields() const { return yields_; }
  bool busy() const { return busy_; }
  // Fails the test unless every queued answer was used.
  void VerifyDone();

  int MsgBox(const std::string& text, int buttons, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  std::optional<FontSpec> FontDialog(const FontSpec& current) override;
  std::string SaveDialog(const FileDialogSpec& spec) override;
  std::string OpenDialog(const FileDialogSpec& spec) override;
  void SetBusy(bool busy) override { busy_ = busy; }
  void Yield() override;
  // Runs `work` on a thread of its own, as QtUi does, and waits for it.
  void WaitWhile(const std::function<void()>& work) override;
  void ShowModal(ModalForm& form) override;

 private:
  enum class Kind { MsgBox, InputBox, FontDialog, SaveDialog, OpenDialog, Modal };
  struct Step {
    Kind kind = Kind::MsgBox;
    std::string text;   // message or prompt or form name
    int buttons = 0;
    std::string title;
    std::string defaultText;
    int answer = 0;
    std::string textAnswer;
    std::optional<FontSpec> fontAnswer;
    std::function<void(ModalForm&)> drive;
    std::function<bool(const std::string&)> accepts;  // set: judges the text instead of `text`
  };
  // The next step, which must be of `kind`; nullptr (and a test failure) otherwise.
  const Step* Next(Kind kind, const std::string& what);

  std::deque<Step> steps_;
  Step current_;
  std::vector<ShownBox> boxes_;
  std::vector<FileDialogSpec> fileDialogs_;
  std::function<void()> yieldHook_;
  WaitHook waitHook_;
  int yields_ = 0;
  bool busy_ = false;
};

}  // namespace dovra::testing
