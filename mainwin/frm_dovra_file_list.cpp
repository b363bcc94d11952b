// The file list: reading, sorting, columns and details, the pattern box, the selection, the
// status line and what a click, double-click or key on the list does.

#include <QCheckBox>
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>

#include "core/drive_services.h"
#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_programs.h"
#include "core/platform/platform.h"
#include "core/platform/programs.h"
#include "mainwin/drive_bar_logic.h"
#include "mainwin/frm_dovra.h"
#include "mainwin/globals.h"
#include "mainwin/status_line.h"
#include "toolkit/check3d.h"
#include "toolkit/dir_list_box.h"
#include "toolkit/list_box.h"
#include "toolkit/panel3d.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

const char* const kProgramsPattern = "*.exe;*.com;*.bat";

// The files of the folder from one reading of it, by name: asking each file on its own
// costs several lookups of its path per file.
std::unordered_map<std::string, DirEntry> FolderEntries(const std::string& treePath) {
  std::unordered_map<std::string, DirEntry> entries;
  for (DirEntry& e : ListMatching(FullPath(treePath, "*.*"), kAttrNormal)) entries.emplace(e.name, std::move(e));
  return entries;
}

}  // namespace

bool frmDovra::DetailsMode() const { return chkdetails->isChecked(); }

FontSpec frmDovra::FontOutsideDetails() const {
  return FontSpec{SavedListFont.name, SavedListFont.size, SavedListFont.bold, listFont_.italic};
}

FontSpec frmDovra::UserListFont() const { return DetailsMode() ? FontOutsideDetails() : listFont_; }

void frmDovra::SetUserListFont(const FontSpec& font) {
  if (!DetailsMode()) {
    SetListFont(font);
    return;
  }
  SavedListFont = FontSpec{font.name, font.size, font.bold, false};
  SetListFont(DetailsFont(font));
}

FontSpec frmDovra::DetailsFont(const FontSpec& font) {
  FontSpec system = font;
  system.name = "System";
  return system;
}

TextWidth frmDovra::WindowTextWidth() const {
  // A details line is measured five times per file: the widths of the ASCII characters are
  // taken once, and an ASCII text is the sum of its characters (kerning off, so the sum is
  // the text's width); any other text is measured whole.
  struct Measure {
    QFontMetricsF metrics;
    std::array<double, 128> ascii{};
    double twipsPerPixel;
  };
  QFont font = ScreenFont(windowFont_);
  font.setKerning(false);
  auto measure = std::make_shared<Measure>(Measure{QFontMetricsF(font), {}, kTwipsPerInch / ScreenDpiX()});
  for (int c = 0; c < 128; ++c) measure->ascii[static_cast<size_t>(c)] = measure->metrics.horizontalAdvance(QChar(c));
  return [measure](std::string_view text) {
    double pixels = 0;
    for (const char c : text) {
      const auto code = static_cast<unsigned char>(c);
      if (code >= 128 || code < 32) {
        pixels = measure->metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        break;
      }
      pixels += measure->ascii[code];
    }
    return pixels * measure->twipsPerPixel;
  };
}

void frmDovra::ReadFileList() {
  lblStatus->setCaption("Reading files ... ");
  lblStatus->repaintNow();
  ShowSortMode();
  List1->clear();
  ListEntries.clear();
  NotShownNames.clear();
  ListTotal = 0;
  try {
    FillFileList();
  } catch (const std::exception&) {
    EmptyFileList();
    // A folder removed while shown: the window goes to what is left of its path.
    const std::string shown = File1.path();
    if (shown.size() > 3 && !FolderExists(shown)) ReturnToExistingFolder(shown, false);
    throw;
  }
  ShowStatus();
  ShowNotShown();
}

void frmDovra::EmptyFileList() {
  List1->clear();
  ListEntries.clear();
  NotShownNames.clear();
  ShowNotShown();
  ListTotal = 0;
  // The failure being reported is the reading's: one of the status line gives way to it.
  try {
    ShowStatus();
  } catch (const std::exception&) {
    lblStatus->setCaption("");
  }
}

