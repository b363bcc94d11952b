#pragma once
// The height a line of text needs in a box that draws it vertically centred.

class QFontMetrics;

namespace dovra {

// The font's height, and twice what an accented capital ("Ä", "Å", "É") reaches above the
// font's ascent: small sizes of DejaVu Sans put the dots of "Ä" a pixel or two above it, and
// a box of the font's height cuts them off.
int CentredLineHeight(const QFontMetrics& metrics);

}  // namespace dovra
