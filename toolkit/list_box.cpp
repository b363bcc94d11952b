/*
 * Shows a long list of strings through a Qt list view and turns mouse, keys and selection changes
 * into the list box's signals. The model holds the strings and remembers which has the most bytes;
 * changes to the entries go through ListBox, which works out the grid again when the width may
 * have changed. The view passes presses, keys and drags on through callbacks the ListBox
 * constructor fills in. A counter raised around changes made by program keeps them from being
 * reported as clicks. Key codes are translated by OldKeyCode before they leave the view.
 */
#include "toolkit/list_box.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "toolkit/text_line.h"

namespace dovra {

// The entries as they were added; the view asks only for the rows it paints.
class ListBoxModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // The list is flat: only the invalid root index has rows, and an entry has no children.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Until SetItemSize gives a valid size this falls through to an empty value, and the view
    // takes its delegate's own size.
    if (role == Qt::SizeHintRole && itemSize_.isValid()) return itemSize_;
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(items_[static_cast<size_t>(index.row())]);
  }

  // Returns whether the longest entry changed.
  bool Set(int row, std::string text) {
    const auto at = static_cast<size_t>(row);
    // Noted before the text is replaced: when the longest entry itself changes it may have become
    // shorter, so every entry has to be compared again. With lengths 5, 9, 7, cutting entry 1 to 3
    // bytes moves longest_ to 2.
    const bool wasLongest = at == longest_;
    items_[at] = std::move(text);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
    if (wasLongest) {
      longest_ = LongestOf(0);
      return true;
    }
    // An equal length does not count as a change, so the earlier entry stays the longest.
    if (items_[at].size() <= items_[longest_].size()) return false;
    longest_ = at;
    return true;
  }

  // Every entry's size on the screen, so that the view gives each the height of its grid.
  void SetItemSize(QSize size) { itemSize_ = size; }

  const std::vector<std::string>& items() const { return items_; }
  // The entry with the most bytes: the one a single column must be wide enough for.
  size_t longest() const { return longest_; }

  // The reset also makes the view drop its selection and current entry, which refer to rows that
  // no longer exist.
  void Clear() {
    beginResetModel();
    items_.clear();
    longest_ = 0;
    endResetModel();
  }

  void Append(std::vector<std::string> texts) {
    // An insertion of no rows would give beginInsertRows a last row before the first.
    if (texts.empty()) return;
    const int first = rowCount();
    // The last row is inclusive: two texts added to three entries are rows 3 to 4.
    beginInsertRows({}, first, first + static_cast<int>(texts.size()) - 1);
    if (items_.empty()) {
      items_ = std::move(texts);
      longest_ = LongestOf(0);
    } else {
      const size_t from = items_.size();
      items_.insert(items_.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
      // Only the new entries are compared, so adding a batch to a long list costs no pass over the
      // old ones.
      const size_t candidate = LongestOf(from);
      if (items_[candidate].size() > items_[longest_].size()) longest_ = candidate;
    }
    endInsertRows();
  }

  // Removes the first `count` entries (1 to rowCount()) as one removal.
  void RemoveFirst(int count) {
    // The caller keeps `count` within 1 to rowCount(); zero would announce a range that ends
    // before it starts.
    beginRemoveRows({}, 0, count - 1);
    const auto n = static_cast<size_t>(count);
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
    // A longest entry that stays only moves up: with 3 removed, index 5 becomes 2. If it was among
    // those removed, the rest is searched anew.
    longest_ = longest_ >= n ? longest_ - n : LongestOf(0);
    if (items_.empty()) longest_ = 0;
    endRemoveRows();
  }

 private:
  // Gives the first of equally long entries from `from` on, and `from` itself when there is
  // nothing to compare.
  size_t LongestOf(size_t from) const {
    size_t best = from;
    for (size_t i = from; i < items_.size(); ++i) {
      if (items_[i].size() > items_[best].size()) best = i;
    }
    return best;
  }

  std::vector<std::string> items_;
  // An index into items_, 0 while the list is empty; check for entries before using it.
  size_t longest_ = 0;
  QSize itemSize_;
};

namespace {

// The view: the right button reports without moving the selection, keys are reported before
// the view acts on them, and typing a letter does not jump to an entry. Pressed on an entry
// and moved, it selects as a list does until the pointer leaves the entry's row by the drag
// distance; then the selection is dragged. Pressed on an entry of a selection of several,
// the selection stays for the drag, and goes to that entry alone only when no drag follows.
class FileView : public QListView {
 public:
  // The mouse, key, copy and cutEntryAt callbacks are called without a test, so they must be set
  // before the view gets events. Only dragData may stay empty, which turns dragging off.
  std::function<void(int, QPoint)> onMouseDown;
  std::function<void(int)> onKeyDown;
  std::function<void()> onCopyKey;
  std::function<std::string(int)> cutEntryAt;
  std::function<QMimeData*()> dragData;

