#pragma once
// The texts of the status line, the file information box and the program start.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text_helpers.h"

namespace dovra {

// " N file(s):  T bytes           S Selected: B              Free: F / X", counts as
// decimal text with the sign position in front, byte counts by GroupDigits.
std::string StatusLineText(int64_t entries, int64_t listTotal, int64_t selected, int64_t selectedBytes,
                           int64_t freeBytes, int64_t totalBytes);

// The six lines PATH, NAME, LEN, DATE, TIME and ATTR., joined by carriage returns; for a
// symbolic link (a non-empty target) a seventh, LINK, with what it points to.
std::string FileInformationText(const std::string& dir, const std::string& name, const FileInfo& info,
                                const std::string& linkTarget = {});

// The note of files the list cannot show: "3 files not shown" ("1 file not shown"), or
// briefly "3 not shown".
std::string NotShownCaption(size_t count, bool brief);

// Whether the last three characters, in upper case, are EXE, COM or BAT.
bool IsProgramName(const std::string& name);

// The command line that starts a program of the tree's directory: the directory (a root
// without its backslash), a backslash and the name.
std::string ProgramCommandLine(const std::string& treePath, const std::string& name);

}  // namespace dovra
