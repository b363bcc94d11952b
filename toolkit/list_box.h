#pragma once
// A fast list box for up to hundreds of thousands of entries: a QListView over a light model
// of std::string, uniform item sizes, batched layout and extended multiple selection. With
// several columns the entries flow top to bottom, then into the next column, and the list
// scrolls sideways.

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QFont;
class QListView;
class QMimeData;

namespace dovra {

class ListBoxModel;

// The key code a KeyDown handler sees for a Qt key and its modifiers, as the old platform
// numbered its keys: Delete 46, Enter and Return 13, Escape 27, A to Z 65 to 90 (any Shift,
// Ctrl or Alt), 0 to 9 48 to 57, blank 32; the keypad's digits 96 to 105 and its * + - . /
// 106, 107, 109, 110, 111; "," 188, "-" 189, "." 190 and the other punctuation keys their
// US-layout codes (186 to 222). Any other key gives its Qt code plus kUnmappedKeyBase, above
// every old code, so no key is mistaken for another: "." (ASCII 46) is not Delete.
inline constexpr int kUnmappedKeyBase = 0x10000;
int OldKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

class ListBox : public QWidget {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent = nullptr);
  ~ListBox() override;

  // Empties the list and its selection; listIndex() becomes -1.
  void clear();
  void addItem(const std::string& text);
  // Appends all of `texts` as one insertion (one model signal, one layout).
  void addItems(std::vector<std::string> texts);

  // Removes the first `count` entries (fewer when the list holds fewer) as one change of the
  // model, so the view lays itself out once.
  void removeFirst(int count);

  // Entry `i` becomes `text`, keeping its selection; throws std::out_of_range outside
  // 0..listCount()-1.
  void setList(int i, std::string text);

  int listCount() const;
  // Entry `i` (0-based); throws std::out_of_range outside 0..listCount()-1.
  const std::string& list(int i) const;

  // Selection by program. These do not emit clicked(); out-of-range indexes are ignored by
  // setSelected and read as not selected.
  bool selected(int i) const;
  void setSelected(int i, bool on);
  void setAllSelected(bool on);
  int selCount() const;
  // The selected entries in ascending order, read in one pass over the selection.
  std::vector<int> selectedRows() const;
  // Selects these entries (ascending) besides those selected, in one change of the selection.
  void selectRows(const std::vector<int>& rows);
  // The entry with the focus, -1 when none.
  int listIndex() const;
  void setListIndex(int i);
  // The first entry in view (at the top, and in columns the left), -1 when the list is empty.
  int topIndex() const;
  // Scrolls so that entry i is the first in view, as far as the list lets it.
  void setTopIndex(int i);

  // The whole of entry i when its column cuts it, for its tool tip; empty when it shows whole.
  std::string cutEntryAt(int i) const;

  // n >= 1 columns across the visible width (smaller values are taken as 1). One column
  // scrolls sideways when its lines are wider than the list.
  void setColumns(int n);
  int columns() const { return columns_; }
  void setListFont(const QFont& font);
  // What a screen reader calls the list (and the view inside it, which takes the focus).
  void setListName(const std::string& name);

  // Lets the selected entries be dragged to another place or program: once the pointer,
  // pressed on an entry, leaves its row by the drag distance, a drag starts with what
  // `data` gives (nullptr: none). Until then pressing and moving selects as before.
  void setDragData(std::function<QMimeData*()> data);

  // The view, for focus handling and tests.
  QListView* view() const { return view_; }

 signals:
  // The user changed the selection (click, drag, keys).
  void clicked();
  void doubleClicked();
  // A key went down while the list has the focus (codes of OldKeyCode). Letters do not move
  // the selection, so a command key acts on what the user selected.
  void keyDown(int key);
  // A mouse button went down over the list: 1 left, 2 right. The right button does not move
  // the selection.
  void mouseDown(int button, QPoint globalPos);
  // Ctrl+C (the desktop's copy key) went down, before its keyDown; the view puts nothing on
  // the clipboard itself.
  void copyKey();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateGrid();
  void SetGridSize(QSize grid);
  void OnSelectionChanged();

  ListBoxModel* model_;
  QListView* view_;
  int columns_ = 1;
  int programmaticChanges_ = 0;
};

}  // namespace dovra
