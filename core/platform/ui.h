#pragma once
// Every word with the user goes through this interface: QtUi shows real dialogs, ScriptedUi
// answers in tests from a queue and records what was shown.

#include <functional>
#include <optional>
#include <string>

namespace dovra {

// Buttons, icons and answers of MsgBox.
namespace mb {
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;
inline constexpr int kButtonsMask = 7;

inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kIconMask = 112;

inline constexpr int kDefaultButton2 = 256;
inline constexpr int kDefaultButton3 = 512;

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace mb

// The title a box shows when its caller gives none.
inline constexpr const char* kAppTitle = "Dovra";

struct FontSpec {
  std::string name;
  double size = 0;
  bool bold = false;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

struct FileDialogSpec {
  std::string title;
  std::string filter;       // "Zip files (*.zip)|*.zip|All files (*.*)|*.*"
  std::string initialDir;   // DOS path
  std::string fileName;     // proposed name
};

// A form that can be shown modally. QtUi runs its event loop; ScriptedUi hands it to the
// test's callback instead.
class ModalForm {
 public:
  virtual ~ModalForm() = default;
  virtual std::string FormName() const = 0;
  // Shows the form and returns when it is hidden again.
  virtual void RunModal() = 0;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Returns the button pressed (mb::kOk ... mb::kNo). Carriage returns break lines; an
  // empty title shows kAppTitle.
  virtual int MsgBox(const std::string& text, int buttons = mb::kOkOnly, const std::string& title = {}) = 0;
  // Returns the text typed, empty on Cancel.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;
  // nullopt on Cancel.
  virtual std::optional<FontSpec> FontDialog(const FontSpec& current) = 0;
  // The DOS path chosen, empty on Cancel. Choosing an existing file asks nothing: what
  // becomes of it is the caller's (zip adds to an archive, it replaces nothing).
  virtual std::string SaveDialog(const FileDialogSpec& spec) = 0;
  virtual std::string OpenDialog(const FileDialogSpec& spec) = 0;
  // The hourglass pointer on or off.
  virtual void SetBusy(bool busy) = 0;
  // Lets the windows repaint and handle pending clicks inside a long loop.
  virtual void Yield() = 0;
  // Runs `work` on a thread of its own and returns when it has ended, rethrowing what it
  // threw; meanwhile this thread goes on repainting the windows and handling their clicks
  // (a Stop button), so a stalled disk never freezes them. `work` must not call this
  // interface nor touch a widget: questions and progress stay on the calling thread.
  virtual void WaitWhile(const std::function<void()>& work) = 0;
  virtual void ShowModal(ModalForm& form) = 0;
};

}  // namespace dovra