void frmDovra::FillFileList() {
  const std::vector<std::string>& names = File1.names();
  const bool details = DetailsMode();
  const TextWidth width = details ? WindowTextWidth() : TextWidth{};
  // File1's own entries when it read the folder just now; else the folder is read again,
  // since files may have changed or gone since File1 listed them.
  const bool fresh = File1.takeFreshReading();
  const std::vector<DirEntry>& listedEntries = File1.entries();
  std::unordered_map<std::string, DirEntry> folder;
  if (!fresh) folder = FolderEntries(File1.path());
  // A folder that is gone lists nothing; that is a failed reading, not an empty folder.
  if ((fresh ? names.empty() : folder.empty()) && !FolderExists(File1.path())) {
    ThrowDosError(kErrPathNotFound, File1.path());
  }
  std::vector<std::string> lines;
  std::vector<DirEntry> listed;
  lines.reserve(names.size());
  listed.reserve(names.size());
  int64_t total = 0;
  for (const size_t i : SortedListOrder(names, SortMode)) {
    const std::string& name = names[i];
    const DirEntry* entry = &listedEntries[i];
    if (!fresh) {
      const auto found = folder.find(name);
      if (found == folder.end()) continue;  // gone since File1 listed it
      entry = &found->second;
    }
    lines.push_back(details ? DetailsLine(*entry, width) : name);
    listed.push_back(*entry);
    total += static_cast<int64_t>(entry->size);
  }
  List1->addItems(std::move(lines));
  ListEntries = std::move(listed);
  NotShownNames = File1.leftOut();
  ListTotal = total;
}

void frmDovra::ShowNotShown() {
  lblNotShown->setVisible(!NotShownNames.empty());
  if (NotShownNames.empty()) return;
  const size_t count = NotShownNames.size();
  std::string caption = NotShownCaption(count, false);
  if (QFontMetrics(lblNotShown->font()).horizontalAdvance(QString::fromStdString(caption)) > lblNotShown->width()) {
    caption = NotShownCaption(count, true);
  }
  lblNotShown->setText("<a href=\"names\">" + QString::fromStdString(caption).toHtmlEscaped() + "</a>");
  lblNotShown->setToolTip(QString::fromStdString(NotShownText()).replace('\r', '\n'));
}

std::string frmDovra::NotShownText() const { return UncarriedFilesText(File1.path(), NotShownNames, "not listed"); }

void frmDovra::lblNotShown_Click() {
  platform().ui().MsgBox(NotShownText(), mb::kOkOnly | mb::kInformation, "Files not shown");
}

void frmDovra::SetListColumns() {
  windowFont_.name = listFont_.name;
  windowFont_.size = listFont_.size;
  const int columns = ListColumnCount(TwipsRect(List1).width(), gCharsPerColumn, WindowTextWidth(), DetailsMode());
  List1->setColumns(columns);
  ShowPath();
}

void frmDovra::ShowSortMode() { lblSortStatus->setText(QString::fromStdString(SortModeCaption(SortMode))); }

void frmDovra::cmdSort_Click() {
  const int16_t previous = SortMode;
  SortMode = NextSortMode(SortMode);
  try {
    Dir1_Change();
  } catch (const std::exception&) {
    // The order asked for was not shown: the mode, its caption and the list keep the old one.
    SortMode = previous;
    ShowSortMode();
    RelistQuietly();
    throw;
  }
}

void frmDovra::RelistQuietly() {
  if (!FolderExists(File1.path())) return;
  try {
    ReadFileList();
  } catch (const std::exception&) {
    // The list is empty then, as after any failed reading.
  }
}

