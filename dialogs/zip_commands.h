#pragma once
// The ZIP commands of the File menu: Zip packs the selected files with PKZIP into an
// archive the user names; Unzip lists the first selected archive's names, asks, and has
// PKUNZIP unpack it into a directory the user picks. Both start the program and go on.

#include <string>
#include <vector>

#include "core/platform/programs.h"
#include "core/selection.h"

namespace dovra {

class MainWindowPort;

// The list file PKZIP reads its names from, in the current directory.
inline constexpr const char* kZipListFile = "$temp.tmp";

// The archive proposed for the first selected file: its name up to the first dot, ".zip"
// (README.TXT gives README.zip, NOTES gives NOTES.zip).
std::string ProposedZipName(const std::string& firstName);

// The lines of the list file: the selection's folder (with a backslash, a root as it is)
// and each of its files' names, first to last.
std::vector<std::string> ZipListLines(const Selection& selection);

// "<name> contains  N files : ", a carriage return, then for each of names[1..count] a
// carriage return, six blanks and the name, then two carriage returns and "Do you want to
// extract them ?".
std::string UnzipQuestion(const std::string& firstName, const std::vector<std::string>& names, int count);

// The message after zip or unzip ended in failure: the archive and the program's reason
// (its exit code when it gave none).
std::string ArchiveFailedText(const std::string& archive, const std::string& reason, int exitCode);

// What the user is told of the entries PKUNZIP leaves out (HostCommand::leftOut): the
// archive, the target and each entry on a line of its own.
std::string LeftOutMessage(const std::string& archive, const std::string& target,
                           const std::vector<std::string>& leftOut);

void mnuZip_Click(MainWindowPort& window);
void mnuUnzip_Click(MainWindowPort& window);

}  // namespace dovra
