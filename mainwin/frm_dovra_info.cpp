/*
 * Builds a fixed-size about box, placed in twips and converted to pixels, and runs it modally
 * until its button is pressed. Every way of closing it ends in accept(), because reject() clicks
 * the button instead of rejecting.
 */
#include "mainwin/frm_dovra_info.h"

#include <QLabel>
#include <QPushButton>

#include "mainwin/frm_dovra.h"
#include "toolkit/form_palette.h"
#include "toolkit/image_list.h"
#include "toolkit/qt_ui.h"
#include "toolkit/twips.h"

namespace dovra {

frmDovraInfo::frmDovraInfo(QWidget* parent) : QDialog(parent) {
  setObjectName("frmDovraInfo");
  setWindowTitle("Dovra - file manager");
  setPalette(GreyFormPalette(palette()));
  setAutoFillBackground(true);
  const QFont formFont = ScreenFont(FontSpec{"MS Sans Serif", 7.8, true, false});
  setFont(formFont);

  Picture1 = new QLabel(this);
  Picture1->setScaledContents(true);
  PlaceTwips(Picture1, 120, 120, 852, 1212);
  // The picture is asked for at the label's size, so the label must be placed first.
  Picture1->setPixmap(ImageDisks().icon(1).pixmap(Picture1->size()));

  Label1 = new QLabel("File Manager", this);
  Label1->setFont(ScreenFont(FontSpec{"Times New Roman", 12, true, false}, QFont::Serif));
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(red);
  PlaceTwips(Label1, 120, 1800, 2772, 372);

  lblByLine = new QLabel("Dovra file manager with backup to labelled disks", this);
  lblByLine->setWordWrap(true);
  PlaceTwips(lblByLine, 120, 2220, 2772, 492);
  lblContact = new QLabel("Dovra developers", this);
  PlaceTwips(lblContact, 120, 2760, 2772, 252);

  cmdOk = new QPushButton("Dovra", this);
  cmdOk->setFont(ScreenFont(FontSpec{"MS Sans Serif", 18, true, false}));
  // The right edge is 1560 + 1332 = 2892 twips, the same as that of the labels below, 120 + 2772,
  // which leaves 204 of the 3096 twips of width as margin.
  PlaceTwips(cmdOk, 1560, 600, 1332, 612);
  // As the default button it also answers Enter.
  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &frmDovraInfo::cmdOk_Click);

  move(TwipsToPixelsX(4044), TwipsToPixelsY(2964));
  setFixedSize(TwipsToPixelsX(3096), TwipsToPixelsY(3540));
}

void frmDovraInfo::RunModal() { exec(); }

void frmDovraInfo::cmdOk_Click() { accept(); }

// Escape and the close button press cmdOk, the box's cancel button.
void frmDovraInfo::reject() { cmdOk->click(); }

}  // namespace dovra
