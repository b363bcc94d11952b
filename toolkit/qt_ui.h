#pragma once
// The Ui of a real run: Qt message, input, font and file dialogs, the wait cursor and event
// processing. The mappings between the old buttons values and Qt are plain functions, so
// they can be checked without opening a dialog.

#include <QFont>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/platform/ui.h"

namespace dovra {

// The buttons of a message box for a buttons value (kOkOnly ... kRetryCancel, other bits
// ignored; an unknown value shows OK). `defaultButton` follows kDefaultButton2/3 when the box
// has that many buttons, else the first; `escapeButton` answers Escape and the window's close
// button: Cancel where there is one, else the answer that changes nothing (No, Abort, OK).
struct MsgBoxLayout {
  QList<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};
MsgBoxLayout MsgBoxLayoutFor(int buttons);
// The icon of the icon bits (kCritical ... kInformation); NoIcon when none is set.
QMessageBox::Icon MsgBoxIconFor(int buttons);
// The answer code (mb::kOk ... mb::kNo) of a pressed button; mb::kCancel for any other.
int MsgBoxAnswerFor(QMessageBox::StandardButton pressed);
// A message as Qt shows it: "\r\n" and a lone '\r' become line breaks, tabs stay.
QString MsgBoxText(const std::string& text);
// The title shown: kAppTitle when `title` is empty.
QString MsgBoxTitle(const std::string& title);
// A Qt name filter for "Desc|*.zip;*.z01|All|*.*": one entry per pair, the patterns matched
// without regard to case and "*.*" matching every name. A description's own "(*.zip)" is
// shown as it stands.
QString QtNameFilter(const std::string& dosFilter);

QFont FontFromSpec(const FontSpec& spec);
FontSpec SpecFromFont(const QFont& font);
// The font of `spec` with a fallback of the hint's kind: a face this system lacks ("MS Sans
// Serif") is drawn with a similar one while the font keeps the face's name.
QFont ScreenFont(const FontSpec& spec, QFont::StyleHint hint = QFont::SansSerif);

class QtUi : public Ui {
 public:
  // Dialogs are centred over `parent` (the main window); without one, over the active window.
  void setParentWindow(QWidget* parent) { parent_ = parent; }

  int MsgBox(const std::string& text, int buttons = mb::kOkOnly, const std::string& title = {}) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  std::optional<FontSpec> FontDialog(const FontSpec& current) override;
  // The chosen file as a DOS path; empty on Cancel, or (after a message) when the host
  // path lies on no drive or holds a name a DOS path cannot carry.
  std::string SaveDialog(const FileDialogSpec& spec) override;
  std::string OpenDialog(const FileDialogSpec& spec) override;
  // Nested calls are fine: the pointer is set once and taken back once.
  void SetBusy(bool busy) override;
  // Processes pending events and collects programs that have ended.
  void Yield() override;
  // The work goes to a thread kept for the next, so that a run of many small copies does
  // not start a thread per file; a WaitWhile inside another (a command started meanwhile)
  // gets a thread of its own. Both sides spin a little before they sleep, so a small
  // file's copy costs no wake-up of a sleeping thread.
  void WaitWhile(const std::function<void()>& work) override;
  void ShowModal(ModalForm& form) override { form.RunModal(); }

 private:
  // One thread that runs jobs one at a time, kept until the QtUi goes.
  class Worker {
   public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Starts `job` on the thread; false (and nothing started) while it runs another.
    bool TryStart(std::function<void()> job);

   private:
    void Loop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> job_;
    std::atomic<bool> hasJob_ = false;  // job_ is set
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
  };

  QWidget* dialogParent() const;
  std::string RunFileDialog(const FileDialogSpec& spec, bool save);

  QPointer<QWidget> parent_;
  bool busy_ = false;
  std::unique_ptr<Worker> worker_;
};

}  // namespace dovra
