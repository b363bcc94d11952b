#pragma once
// The Copy and Move commands of the main window and their engine.

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace dovra {

class frmDovra;

// The selected files of the main window as a command takes them (indexes from 1).
struct FileSelection {
  std::vector<std::string> names;
  std::vector<int64_t> sizes;
  int n = 0;
  int64_t total = 0;
};
// CollectSelected into `selection`; false after "No file selected!" when nothing is
// selected.
bool CollectForCommand(const frmDovra& form, FileSelection& selection);

// Copies the selected files to a directory the user picks in the selector; "No file
// selected!" when nothing is selected. Afterwards the tree's drive and directory are
// current again and its drive button pressed.
void mnuCopy_Click(frmDovra& form);
// The same as a move; the list is read anew afterwards, so the moved files leave it.
void mnuMove_Click(frmDovra& form);

// Copies (or moves) names[1..n] from sourceDir to a target the user picks in the
// selector, asking before an existing target is replaced and, when the selection might not
// fit, before a file that does not fit. sourceDir comes back in directory form. Each file
// that cannot be copied or moved (refused, vanished, its target folder gone, a full disk) is
// reported and the run goes on; a move never replaces a target. Leaves the target in
// form.LastTargetDir (empty when the selector was cancelled) and the status line, flood bar
// and pointer as before. sizes[i] give the estimate; total is their sum.
void CopyMoveFiles(frmDovra& form, const std::vector<std::string>& names, int n, const std::vector<int64_t>& sizes,
                   int64_t total, std::string& sourceDir, bool move);

// Centres `dialog` over `owner`, or on the screen when the owner is not larger in both
// directions (CenteredPlace, in twips).
void CenterOver(QWidget& dialog, const QWidget& owner);

}  // namespace dovra
