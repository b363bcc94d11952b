#pragma once
// The Copy and Move commands of the main window and their engine.

#include "core/selection.h"
#include "fileops/copy_move_run.h"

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
// by RunCopyMove, with the window's status line and flood bar as its progress and the
// window's closing as its stop. Leaves the target as the window's LastTargetDir (empty when
// the selector was cancelled: then nothing is done) and the status line, flood bar and
// pointer as before.
CopyMoveResult CopyMoveFiles(MainWindowPort& window, const Selection& selection, bool move);
// The same into `targetDir` (directory form), chosen already: the selector is not shown
// and LastTargetDir stays.
CopyMoveResult CopyMoveFilesTo(MainWindowPort& window, const Selection& selection, const std::string& targetDir,
                               bool move);

// Centres `dialog` over `owner`, or on the screen when the owner is not larger in both
// directions (CenteredPlace, in twips).
void CenterOver(QWidget& dialog, const QWidget& owner);

}  // namespace dovra
