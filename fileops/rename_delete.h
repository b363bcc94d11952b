#pragma once
// The Rename and Delete commands of the main window.

#include "core/selection.h"

namespace dovra {

class MainWindowPort;

// Offers a new name for each selected file in turn, relative to the shown directory (so a
// name with another folder moves the file there). An empty answer, or the name unchanged,
// leaves the file. A name that exists is never replaced: as with an invalid name or a
// refused rename, a message names both files and the next file is offered. The list is
// read anew at the end. "No file selected!" when nothing is selected.
void mnuRename_Click(MainWindowPort& window);

// Deletes the selected files after one question, then reads the list anew. "No file
// selected!" when nothing is selected.
void mnuDelete_Click(MainWindowPort& window);

// Asks once and deletes each file of `selection` as the one file its name stands for (never
// a pattern; a symbolic link itself, not what it points to). With gDeleteToTrash each file
// goes to the trash of its disk instead; where the disk has none or it cannot take the file,
// the file is deleted for good. A read-only file is asked about: OK clears its attributes
// and tries again, Cancel leaves it. Any other failure ends the run with an
// apology; the files after it stay. The status line and flood bar are put back at the end.
void DeleteFiles(MainWindowPort& window, const Selection& selection);

}  // namespace dovra
