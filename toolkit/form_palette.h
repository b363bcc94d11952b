#pragma once
// The colours of a form drawn as designed, whatever the desktop's.

#include <QPalette>

namespace dovra {

// A light grey form: grey window and buttons, black captions and text, white lists, trees and
// text boxes, grey captions where disabled; only the selection, link and tip colours stay
// the desktop's. Setting only the grey of the window on a dark desktop left light captions
// on grey and a dark tree beside a white list.
QPalette GreyFormPalette(const QPalette& desktop);

}  // namespace dovra
