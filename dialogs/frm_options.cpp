/*
 * Builds a fixed-size dialog whose sample list previews a font and a column width before they are
 * kept. Form_Load copies the shared settings into the controls; after that the box and the font
 * button change only the sample. The choices reach the globals and the main window's font in
 * cmdOk_Click, which checks the number first. Writing the tree cache does not wait for OK: it runs
 * at once, with the controls disabled for as long as a ReadingAll object lives.
 */
#include "dialogs/frm_options.h"

#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "core/platform/dos_error.h"
#include "core/platform/platform.h"
#include "core/tree_cache.h"
#include "dialogs/fit_caption.h"
#include "dialogs/options_logic.h"
#include "mainwin/command_dispatch.h"
#include "mainwin/main_window_port.h"
#include "mainwin/globals.h"
#include "toolkit/check3d.h"
#include "toolkit/list_box.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {

namespace {

// The height the rows of the trash and verify options add to the design's dialog.
constexpr int kOptionRowsTwips = 540;

BackupFlags CurrentFlags() { return BackupFlags{gMsgNoFiles, gNoFileList, gNoSmallerMsg}; }

void StoreFlags(const BackupFlags& flags) {
  gMsgNoFiles = flags.msgNoFiles;
  gNoFileList = flags.noFileList;
  gNoSmallerMsg = flags.noSmallerMsg;
}

// The hourglass, the status line's text and the dialog's controls for the time the tree
// cache is written, all given back however the writing ends.
class ReadingAll {
 public:
  // Takes the status text before any directory name replaces it, since the destructor can only
  // give back what was saved here.
  ReadingAll(MainWindowPort& window, std::function<void(bool)> setControls)
      : window_(window), saved_(window.StatusLine().caption), setControls_(std::move(setControls)) {
    setControls_(false);
    platform().ui().SetBusy(true);
  }
  // Runs also when WriteTreeCache throws, as the stack unwinds, so a failure does not leave the
  // dialog disabled or the hourglass on.
  ~ReadingAll() {
    window_.SetStatusCaption(saved_);
    platform().ui().SetBusy(false);
    setControls_(true);
  }
  ReadingAll(const ReadingAll&) = delete;
  ReadingAll& operator=(const ReadingAll&) = delete;

 private:
  MainWindowPort& window_;
  std::string saved_;
  std::function<void(bool)> setControls_;
};

}  // namespace

