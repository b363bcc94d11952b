#include "toolkit/qt_ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPushButton>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "core/platform/dos_error.h"
#include "core/platform/platform.h"
#include "toolkit/message_box.h"

namespace dovra {

namespace {

using SB = QMessageBox::StandardButton;

// A DOS pattern as a Qt wildcard: "*.*" is every name; letters match either case, since
// DOS names ignore case and a Linux file dialog does not.
QString CaseFreePattern(const QString& dosPattern) {
  const QString pattern = dosPattern.trimmed();
  if (pattern == QStringLiteral("*.*")) return QStringLiteral("*");
  QString result;
  for (const QChar c : pattern) {
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    } else {
      result += c;
    }
  }
  return result;
}

// "Zip files (*.zip)" shows as it stands; the patterns Qt matches are added in a second pair
// of brackets that the dialog hides.
QString FilterEntry(const QString& description, const QString& dosPatterns) {
  QStringList patterns;
  for (const QString& p : dosPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) patterns << CaseFreePattern(p);
  return description.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::string HostFolderOf(const std::string& dosDir) {
  if (dosDir.empty()) return {};
  try {
    return platform().ToHost(dosDir, NameFrom::kTyped);
  } catch (const DosError&) {
    return {};
  }
}

}  // namespace

MsgBoxLayout MsgBoxLayoutFor(int buttons) {
  MsgBoxLayout layout;
  switch (buttons & mb::kButtonsMask) {
    case mb::kOkCancel:
      layout.buttons = {SB::Ok, SB::Cancel};
      layout.escapeButton = SB::Cancel;
      break;
    case mb::kAbortRetryIgnore:
      layout.buttons = {SB::Abort, SB::Retry, SB::Ignore};
      layout.escapeButton = SB::Abort;
      break;
    case mb::kYesNoCancel:
      layout.buttons = {SB::Yes, SB::No, SB::Cancel};
      layout.escapeButton = SB::Cancel;
      break;
    case mb::kYesNo:
      layout.buttons = {SB::Yes, SB::No};
      layout.escapeButton = SB::No;
      break;
    case mb::kRetryCancel:
      layout.buttons = {SB::Retry, SB::Cancel};
      layout.escapeButton = SB::Cancel;
      break;
    default:
      layout.buttons = {SB::Ok};
      layout.escapeButton = SB::Ok;
      break;
  }
  int defaultIndex = 0;
  if (buttons & mb::kDefaultButton3) defaultIndex = 2;
  else if (buttons & mb::kDefaultButton2) defaultIndex = 1;
  if (defaultIndex >= layout.buttons.size()) defaultIndex = 0;
  layout.defaultButton = layout.buttons[defaultIndex];
  return layout;
}

QMessageBox::Icon MsgBoxIconFor(int buttons) {
  switch (buttons & mb::kIconMask) {
    case mb::kCritical:
      return QMessageBox::Critical;
    case mb::kQuestion:
      return QMessageBox::Question;
    case mb::kExclamation:
      return QMessageBox::Warning;
    case mb::kInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int MsgBoxAnswerFor(QMessageBox::StandardButton pressed) {
  switch (pressed) {
    case SB::Ok:
      return mb::kOk;
    case SB::Abort:
      return mb::kAbort;
    case SB::Retry:
      return mb::kRetry;
    case SB::Ignore:
      return mb::kIgnore;
    case SB::Yes:
      return mb::kYes;
    case SB::No:
      return mb::kNo;
    default:
      return mb::kCancel;
  }
}

QString MsgBoxText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QString MsgBoxTitle(const std::string& title) {
  return QString::fromStdString(title.empty() ? std::string(kAppTitle) : title);
}

QString QtNameFilter(const std::string& dosFilter) {
  const QStringList parts = QString::fromStdString(dosFilter).split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) entries << FilterEntry(parts[i], parts[i + 1]);
  if (parts.size() % 2 == 1 && !parts.back().trimmed().isEmpty()) entries << FilterEntry(parts.back(), parts.back());
  return entries.join(QStringLiteral(";;"));
}

QFont FontFromSpec(const FontSpec& spec) {
  QFont font(QString::fromStdString(spec.name));
  if (spec.size > 0) font.setPointSizeF(spec.size);
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  return font;
}

QFont ScreenFont(const FontSpec& spec, QFont::StyleHint hint) {
  QFont font = FontFromSpec(spec);
  font.setStyleHint(hint);
  return font;
}

FontSpec SpecFromFont(const QFont& font) {
  return FontSpec{font.family().toStdString(), font.pointSizeF(), font.bold(), font.italic()};
}

QWidget* QtUi::dialogParent() const { return parent_ ? parent_.data() : QApplication::activeWindow(); }

int QtUi::MsgBox(const std::string& text, int buttons, const std::string& title) {
  MessageBox box(dialogParent(), MsgBoxTitle(title), MsgBoxText(text), MsgBoxIconFor(buttons),
                 MsgBoxLayoutFor(buttons));
  box.exec();
  return MsgBoxAnswerFor(box.pressed());
}

std::string QtUi::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  bool ok = false;
  const QString text = QInputDialog::getText(dialogParent(), MsgBoxTitle(title), MsgBoxText(prompt),
                                             QLineEdit::Normal, QString::fromStdString(defaultText), &ok);
  return ok ? text.toStdString() : std::string();
}

std::optional<FontSpec> QtUi::FontDialog(const FontSpec& current) {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, FontFromSpec(current), dialogParent());
  if (!ok) return std::nullopt;
  return SpecFromFont(font);
}

