/*
 * Plays the user towards the code under test. The Expect methods append steps to one queue, and
 * each question takes the front step through Next, checks what is shown against it and returns the
 * prepared answer, so order matters across all kinds of question together. A mismatch is reported
 * without stopping the test; a question with no matching step gets a cancel or an empty answer,
 * and a modal form simply returns. Yield and WaitWhile do not touch the queue and run the test's
 * hooks instead.
 */
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <thread>

namespace dovra::testing {

namespace {
// The names stand in the order of Kind, whose value is the index: Kind::FontDialog is 2 and gives
// "font dialog".
const char* KindName(int kind) {
  static const char* names[] = {"message box", "input box", "font dialog", "save dialog", "open dialog",
                                "modal form"};
  return names[kind];
}
}  // namespace

ScriptedUi::~ScriptedUi() { VerifyDone(); }

void ScriptedUi::VerifyDone() {
  for (const Step& s : steps_) {
    ADD_FAILURE() << "expected " << KindName(static_cast<int>(s.kind)) << " never came: \"" << s.text << "\"";
  }
  // Emptied so that the destructor does not report the same steps again after a test has called
  // this itself.
  steps_.clear();
}

void ScriptedUi::ExpectMsgBox(std::string text, int buttons, std::string title, int answer) {
  Step s;
  s.kind = Kind::MsgBox;
  s.text = std::move(text);
  s.buttons = buttons;
  s.title = std::move(title);
  s.answer = answer;
  steps_.push_back(std::move(s));
}

void ScriptedUi::ExpectMsgBoxWhere(std::string described, std::function<bool(const std::string&)> accepts,
                                   int buttons, std::string title, int answer) {
  ExpectMsgBox(std::move(described), buttons, std::move(title), answer);
  // Completes the step just queued. With accepts set, MsgBox uses the step's text only in the
  // failure message.
  steps_.back().accepts = std::move(accepts);
}

void ScriptedUi::ExpectInputBox(std::string prompt, std::string title, std::string defaultText, std::string answer) {
  Step s;
  s.kind = Kind::InputBox;
  s.text = std::move(prompt);
  s.title = std::move(title);
  s.defaultText = std::move(defaultText);
  s.textAnswer = std::move(answer);
  steps_.push_back(std::move(s));
}

void ScriptedUi::ExpectFontDialog(std::optional<FontSpec> answer) {
  Step s;
  s.kind = Kind::FontDialog;
  s.text = "font";
  s.fontAnswer = std::move(answer);
  steps_.push_back(std::move(s));
}

void ScriptedUi::ExpectSaveDialog(std::string answer) {
  Step s;
  s.kind = Kind::SaveDialog;
  s.text = "save";
  s.textAnswer = std::move(answer);
  steps_.push_back(std::move(s));
}

void ScriptedUi::ExpectOpenDialog(std::string answer) {
  Step s;
  s.kind = Kind::OpenDialog;
  s.text = "open";
  s.textAnswer = std::move(answer);
  steps_.push_back(std::move(s));
}

void ScriptedUi::ExpectModal(std::string formName, std::function<void(ModalForm&)> drive) {
  Step s;
  s.kind = Kind::Modal;
  s.text = std::move(formName);
  s.drive = std::move(drive);
  steps_.push_back(std::move(s));
}

const ScriptedUi::Step* ScriptedUi::Next(Kind kind, const std::string& what) {
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected " << KindName(static_cast<int>(kind)) << ": \"" << what << "\"";
    return nullptr;
  }
  if (steps_.front().kind != kind) {
    ADD_FAILURE() << "expected " << KindName(static_cast<int>(steps_.front().kind)) << " \"" << steps_.front().text
                  << "\" but got " << KindName(static_cast<int>(kind)) << ": \"" << what << "\"";
    // The step that did not match is dropped as well, so one wrong question uses up one step.
    steps_.pop_front();
    return nullptr;
  }
  // Moved to a member so that the step outlives its place in the queue; the next matching question
  // overwrites it.
  current_ = std::move(steps_.front());
  steps_.pop_front();
  return &current_;
}

int ScriptedUi::MsgBox(const std::string& text, int buttons, const std::string& title) {
  // Recorded before the check, so boxes() also lists questions nobody expected.
  boxes_.push_back({text, buttons, title});
  const Step* s = Next(Kind::MsgBox, text);
  if (!s) return mb::kCancel;
  if (s->accepts) {
    EXPECT_TRUE(s->accepts(text)) << "expected " << s->text << "\n but got \"" << text << "\"";
  } else {
    EXPECT_EQ(s->text, text);
  }
  EXPECT_EQ(s->buttons, buttons) << "buttons of \"" << text << "\"";
  EXPECT_EQ(s->title, title) << "title of \"" << text << "\"";
  return s->answer;
}

std::string ScriptedUi::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  boxes_.push_back({prompt, -1, title});
  const Step* s = Next(Kind::InputBox, prompt);
  if (!s) return {};
  EXPECT_EQ(s->text, prompt);
  EXPECT_EQ(s->title, title) << "title of \"" << prompt << "\"";
  EXPECT_EQ(s->defaultText, defaultText) << "default text of \"" << prompt << "\"";
  return s->textAnswer;
}

std::optional<FontSpec> ScriptedUi::FontDialog(const FontSpec&) {
  const Step* s = Next(Kind::FontDialog, "font");
  return s ? s->fontAnswer : std::nullopt;
}

std::string ScriptedUi::SaveDialog(const FileDialogSpec& spec) {
  fileDialogs_.push_back(spec);
  const Step* s = Next(Kind::SaveDialog, spec.title);
  return s ? s->textAnswer : std::string{};
}

std::string ScriptedUi::OpenDialog(const FileDialogSpec& spec) {
  fileDialogs_.push_back(spec);
  const Step* s = Next(Kind::OpenDialog, spec.title);
  return s ? s->textAnswer : std::string{};
}

void ScriptedUi::Yield() {
  // Counted first, so a hook that reads yields() sees 1 at the first call.
  ++yields_;
  if (yieldHook_) yieldHook_();
}

void ScriptedUi::WaitWhile(const std::function<void()>& work) {
  std::exception_ptr failure;
  std::atomic<bool> working = true;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      // An exception leaving the thread's function would end the whole process, so it is carried
      // over to the waiting thread.
      failure = std::current_exception();
    }
    // Reached after a failure too, so a hook that loops while working() is true comes to its end.
    working = false;
  });
  if (waitHook_) waitHook_([&working] { return working.load(); });
  worker.join();
  // Read only after the join, which is why failure needs no lock, while working is read during the
  // run and is atomic.
  if (failure) std::rethrow_exception(failure);
}

void ScriptedUi::ShowModal(ModalForm& form) {
  const Step* s = Next(Kind::Modal, form.FormName());
  if (!s) return;
  EXPECT_EQ(s->text, form.FormName());
  // A copy, because the form may ask further questions while it is driven, and each match replaces
  // the step that s points to.
  auto drive = s->drive;
  if (drive) drive(form);
}

}  // namespace dovra::testing
