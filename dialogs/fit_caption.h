#pragma once
// Captions drawn in this system's faces are wider than in the design's: a caption that does
// not fit its control is drawn smaller instead of being cut.

class QWidget;

namespace dovra {

// Lowers the font of `control` (a label, check box or button with a caption) half a point at
// a time, down to 6 points, until its caption fits its width, and puts the caption in its tip
// when it had to. Call it after the control has its caption, font and place.
void FitCaption(QWidget* control);

}  // namespace dovra
