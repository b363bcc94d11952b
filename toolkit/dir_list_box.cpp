/*
 * Shows a DOS path as an indented list: the root, the open folders down to the path, then the
 * path's visible subfolders. The setters normalize the path and call Rebuild, which fills entries_
 * and listing_; ShowEntries then copies entries_ into the widget, so a row number is also an index
 * into entries_. The folder listing read on the way can be taken over by the owner, once after
 * construction or during change(), which saves a second reading. Opening an entry only emits
 * clicked(); the path stays until a setter is called.
 */
#include "toolkit/dir_list_box.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/platform/case_fold.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/walker.h"
#include "toolkit/image_list.h"
#include "toolkit/name_order.h"

namespace dovra {

namespace {

// The item data under which ShowEntries stores the level that IndentDelegate reads.
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndentPixels = 12;
constexpr int kIconPixels = 16;

// True for "C:\" and longer; "C:" and "C:DOS" have no root and fail.
bool IsRooted(const std::string& path) {
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\';
}

// Stops at three characters, so "C:\" keeps the backslash that makes it a root, while "C:\DOS\"
// becomes "C:\DOS".
std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// The folder's entries with the folder bit (only its folders with kSubfoldersOnly); nullopt
// when it cannot be read.
std::optional<FolderListing> ReadFolder(const std::string& dosDir,
                                        DirListBox::Reading reading = DirListBox::Reading::kWholeFolder) {
  try {
    const std::string pattern = JoinPath(dosDir, "*.*");
    return reading == DirListBox::Reading::kSubfoldersOnly ? ListSubfolders(pattern) : ListFolder(pattern, kAttrDirectory);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Empty parts are dropped, so "DOS\\GAMES" with a doubled backslash still gives DOS and GAMES.
std::vector<std::string> SplitFolders(const std::string& pathBelowRoot) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < pathBelowRoot.size()) {
    size_t end = pathBelowRoot.find('\\', start);
    if (end == std::string::npos) end = pathBelowRoot.size();
    if (end > start) names.push_back(pathBelowRoot.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Indents each entry by its level, as a tree of folders reads.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    // Moving only the left edge shifts icon and text together: a level 2 entry starts 24 pixels
    // in.
    shifted.rect.adjust(Indent(index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Has to add the same indent as paint, or deep entries would be measured too narrow and lose
    // the end of their names.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
  }

 private:
  static int Indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndentPixels; }
};

// The inner list: a single click opens an entry once the view has finished with the click,
// so the owner may rebuild the list in its handler; the right button leaves the selection.
class FolderList : public QListWidget {
 public:
  // The three callbacks are called without a check, so they must be set before the list receives
  // events.
  std::function<void(int)> onOpen;
  std::function<void()> onParent;
  std::function<void(QPoint)> onRightButton;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      onRightButton(event->globalPosition().toPoint());
      return;
    }
    pressedRow_ = indexAt(event->position().toPoint()).row();
    QListWidget::mousePressEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    const int row = indexAt(event->position().toPoint()).row();
    // Press and release must hit the same entry: pressing row 2 and letting go on row 3 opens
    // nothing, nor does the blank area, where the row is -1.
    const bool click = event->button() == Qt::LeftButton && row >= 0 && row == pressedRow_;
    pressedRow_ = -1;
    QListWidget::mouseReleaseEvent(event);
    if (click) onOpen(row);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
      onOpen(currentRow());
      return;
    }
    if (event->key() == Qt::Key_Backspace) {
      onParent();
      return;
    }
    QListWidget::keyPressEvent(event);
  }

 private:
  int pressedRow_ = -1;
};

}  // namespace

std::string NormalizedDirPath(const std::string& dosPath) {
  std::string absolute;
  try {
    absolute = WithoutTrailingBackslash(platform().Absolute(dosPath));
  } catch (const std::exception&) {
    return dosPath;
  }
  // setPath compares paths as exact text, so "c:\" and "C:\" must not count as two folders.
  if (!absolute.empty()) absolute[0] = UpperAscii(absolute[0]);
  try {
    if (std::optional<std::string> onDisk = platform().ToDos(platform().ToHost(absolute, NameFrom::kTyped))) {
      return WithoutTrailingBackslash(*onDisk);
    }
  } catch (const std::exception&) {
    // An unknown drive keeps the path as written.
  }
  return absolute;
}

std::vector<std::string> VisibleSubfolders(const std::vector<DirEntry>& folderEntries) {
  std::vector<std::string> names;
  for (const DirEntry& entry : folderEntries) {
    if (!(entry.attributes & kAttrDirectory) || (entry.attributes & (kAttrHidden | kAttrSystem))) continue;
    if (entry.name == "." || entry.name == "..") continue;
    names.push_back(entry.name);
  }
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  // The order is a list of indexes into names; moving the strings out relies on each index coming
  // once.
  for (const size_t i : CaseIgnoringOrder(names)) sorted.push_back(std::move(names[i]));
  return sorted;
}

// A folder that cannot be read gives an empty list, the same as one without subfolders.
std::vector<std::string> VisibleSubfolders(const std::string& dosDir) {
  const std::optional<FolderListing> listing = ReadFolder(dosDir);
  return listing ? VisibleSubfolders(listing->entries) : std::vector<std::string>{};
}

