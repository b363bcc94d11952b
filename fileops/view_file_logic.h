#pragma once
// What the file viewer decides without a window: the text of a file as its panes show it,
// and the sizes of the panes for the window's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/text_file.h"
#include "fileops/view_text.h"
#include "mainwin/window_layout.h"

namespace dovra {

// The most bytes of a file a pane is given; a longer file shows its beginning.
inline constexpr size_t kViewCapBytes = 16u << 20;

// Where text lies in a buffer: bytes [begin, end).
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

// Makes `bytes` UTF-8 text in place and returns where the text lies in it. UTF-8 stays as
// it is (a leading byte-order mark is left out); anything else is taken as the Windows
// Western code page (1252) and turned into UTF-8, the buffer growing as needed. A sequence
// cut at the very end (a file shown only in part) is left out and does not make the text
// count as another code page. Throws std::bad_alloc and then leaves `bytes` as it was.
ByteRange DecodeText(ByteBuffer& bytes);

// Appends the lines of the file at the DOS path `path` to `text`, each as a line after its
// last line: appended to an empty text (one empty line), the text begins with an empty
// line; an empty file adds nothing. Lines end in CR LF, LF or a lone CR. Only the first
// `cap` bytes are read: a longer file gets a last line saying it was cut. Returns the stamp
// of the file as it was read. Throws DosError when the file cannot be read (53 missing,
// 75 a folder, FIFO or device, which are never opened for waiting), and leaves `text`
// alone.
FileStamp ReadTextFile(const std::string& path, ViewText& text, size_t cap = kViewCapBytes);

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