std::string QtUi::SaveDialog(const FileDialogSpec& spec) { return RunFileDialog(spec, true); }

std::string QtUi::OpenDialog(const FileDialogSpec& spec) { return RunFileDialog(spec, false); }

std::string QtUi::RunFileDialog(const FileDialogSpec& spec, bool save) {
  QFileDialog dialog(dialogParent(), MsgBoxTitle(spec.title));
  // Qt's own dialog, so the filters match names without regard to case on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Its question would offer to "replace" the file, which the caller may not do at all.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!spec.filter.empty()) dialog.setNameFilter(QtNameFilter(spec.filter));
  const std::string hostDir = HostFolderOf(spec.initialDir);
  if (!hostDir.empty()) dialog.setDirectory(QString::fromStdString(hostDir));
  if (!spec.fileName.empty()) dialog.selectFile(QString::fromStdString(spec.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string hostPath = dialog.selectedFiles().front().toStdString();
  if (std::optional<std::string> dosPath = platform().ToDos(hostPath)) return *dosPath;
  MsgBox("This file lies on no drive Dovra knows, or its name holds a backslash:\r" + hostPath,
         mb::kOkOnly | mb::kExclamation);
  return {};
}

void QtUi::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtUi::Yield() {
  QCoreApplication::processEvents();
  platform().starter().Reap();
}

namespace {

// How long a waiting side spins before it sleeps: longer than a small file's copy, short
// enough that the window hardly notices. Each wake-up of a sleeping thread costs more than
// the copy of a small file on a busy machine.
constexpr auto kSpinBudget = std::chrono::microseconds(300);

// Whether `flag` is set within the spin budget, asked without sleeping.
bool SpinUntil(const std::atomic<bool>& flag) {
  const auto until = std::chrono::steady_clock::now() + kSpinBudget;
  do {
    for (int i = 0; i < 256; ++i) {
      if (flag.load(std::memory_order_acquire)) return true;
    }
  } while (std::chrono::steady_clock::now() < until);
  return flag.load(std::memory_order_acquire);
}

}  // namespace

QtUi::Worker::Worker() : thread_([this] { Loop(); }) {}

QtUi::Worker::~Worker() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool QtUi::Worker::TryStart(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (busy_) return false;
    busy_ = true;
    job_ = std::move(job);
    hasJob_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
  return true;
}

void QtUi::Worker::Loop() {
  for (;;) {
    // The next job of a run of copies comes at once: taken without going to sleep.
    SpinUntil(hasJob_);
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [this] { return quit_ || hasJob_.load(std::memory_order_relaxed); });
    if (quit_) return;
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    hasJob_.store(false, std::memory_order_relaxed);
    hold.unlock();
    job();
    hold.lock();
    busy_ = false;
  }
}

void QtUi::WaitWhile(const std::function<void()>& work) {
  QEventLoop loop;
  std::exception_ptr failure;
  std::mutex ended;
  std::condition_variable endedChanged;
  std::atomic<bool> done = false;
  bool looping = false;
  // The job lets go of this frame's locals when it lets go of `ended`. A quit queued to this
  // thread before exec() begins still ends the loop.
  auto job = [&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> hold(ended);
    done.store(true, std::memory_order_release);
    endedChanged.notify_one();
    if (looping) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  };
  if (!worker_) worker_ = std::make_unique<Worker>();
  std::thread own;
  if (!worker_->TryStart(job)) own = std::thread(job);
  // A small file is done before the windows could tell: no event loop then.
  if (!SpinUntil(done)) {
    std::unique_lock<std::mutex> hold(ended);
    looping = !done.load(std::memory_order_relaxed);
    hold.unlock();
    if (looping) loop.exec();
  }
  if (own.joinable()) own.join();
  std::unique_lock<std::mutex> hold(ended);
  endedChanged.wait(hold, [&done] { return done.load(std::memory_order_relaxed); });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace dovra
