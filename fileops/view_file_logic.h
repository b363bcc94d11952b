#pragma once
// What the file viewer decides without a window: the text of a file as its panes show it,
// and the sizes of the panes for the window's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mainwin/window_layout.h"

namespace dovra {

// The most bytes of a file a pane is given; a longer file shows its beginning.
inline constexpr size_t kViewCapBytes = 16u << 20;

// UTF-8 text as it is (a leading byte-order mark dropped); anything else is taken as the
// Windows Western code page (1252) and given back as UTF-8. A sequence cut at the very end
// (a file shown only in part) does not make the text count as another code page.
std::string DecodeText(std::string_view bytes);

// Appends the lines of the file at the DOS path `path` to `text`, each after a carriage
// return and a line feed, so the result begins with an empty line and has no line break
// after its last line; an empty file adds nothing. Lines end in CR LF, LF or a lone CR.
// Only the first `cap` bytes are read: a longer file gets a last line saying it was cut.
// Throws DosError when the file cannot be read (53 missing, 75 a folder, FIFO or device,
// which are never opened for waiting).
void ReadTextFile(const std::string& path, std::string& text, size_t cap = kViewCapBytes);

// The line added after a file cut at `cap` of its `length` bytes.
std::string CutNotice(uint64_t length, size_t cap);

// The places of the viewer's panes and of the two buttons that follow them.
struct PaneLayout {
  TwipRect Text1;
  TwipRect Text2;
  int button3Left = 0;  // SSCommand1(3)
  int button1Left = 0;  // SSCommand1(1)
  bool operator==(const PaneLayout&) const = default;
};

// The sums for a window of the given outer size in twips, for one pane or two; tops and
// the sizes the sums leave alone keep `design`'s values. Never a negative width or height.
PaneLayout LayoutPanes(const PaneLayout& design, int windowWidth, int windowHeight, bool twoPanes,
                       int buttonHeight = 372, int buttonWidth = 372);

// The viewer's design: Text1 24, 444, 5292 x 7212; Text2 5460, 432, 5412 x 7212; button 3
// at 4872 and button 1 at 5520.
PaneLayout DesignPanes();

}  // namespace dovra
