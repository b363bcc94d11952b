#pragma once
// The file viewer "View file(s)": a text file in one pane, or two files side by side. One
// viewer at a time, modeless beside the main window.

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "core/platform/text_file.h"
#include "fileops/view_text.h"

class QTimer;
class QToolButton;

namespace dovra {

class MainWindowPort;
class TextPane;

class frmViewFile : public QWidget {
  Q_OBJECT

 public:
  // The viewer, made (and Form_Load run) when none is loaded; a loaded one is handed back
  // unchanged. It is a window of its own that goes with `owner`.
  static frmViewFile& Load(QWidget* owner);
  // The loaded viewer, or nullptr.
  static frmViewFile* Loaded();

  TextPane* Text1;  // left (or only) pane; typing is allowed, nothing is saved
  TextPane* Text2;  // right pane, read only, hidden in one-pane mode
  // 0 open into the left pane, 1 open into the right pane, 2 close, 3 one or two panes.
  std::array<QToolButton*, 4> SSCommand1;
  // The path of the file View asked to show (doubled backslashes allowed).
  std::string Tag;

  void Form_Load();
  void Form_Resize();
  // Shows the Tag's file in the left pane as the file is now, replacing what the pane holds;
  // a file that cannot be read shows the platform's message in the pane instead. The file
  // is read again only when it changed since it was read (its size, times or inode), or
  // when the Tag names another. Runs when View asks, when the window is shown, exposed after
  // it was covered, restored or resized, never per paint event.
  void Form_Paint();
  void SSCommand1_Click(int index);
  void LayoutPanes();

  // How often Form_Paint read a file (the rereading is checked by it).
  int readings() const { return readings_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmViewFile(QWidget* owner);
  void CreateControls();
  // The window's events that promise a fresh look at the file come in bursts (a resize by
  // dragging); one reading follows once they have settled.
  void ScheduleReading();
  // Reads the Tag's file at `path` into tagFile_; false after showing in Text1 why it
  // cannot be read.
  bool ReadTagFile(const std::string& path);
  void OpenInto(TextPane* pane);

  // The Tag's file as it was last read.
  struct TagFile {
    std::string path;
    FileStamp stamp;
    ViewText text;
  };

  QTimer* reading_;
  std::optional<TagFile> tagFile_;
  bool text1ShowsTagFile_ = false;  // nothing typed or opened into Text1 since
  bool exposed_ = false;
  int readings_ = 0;
  static QPointer<frmViewFile> loaded_;
};

// The command-bar and menu commands View and Edit of the main window.
void mnuView_Click(MainWindowPort& window);
void mnuEdit_Click(MainWindowPort& window);

}  // namespace dovra
