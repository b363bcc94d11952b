#pragma once
// A fast list box for up to hundreds of thousands of entries: a QListView over a light model
// of std::string, uniform item sizes, batched layout and extended multiple selection. With
// several columns the entries flow top to bottom, then into the next column, and the list
// scrolls sideways.

#include <QPoint>
#include <QWidget>
#include <string>
#include <vector>

class QFont;
class QListView;

namespace dovra {

class ListBoxModel;

// The key code a KeyDown handler sees for a Qt key: Delete 46, Enter and Return 13,
// Escape 27; letters, digits and blank their upper-case ASCII code (as Qt gives them);
// every other key its Qt code.
int OldKeyCode(int qtKey);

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
  // The entry with the focus, -1 when none.
  int listIndex() const;
  void setListIndex(int i);

  // n >= 1 columns across the visible width (smaller values are taken as 1). One column
  // scrolls sideways when its lines are wider than the list.
  void setColumns(int n);
  int columns() const { return columns_; }
  void setListFont(const QFont& font);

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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateGrid();
  void OnSelectionChanged();

  ListBoxModel* model_;
  QListView* view_;
  int columns_ = 1;
  int programmaticChanges_ = 0;
};

}  // namespace dovra