DirListBox::DirListBox(QWidget* parent, Reading reading) : QWidget(parent), reading_(reading) {
  auto* list = new FolderList;
  list->onOpen = [this](int row) { emit clicked(row); };
  list->onParent = [this] {
    // The root is row 0, so pathDepth_ is the row of the current folder and the row above it is
    // its parent. At the root there is none and nothing is emitted.
    if (pathDepth_ > 0) emit clicked(pathDepth_ - 1);
  };
  list->onRightButton = [this](QPoint globalPos) { emit rightButtonDown(globalPos); };
  list->setItemDelegate(new IndentDelegate(list));
  list->setIconSize(QSize(kIconPixels, kIconPixels));
  // Each entry as wide as its own name: with one size for all, the root's, longer names
  // were cut short of the list's edge.
  list->setUniformItemSizes(false);
  list_ = list;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  setFocusProxy(list_);
  try {
    path_ = NormalizedDirPath(platform().CurDir());
  } catch (const std::exception&) {
    // With an empty path Rebuild shows an empty list.
    path_.clear();
  }
  // Unlike the setters, the constructor leaves listing_ filled afterwards, for takeFirstListing.
  Rebuild();
}

// Rereads the folder even when the path is the same, but emits change() only when the normalized
// path differs.
void DirListBox::setPath(const std::string& dosPath) {
  untouched_ = false;
  std::string normalized = NormalizedDirPath(dosPath);
  const bool changed = normalized != path_;
  path_ = std::move(normalized);
  Rebuild();
  if (!changed) return;
  // takeListingOfChange hands out the listing only while this flag is set, that is, to handlers of
  // change(); whatever they leave is dropped afterwards.
  emittingChange_ = true;
  emit change();
  emittingChange_ = false;
  listing_.reset();
}

// Works once, and only before a setter or refresh() has run, since each of them clears untouched_.
std::optional<FolderListing> DirListBox::takeFirstListing() {
  if (!untouched_) return std::nullopt;
  untouched_ = false;
  std::optional<FolderListing> listing = std::move(listing_);
  listing_.reset();
  return listing;
}

std::optional<FolderListing> DirListBox::takeListingOfChange() {
  if (!emittingChange_) return std::nullopt;
  std::optional<FolderListing> listing = std::move(listing_);
  // A moved-from optional still counts as holding a value; the reset makes a second handler get
  // nullopt.
  listing_.reset();
  return listing;
}

void DirListBox::setPathSilently(const std::string& dosPath) {
  untouched_ = false;
  path_ = NormalizedDirPath(dosPath);
  Rebuild();
  listing_.reset();
}

void DirListBox::refresh() {
  untouched_ = false;
  Rebuild();
  listing_.reset();
}

// The reference points into entries_ and is valid only until the next Rebuild.
const std::string& DirListBox::entryPath(int i) const {
  if (i < 0 || i >= listCount()) throw std::out_of_range("DirListBox::entryPath");
  return entries_[static_cast<size_t>(i)].path;
}

int DirListBox::entryLevel(int i) const {
  if (i < 0 || i >= listCount()) throw std::out_of_range("DirListBox::entryLevel");
  return entries_[static_cast<size_t>(i)].level;
}

bool DirListBox::entryIsOpen(int i) const {
  if (i < 0 || i >= listCount()) throw std::out_of_range("DirListBox::entryIsOpen");
  return entries_[static_cast<size_t>(i)].open;
}

int DirListBox::entryAt(QPoint globalPos) const {
  // indexAt expects viewport coordinates, so the screen position is mapped first.
  const QModelIndex index = list_->indexAt(list_->viewport()->mapFromGlobal(globalPos));
  return index.isValid() ? index.row() : -1;
}

void DirListBox::setListName(const std::string& name) {
  setAccessibleName(QString::fromStdString(name));
  // The inner list is the focus proxy, so it needs the name as well as the outer widget.
  list_->setAccessibleName(QString::fromStdString(name));
}

void DirListBox::setListFont(const QFont& font) { list_->setFont(font); }

void DirListBox::Rebuild() {
  entries_.clear();
  listing_.reset();
  pathDepth_ = 0;
  if (!IsRooted(path_)) {
    // A path without a root is shown as a single open entry and no folder is read; an empty one
    // shows nothing.
    if (!path_.empty()) entries_.push_back({path_, path_, 0, true});
    ShowEntries();
    return;
  }
  std::string folder = path_.substr(0, 3);
  entries_.push_back({folder, folder, 0, true});
  for (const std::string& name : SplitFolders(path_.substr(3))) {
    folder = JoinPath(folder, name);
    entries_.push_back({folder, name, ++pathDepth_, true});
  }
  // If the reading fails, the path's own folders are still listed, just without subfolders.
  listing_ = ReadFolder(path_, reading_);
  for (const std::string& name : listing_ ? VisibleSubfolders(listing_->entries) : std::vector<std::string>{}) {
    entries_.push_back({JoinPath(path_, name), name, pathDepth_ + 1, false});
  }
  ShowEntries();
}

void DirListBox::ShowEntries() {
  list_->clear();
  const QIcon open = OpenFolderIcon();
  const QIcon closed = ClosedFolderIcon();
  for (const Entry& entry : entries_) {
    auto* item = new QListWidgetItem(entry.open ? open : closed, QString::fromStdString(entry.shownName));
    item->setData(kLevelRole, entry.level);
    item->setToolTip(QString::fromStdString(entry.path));
    list_->addItem(item);
  }
  // The current folder is selected rather than its first subfolder. An empty list has no row to
  // select.
  if (!entries_.empty()) {
    list_->setCurrentRow(pathDepth_);
    list_->scrollToItem(list_->item(pathDepth_));
  }
}

}  // namespace dovra