frmOptions::frmOptions(MainWindowPort& window) : QDialog(&window.Window()), window_(window) {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(ScreenFont(FontSpec{"MS Sans Serif", 7.8, true, false}));

  chkSourceSmall = new Check3D("Message, when source   <   target", this);
  PlaceTwips(chkSourceSmall, 120, 0, 3012, 372);
  chkNoMessage = new Check3D("Message, when there is no file to bac ", this);
  PlaceTwips(chkNoMessage, 120, 240, 3012, 372);
  chkNoList = new Check3D("List of files before back up", this);
  PlaceTwips(chkNoList, 120, 480, 2172, 372);
  // Below the column frame, in a row the dialog grows by.
  chkTrash = new Check3D("Delete moves files to the trash", this);
  PlaceTwips(chkTrash, 120, 2772, 5412, 372);
  chkVerify = new Check3D("Verify each backup copy", this);
  PlaceTwips(chkVerify, 120, 3012, 5412, 372);
  for (Check3D* box : {chkSourceSmall, chkNoMessage, chkNoList, chkTrash, chkVerify}) FitCaption(box);

  cmdFont = new QPushButton("&Font", this);
  PlaceTwips(cmdFont, 3240, 120, 972, 372);
  cmdReadAllDisks = new QPushButton("Read  all", this);
  PlaceTwips(cmdReadAllDisks, 3240, 600, 972, 372);
  cmdOk = new QPushButton("&Ok", this);
  PlaceTwips(cmdOk, 4680, 120, 852, 372);
  cmdCancel = new QPushButton("Cancel", this);
  PlaceTwips(cmdCancel, 4680, 600, 852, 372);
  // A QDialog makes its push buttons auto-default; with that switched off, Enter in the text box
  // presses none of them.
  for (QPushButton* button : {cmdFont, cmdReadAllDisks, cmdOk, cmdCancel}) button->setAutoDefault(false);

  Frame1 = new QGroupBox("Character per colons", this);
  PlaceTwips(Frame1, 120, 960, 5412, 1812);
  Text1 = new QLineEdit("15", Frame1);
  Text1->setMaxLength(2);
  PlaceTwips(Text1, 120, 480, 372, 288);
  Label1 = new QLabel("Char. per colons", Frame1);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceTwips(Label1, 120, 840, 492, 732);
  List1 = new ListBox(Frame1);
  List1->setColumns(2);
  List1->setListName("Sample of the file list");
  PlaceTwips(List1, 720, 240, 4572, 1392);

  Ui& ui = platform().ui();
  connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
  connect(cmdFont, &QPushButton::clicked, this, [this] { cmdFont_Click(); });
  connect(cmdReadAllDisks, &QPushButton::clicked, this,
          [this, &ui] { RunCommand(ui, [this] { cmdReadAllDisks_Click(); }); });
  connect(cmdOk, &QPushButton::clicked, this, [this, &ui] { RunCommand(ui, [this] { cmdOk_Click(); }); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  move(TwipsToPixelsX(3924), TwipsToPixelsY(2964));
  // The last row, chkVerify, ends at 3012 + 372 = 3384 twips, inside the height of 2916 + 540 =
  // 3456.
  setFixedSize(TwipsToPixelsX(5664), TwipsToPixelsY(2916 + kOptionRowsTwips));

  Form_Load();
}

void frmOptions::RunModal() { exec(); }

void frmOptions::Form_Load() {
  // The font the user chose, also while details mode lends the list its System face.
  SetSampleFont(window_.UserListFont());
  {
    // The box already holds 15, and setting an equal text emits no change, so the signal is
    // blocked and Text1_Change is called once by hand whatever the number.
    const QSignalBlocker quiet(Text1);
    Text1->setText(QString::number(gCharsPerColumn));
  }
  Text1_Change();
  try {
    List1->addItems(window_.ListedNames());
  } catch (const DosError&) {
    // A folder that cannot be read (its drive was emptied) only leaves the sample empty.
  }
  const OptionChecks checks = ChecksOfFlags(CurrentFlags());
  chkSourceSmall->setChecked(checks.sourceSmall);
  chkNoMessage->setChecked(checks.noMessage);
  chkNoList->setChecked(checks.noList);
  chkTrash->setChecked(gDeleteToTrash);
  chkVerify->setChecked(gVerifyBackupCopies);
}

// While "15" is typed the box first holds "1": that is not above 10, so the sample keeps its
// former columns until the second digit arrives.
void frmOptions::Text1_Change() {
  const int n = LeadingNumber(Text1->text().toStdString());
  if (n > 10) SetSampleColumns(n);
}

void frmOptions::SetSampleColumns(int n) {
  // LeadingNumber can return as much as the int maximum; capped at 32767, a large n cannot wrap to
  // a negative count in 16 bits.
  int16_t letters = static_cast<int16_t>(std::min(n, 32767));
  List1->setColumns(ListColumnCount(TwipsRect(List1).width(), letters, SampleTextWidth(), false));
}

void frmOptions::cmdFont_Click() {
  try {
    const std::optional<FontSpec> chosen = platform().ui().FontDialog(sampleFont_);
    if (!chosen || chosen->name.empty()) return;
    SetSampleFont(*chosen);
    Text1_Change();
  } catch (const std::exception&) {
    // The font choice ends silently; what the sample took over stays.
  }
}

void frmOptions::cmdReadAllDisks_Click() {
  Ui& ui = platform().ui();
  const int answer = ui.MsgBox("Do you want to read all directories of your harddisk(s) ?\rThis may take some minutes!",
                               mb::kYesNo, "Options");
  if (answer != mb::kYes) return;
  // Must be a named local: a temporary would give the controls back before the writing starts.
  const ReadingAll reading(window_, [this](bool on) { SetControlsEnabled(on); });
  // The walker lets the windows repaint and take clicks after each directory.
  WriteTreeCache([this](const std::string& dir) { window_.SetStatusCaptionNow(dir); });
}

void frmOptions::cmdOk_Click() {
  const std::string text = Text1->text().toStdString();
  // Converted before the first store, since nothing already stored would be taken back on a throw.
  // "1a" is refused here although the sample reads it as 1.
  const std::optional<int16_t> chars = CharsPerColumnOf(text);
  if (!chars) throw std::invalid_argument("Type mismatch: \"" + text + "\" is not a number of characters per column");
  // OptionChecks is filled by position: source, message, list. The three bools in another order
  // would still compile and swap the options.
  StoreFlags(FlagsOfChecks(OptionChecks{chkSourceSmall->isChecked(), chkNoMessage->isChecked(), chkNoList->isChecked()}));
  gDeleteToTrash = chkTrash->isChecked();
  gVerifyBackupCopies = chkVerify->isChecked();
  gCharsPerColumn = *chars;
  window_.SetUserListFont(sampleFont_);
  accept();
}

// Calls the base class by name: this class's own reject clicks cmdCancel, which would come back
// here without end.
void frmOptions::cmdCancel_Click() { QDialog::reject(); }

// Escape and the close box press Cancel, which is held still while the cache is written.
void frmOptions::reject() { cmdCancel->click(); }

// The specification is kept beside the list's font because OK stores it and SampleTextWidth builds
// its own font from it.
void frmOptions::SetSampleFont(const FontSpec& font) {
  sampleFont_ = font;
  List1->setListFont(ScreenFont(font));
}

TextWidth frmOptions::SampleTextWidth() const {
  QFont font = ScreenFont(sampleFont_);
  font.setKerning(false);
  const QFontMetricsF metrics(font);
  // Font metrics come in pixels and the list's width in twips; at 96 dots per inch one pixel is
  // 1440 / 96 = 15 twips.
  const double twipsPerPixel = kTwipsPerInch / ScreenDpiX();
  // Captures by value, so the function stays usable after the local metrics are gone.
  return [metrics, twipsPerPixel](std::string_view text) {
    return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) *
           twipsPerPixel;
  };
}

void frmOptions::SetControlsEnabled(bool on) {
  // cmdCancel has to be in this list: click() on a disabled button does nothing, and that keeps
  // Escape and the close box from closing the dialog while cmdReadAllDisks_Click is still running.
  for (QWidget* control : std::initializer_list<QWidget*>{chkSourceSmall, chkNoMessage, chkNoList, chkTrash, chkVerify,
                                                          cmdFont, cmdReadAllDisks, cmdOk, cmdCancel, Text1}) {
    control->setEnabled(on);
  }
}

}  // namespace dovra
