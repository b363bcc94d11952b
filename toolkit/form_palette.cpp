/*
 * Builds a palette from one light grey, letting Qt derive the remaining shades, then overrides
 * single roles.
 */
#include "toolkit/form_palette.h"

#include <QColor>

namespace dovra {

namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kDisabledGrey(128, 128, 128);

}  // namespace

QPalette GreyFormPalette(const QPalette& desktop) {
  QPalette grey(kLightGrey, kLightGrey);  // dark text on a light window, white boxes
  // A palette keeps its colours per group, so each role is set in all three; otherwise an inactive
  // or disabled widget would show the derived shade.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText, QPalette::Link,
                                           QPalette::LinkVisited, QPalette::ToolTipBase, QPalette::ToolTipText}) {
      grey.setColor(group, role, desktop.color(group, role));
    }
    grey.setColor(group, QPalette::Base, Qt::white);
    grey.setColor(group, QPalette::AlternateBase, Qt::white);
    grey.setColor(group, QPalette::PlaceholderText, kDisabledGrey);
  }
  // Only the Disabled group is touched, so captions of enabled widgets keep their dark text.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    grey.setColor(QPalette::Disabled, role, kDisabledGrey);
  }
  return grey;
}

}  // namespace dovra