  void keyboardSearch(const QString&) override {}

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const std::string whole = index.isValid() ? cutEntryAt(index.row()) : std::string();
    if (whole.empty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // The entry's rectangle makes the tip go away once the pointer leaves that entry.
      QToolTip::showText(help->globalPos(), QString::fromStdString(whole), viewport(), visualRect(index));
    }
    return true;
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QPoint globalPos = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
      onMouseDown(2, globalPos);
      return;
    }
    // Stays invalid unless the left button went down on an entry and there is a source of drag
    // data; mouseMoveEvent starts a drag only from a valid index. This and holdsSelection_ are
    // worked out before the base class handles the press, since that may change the selection.
    pressed_ = event->button() == Qt::LeftButton && dragData ? indexAt(event->position().toPoint()) : QModelIndex();
    // Qt leaves a selection pressed on as it is until the button goes up; a move would
    // select anew, so the moves wait for the drag.
    holdsSelection_ = pressed_.isValid() && event->modifiers() == Qt::NoModifier &&
                      selectionModel()->isSelected(pressed_) && SeveralSelected();
    QListView::mousePressEvent(event);
    // Reported after the base class, so a handler already sees the selection the press made.
    if (event->button() == Qt::LeftButton) onMouseDown(1, globalPos);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if ((event->buttons() & Qt::LeftButton) && pressed_.isValid()) {
      const int margin = QApplication::startDragDistance();
      // The row's rectangle is widened by the drag distance on each side. With a distance of 10, a
      // row covering y 40 to 59 keeps the press from becoming a drag between 30 and 69.
      if (!visualRect(pressed_).adjusted(-margin, -margin, margin, margin).contains(event->position().toPoint())) {
        StartDrag();
        return;
      }
      if (holdsSelection_) return;
    }
    QListView::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    pressed_ = QModelIndex();
    QListView::mouseReleaseEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    // Ctrl+C copies files, never the entry's text as the view would.
    const bool copyKey = event->matches(QKeySequence::Copy);
    // Both reports are sent for Ctrl+C: the copy key first, then the key code 67 of the letter C.
    if (copyKey) onCopyKey();
    onKeyDown(OldKeyCode(event->key(), event->modifiers()));
    if (!copyKey) QListView::keyPressEvent(event);
  }

 private:
  // Looks at the ranges rather than counting entries: two ranges, or one that spans two rows, are
  // enough to tell.
  bool SeveralSelected() const {
    const QItemSelection selection = selectionModel()->selection();
    return selection.size() > 1 || (selection.size() == 1 && selection.front().height() > 1);
  }

  void StartDrag() {
    // Cleared before the drag runs, because the drag takes the button's release and
    // mouseReleaseEvent may not come to do it.
    pressed_ = QModelIndex();
    // Ends the view's own selecting by drag, which the press or earlier moves may have begun.
    setState(NoState);
    QMimeData* data = dragData();
    if (data == nullptr) return;
    auto* drag = new QDrag(this);
    // The drag owns the data from here on, and Qt deletes the drag object when it is done.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }

  // A persistent index follows its entry when rows are added or removed while the button is down,
  // and becomes invalid if the entry goes.
  QPersistentModelIndex pressed_;
  bool holdsSelection_ = false;

  // Accepted so that the event does not travel on to the parent widgets; the right button is
  // already reported by mousePressEvent.
  void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};

// Entries the view lays out in one go before it lets other events through.
constexpr int kBatchSize = 5000;
// Pixels added to the height of a text line to give the height of a grid row.
constexpr int kLinePadding = 2;

}  // namespace

namespace {

// The keypad's own codes; a keypad key Qt names by an ASCII character.
int KeypadCode(int qtKey) {
  // The keypad's digits follow each other from 96, so its 7 gives 96 + 7 = 103.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk:
      return 106;
    case Qt::Key_Plus:
      return 107;
    case Qt::Key_Minus:
      return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma:  // the keypad's decimal key on layouts with a decimal comma
      return 110;
    case Qt::Key_Slash:
      return 111;
    default:
      return 0;
  }
}

// The codes of the punctuation keys on a US keyboard, shifted or not.
int PunctuationCode(int qtKey) {
  // Qt names a key by the character it types, so both characters of one key lead to one code: ";"
  // and, with Shift, ":" give 186. A result of 0 means the key is not among these.
  switch (qtKey) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return 222;
    default:
      return 0;
  }
}

}  // namespace

int OldKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
  // These come before the keypad test, so Enter and Delete on the keypad give 13 and 46 like the
  // main keys.
  switch (qtKey) {
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    default:
      break;
  }
  if (modifiers.testFlag(Qt::KeypadModifier)) {
    if (const int code = KeypadCode(qtKey)) return code;
    // A keypad key without a code of its own stops here and cannot take the code of a main key.
    return kUnmappedKeyBase + qtKey;
  }
  // For these keys Qt's number is already the old code, for example 65 for A.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
      qtKey == Qt::Key_Space) {
    return qtKey;
  }
  if (const int code = PunctuationCode(qtKey)) return code;
  // "!" is 33 in Qt and gives 65536 + 33 = 65569, far from the old codes.
  return kUnmappedKeyBase + qtKey;
}

ListBox::ListBox(QWidget* parent) : QWidget(parent), model_(new ListBoxModel(this)) {
  auto* view = new FileView;
  view->onMouseDown = [this](int button, QPoint globalPos) { emit mouseDown(button, globalPos); };
  view->onKeyDown = [this](int key) { emit keyDown(key); };
  view->onCopyKey = [this] { emit copyKey(); };
  view->cutEntryAt = [this](int row) { return cutEntryAt(row); };
  view_ = view;
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Lets the view measure one entry for all, which holds because the model gives each the same
  // size.
  view_->setUniformItemSizes(true);
  view_->setLayoutMode(QListView::Batched);
  view_->setBatchSize(kBatchSize);
  view_->setFlow(QListView::TopToBottom);
  view_->setResizeMode(QListView::Adjust);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes this widget the view's parent, which then deletes it.
  layout->addWidget(view_);
  setFocusProxy(view_);
  // Connected after setModel, because that gives the view a new selection model and a connection
  // to an earlier one would hear nothing.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::OnSelectionChanged);
  connect(view_, &QListView::doubleClicked, this, [this] { emit doubleClicked(); });
  UpdateGrid();
}

ListBox::~ListBox() = default;

void ListBox::clear() {
  // While this is above zero OnSelectionChanged stays silent. It is a count, not a flag, so that
  // one change inside another does not end the silence too early.
  ++programmaticChanges_;
  model_->Clear();
  --programmaticChanges_;
  UpdateGrid();
}

void ListBox::addItem(const std::string& text) { addItems({text}); }

void ListBox::addItems(std::vector<std::string> texts) {
  const size_t longestBefore = listCount() > 0 ? model_->items()[model_->longest()].size() : 0;
  ++programmaticChanges_;
  model_->Append(std::move(texts));
  --programmaticChanges_;
  const size_t longestAfter = listCount() > 0 ? model_->items()[model_->longest()].size() : 0;
  // With several columns the cell width does not depend on the text, and with one column it needs
  // measuring only when the longest length differs.
  if (columns_ == 1 && longestAfter != longestBefore) UpdateGrid();
}

void ListBox::setList(int i, std::string text) {
  if (i < 0 || i >= listCount()) throw std::out_of_range("ListBox::setList");
  if (model_->Set(i, std::move(text)) && columns_ == 1) UpdateGrid();
}

void ListBox::removeFirst(int count) {
  // Brings the count into the range RemoveFirst demands; zero or less leaves the list alone.
  count = std::min(count, listCount());
  if (count <= 0) return;
  const size_t longestBefore = model_->items()[model_->longest()].size();
  // Removing selected entries changes the selection, which must not look like a click.
  ++programmaticChanges_;
  model_->RemoveFirst(count);
  --programmaticChanges_;
  const size_t longestAfter = listCount() > 0 ? model_->items()[model_->longest()].size() : 0;
  if (columns_ == 1 && longestAfter != longestBefore) UpdateGrid();
}

int ListBox::listCount() const { return model_->rowCount(); }

const std::string& ListBox::list(int i) const {
  if (i < 0 || i >= listCount()) throw std::out_of_range("ListBox::list");
  // The reference points into the model and lasts only until the entries are next changed.
  return model_->items()[static_cast<size_t>(i)];
}

bool ListBox::selected(int i) const {
  if (i < 0 || i >= listCount()) return false;
  return view_->selectionModel()->isSelected(model_->index(i));
}