void frmDovra::chkdetails_Click() {
  const FontSpec fontBefore = listFont_;
  const FontSpec savedBefore = SavedListFont;
  if (DetailsMode()) {
    SavedListFont = FontSpec{listFont_.name, listFont_.size, listFont_.bold, false};
    SetListFont(DetailsFont(listFont_));
  } else {
    SetListFont(FontOutsideDetails());
  }
  SetListColumns();
  try {
    ReadFileList();
  } catch (const std::exception&) {
    // The list could not be shown the new way: box, font and columns stay as they were.
    chkdetails->setChecked(!DetailsMode());
    SetListFont(fontBefore);
    SavedListFont = savedBefore;
    SetListColumns();
    RelistQuietly();
    throw;
  }
}

// --- The pattern box ---

void frmDovra::lblPath_Click() {
  // The box covers the pattern: it starts where the directory part of the caption ends. The
  // panel keeps its own width.
  const int directoryWidth = PixelsToTwipsX(lblPath->fitWidthFor(DirectoryCaption(Dir1->path())));
  ShowPath();
  const QRect panel = TwipsRect(lblPath);
  const QRect box = TwipsRect(txtPattern);
  PlaceTwips(txtPattern, panel.left() + directoryWidth - 10, box.top(), box.width(), box.height());
  txtPattern->setText(QString::fromStdString(File1.pattern()));
  txtPattern->show();
  txtPattern->raise();
  txtPattern->setFocus();
}

void frmDovra::ApplyPatternBox() {
  const std::string previous = File1.pattern();
  File1.setPattern(TrimBlanks(txtPattern->text().toStdString()));
  // Hidden and the panel showing the new pattern before the reading, which may fail.
  txtPattern->hide();
  ShowPath();
  try {
    ReadFileList();
  } catch (const std::exception&) {
    // Nothing was listed with the new pattern: File1 and the panel keep the old one.
    File1.setPattern(previous);
    ShowPath();
    RelistQuietly();
    throw;
  }
}

void frmDovra::txtPattern_KeyDown(int key) {
  if (key == 13) {
    ApplyPatternBox();
  } else if (key == 27) {
    txtPattern->hide();
  }
}

void frmDovra::txtPattern_LostFocus() { txtPattern->hide(); }

void frmDovra::chkMenu_Click() {
  const std::string savedBefore = SavedPattern;
  const QString boxBefore = txtPattern->text();
  if (chkMenu->value() != 0) {
    SavedPattern = txtPattern->text().toStdString();
    txtPattern->setText(kProgramsPattern);
  } else {
    txtPattern->setText(QString::fromStdString(SavedPattern));
  }
  try {
    ApplyPatternBox();
  } catch (const std::exception&) {
    chkMenu->setValue(chkMenu->value() != 0 ? 0 : 1);
    SavedPattern = savedBefore;
    txtPattern->setText(boxBefore);
    throw;
  }
}

// --- Selection and status ---

void frmDovra::ShowStatus() {
  int64_t selected = 0;
  int64_t selectedBytes = 0;
  const int entries = List1->listCount();
  for (int i = 0; i < entries; ++i) {
    if (List1->selected(i)) {
      ++selected;
      selectedBytes += static_cast<int64_t>(ListEntries[static_cast<size_t>(i)].size);
    }
  }
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
  GetFreeSpace(Dir1->path().substr(0, 3), totalBytes, freeBytes);
  lblStatus->setCaption(StatusLineText(entries, ListTotal, selected, selectedBytes, freeBytes, totalBytes));
}

void frmDovra::ReadShownFolderAgain() {
  std::unordered_set<std::string> selected;
  for (const int row : List1->selectedRows()) selected.insert(ListEntries[static_cast<size_t>(row)].name);
  const auto nameAt = [this](int row) {
    return row >= 0 && static_cast<size_t>(row) < ListEntries.size() ? ListEntries[static_cast<size_t>(row)].name
                                                                     : std::string();
  };
  const std::string focused = nameAt(List1->listIndex());
  const std::string top = nameAt(List1->topIndex());
  Dir1->refresh();
  ReadShownFolder();
  std::vector<int> rows;
  int focusedRow = -1;
  int topRow = -1;
  for (size_t i = 0; i < ListEntries.size(); ++i) {
    const std::string& name = ListEntries[i].name;
    if (selected.contains(name)) rows.push_back(static_cast<int>(i));
    if (name == focused) focusedRow = static_cast<int>(i);
    if (name == top) topRow = static_cast<int>(i);
  }
  List1->selectRows(rows);
  List1->setListIndex(focusedRow);
  List1->setTopIndex(topRow);
  ShowStatus();
}

