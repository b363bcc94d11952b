#pragma once
// The Copy and Move commands of the main window and their engine.

#include "core/selection.h"

class QWidget;

namespace dovra {

class MainWindowPort;

// Copies the selected files to a directory the user picks in the selector; "No file
// selected!" when nothing is selected. Afterwards the tree's drive and directory are
// current again and its drive button pressed.
void mnuCopy_Click(MainWindowPort& window);
// The same as a move; the list is read anew afterwards, so the moved files leave it.
void mnuMove_Click(MainWindowPort& window);

// Copies (or moves) the files of `selection` to a target the user picks in the selector,
// asking before an existing target is replaced and, when the selection might not fit,
// before a file that does not fit. Each file is taken as the selection describes it: only
// its target is looked up. Each file that cannot be copied or moved (refused, vanished, its
// target folder gone, a full disk) is reported and the run goes on; a move never replaces a
// target. Leaves the target as the window's LastTargetDir (empty when the selector was
// cancelled) and the status line, flood bar and pointer as before.
void CopyMoveFiles(MainWindowPort& window, const Selection& selection, bool move);

// Centres `dialog` over `owner`, or on the screen when the owner is not larger in both
// directions (CenteredPlace, in twips).
void CenterOver(QWidget& dialog, const QWidget& owner);

}  // namespace dovra