void ListBox::setSelected(int i, bool on) {
  if (i < 0 || i >= listCount()) return;
  ++programmaticChanges_;
  view_->selectionModel()->select(model_->index(i), on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  --programmaticChanges_;
}

void ListBox::setAllSelected(bool on) {
  ++programmaticChanges_;
  if (on && listCount() > 0) {
    // One range from first to last entry, so the cost does not grow with one selection call per
    // row.
    view_->selectionModel()->select(QItemSelection(model_->index(0), model_->index(listCount() - 1)),
                                    QItemSelectionModel::Select);
  } else if (!on) {
    view_->selectionModel()->clearSelection();
  }
  --programmaticChanges_;
}

std::vector<int> ListBox::selectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  // The ranges come in the order they were selected, not by row: 5 to 6 and then 2 to 3 must still
  // give 2, 3, 5, 6.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void ListBox::selectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  // Joins neighbouring rows into ranges: 2, 3, 4, 8 become 2 to 4 and 8. A run with an end outside
  // the list is left out whole.
  for (size_t i = 0; i < rows.size();) {
    size_t last = i;
    while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
    if (rows[i] >= 0 && rows[last] < listCount()) selection.select(model_->index(rows[i]), model_->index(rows[last]));
    i = last + 1;
  }
  ++programmaticChanges_;
  view_->selectionModel()->select(selection, QItemSelectionModel::Select);
  --programmaticChanges_;
}

int ListBox::topIndex() const {
  if (listCount() == 0) return -1;
  // A point just inside the view's top left corner; when no entry lies there, row 0 is given.
  const QModelIndex first = view_->indexAt(QPoint(1, 1));
  return first.isValid() ? first.row() : 0;
}

void ListBox::setTopIndex(int i) {
  if (i < 0 || i >= listCount()) return;
  view_->scrollTo(model_->index(i), QAbstractItemView::PositionAtTop);
}

int ListBox::selCount() const { return static_cast<int>(selectedRows().size()); }

int ListBox::listIndex() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ListBox::setListIndex(int i) {
  const QModelIndex index = (i >= 0 && i < listCount()) ? model_->index(i) : QModelIndex();
  // NoUpdate moves the focus without touching the selection. An index outside the list leaves no
  // current entry.
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

std::string ListBox::cutEntryAt(int i) const {
  if (i < 0 || i >= listCount()) return {};
  const std::string& entry = model_->items()[static_cast<size_t>(i)];
  const QModelIndex index = model_->index(i);
  // The item view's text margins, as its delegate draws them.
  const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
  // A text of 180 pixels with margins of 3 needs 186: in a cell of 150 the entry is returned, in
  // one of 200 an empty string.
  const int needed = QFontMetrics(view_->font()).horizontalAdvance(QString::fromStdString(entry)) + 2 * margin;
  return needed > view_->visualRect(index).width() ? entry : std::string();
}

void ListBox::setColumns(int n) {
  columns_ = std::max(n, 1);
  UpdateGrid();
}

// The cast holds because the constructor makes view_ a FileView.
void ListBox::setDragData(std::function<QMimeData*()> data) { static_cast<FileView*>(view_)->dragData = std::move(data); }

void ListBox::setListName(const std::string& name) {
  setAccessibleName(QString::fromStdString(name));
  view_->setAccessibleName(QString::fromStdString(name));
}

void ListBox::setListFont(const QFont& font) {
  view_->setFont(font);
  UpdateGrid();
}

void ListBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The cell width follows the visible width in both modes, so each resize needs a new grid.
  UpdateGrid();
}

// Both modes lay entries out on a grid of one line per entry: in columns the cells share
// the width; in one column a cell is as wide as the longest entry, so it scrolls sideways.
void ListBox::UpdateGrid() {
  const QFontMetrics metrics(view_->font());
  const int lineHeight = CentredLineHeight(metrics) + kLinePadding;
  if (columns_ == 1) {
    view_->setWrapping(false);
    view_->setTextElideMode(Qt::ElideNone);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QString longest = listCount() > 0 ? QString::fromStdString(list(static_cast<int>(model_->longest())))
                                            : QString();
    // The two extra letters leave some room after the longest text.
    const int width = metrics.horizontalAdvance(longest + QStringLiteral("WW"));
    // At least as wide as the view, so short entries fill the whole line. The maximum viewport
    // size leaves scroll bars out, so one appearing does not alter the grid.
    SetGridSize(QSize(std::max(width, view_->maximumViewportSize().width()), lineHeight));
    return;
  }
  view_->setWrapping(true);
  view_->setTextElideMode(Qt::ElideRight);
  // Entries that do not fit below go on in the next column, so there is nothing to scroll down to.
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A view 602 pixels wide with 4 columns gives cells of 150; the lower limit keeps a very narrow
  // view from a width of zero.
  SetGridSize(QSize(std::max(view_->maximumViewportSize().width() / columns_, 1), lineHeight));
}

void ListBox::SetGridSize(QSize grid) {
  // An entry as tall as its cell: the style cuts the text at the entry's own height.
  model_->SetItemSize(grid);
  // Set after the model's size, so that the layout this causes already reads the new one.
  view_->setGridSize(grid);
}

void ListBox::OnSelectionChanged() {
  if (programmaticChanges_ == 0) emit clicked();
}

}  // namespace dovra