void frmDovra::RelistWrittenFiles(const std::vector<std::string>& names) {
  const std::unordered_set<std::string> written(names.begin(), names.end());
  const TextWidth width = DetailsMode() ? WindowTextWidth() : TextWidth{};
  for (size_t row = 0; row < ListEntries.size(); ++row) {
    DirEntry& listed = ListEntries[row];
    if (!written.contains(listed.name)) continue;
    const std::optional<DirEntry> entry =
        FindFile(FullPath(File1.path(), listed.name), NameFrom::kListing, kAttrNormal);
    if (!entry) {
      ReadShownFolderAgain();
      return;
    }
    ListTotal += static_cast<int64_t>(entry->size) - static_cast<int64_t>(listed.size);
    listed = *entry;
    if (width) List1->setList(static_cast<int>(row), DetailsLine(listed, width));
  }
  ShowStatus();
}

Selection frmDovra::CollectSelected() const {
  std::vector<DirEntry> files;
  for (const int row : List1->selectedRows()) files.push_back(ListEntries[static_cast<size_t>(row)]);
  return Selection(File1.path(), std::move(files));
}

std::optional<Selection> frmDovra::CollectSelectedOrTell() const {
  Selection selection = CollectSelected();
  if (!selection.empty()) return selection;
  platform().ui().MsgBox("No file selected!", mb::kOkOnly, {});
  return std::nullopt;
}

void frmDovra::cmdAll_Click() {
  AllSelected = AllSelected == -1 ? 0 : -1;
  SelectingAll = 1;
  List1->setAllSelected(AllSelected == -1);
  SelectingAll = 0;
  ShowStatus();
}

void frmDovra::List1_Click() {
  if (SelectingAll == 0) ShowStatus();
}

// --- Starting programs and file information ---

bool frmDovra::IsStartable(const std::string& name) const {
  return IsProgramName(name) || IsHostProgram(FullPath(Dir1->path(), name));
}

void frmDovra::List1_DblClick() {
  const int focused = List1->listIndex();
  if (focused < 0 || static_cast<size_t>(focused) >= ListEntries.size()) return;
  const std::string& name = ListEntries[static_cast<size_t>(focused)].name;
  if (!IsStartable(name)) return;
  const std::string commandLine = ProgramCommandLine(Dir1->path(), name);
  try {
    StartProgram(commandLine, kWindowNormal);
  } catch (const DosError& e) {
    platform().ui().MsgBox("Cannot start " + commandLine + "\r" + e.what(), mb::kExclamation, {});
  }
}

void frmDovra::List1_MouseDown(int button, QPoint) {
  if (button != 2 || List1->selCount() != 1 || DetailsMode()) return;
  const int focused = List1->listIndex();
  if (focused < 0 || static_cast<size_t>(focused) >= ListEntries.size()) return;
  const std::string& dir = File1.path();
  const std::string& name = ListEntries[static_cast<size_t>(focused)].name;
  const std::string path = FullPath(dir, name);
  // The entry describes a link by what it points to, a dangling one by itself.
  const std::optional<DirEntry> entry = FindFile(path, NameFrom::kListing, kAttrNormal | kAttrHidden | kAttrSystem);
  if (!entry) ThrowDosError(kErrFileNotFound, path);
  const std::string target = entry->isLink ? ReadLinkTarget(path) : std::string();
  platform().ui().MsgBox(FileInformationText(dir, name, GetFileInfo(*entry), target), mb::kOkOnly | mb::kInformation,
                         "File information");
}

}  // namespace dovra
