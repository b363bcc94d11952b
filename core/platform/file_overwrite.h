#pragma once
// Replacing a file in place, for a disk with room for the growth of a file but not for a
// whole second copy beside the old one.

#include <string>

#include "core/platform/dos_error.h"

namespace dovra {

// The failure of FileOverwrite once writing had begun: the old target is no longer whole.
class OverwriteFailed : public DosError {
 public:
  using DosError::DosError;
};

// Writes the source's bytes over the existing target file from its first byte on, cuts it
// to the source's length and gives it the source's modification time and permissions; on a
// removable drive the data is flushed to the medium. Needs free space only for what the
// file grows. While it is written the file is under a temporary name beside it
// (".NAME.dovra-XXXXXX", as FileCopy's), and takes its name back only when complete: a kill
// or a power cut in the middle leaves no file of the target's name, so it is due again,
// and a leftover that the next copy into the folder removes (RemoveCopyLeftovers, which
// this runs first too). Refused before anything is written, the target untouched: a
// missing source (53) or target (53; 76 for its folder), either side not a regular file or
// the same file, a read-only target (75), a drive that is not ready (71), a target that a
// disk folding case keeps under another spelling (58): DosError. Once
// writing has begun, a failure (disk full: 61, medium gone, a write, flush or close that
// fails, a source cut short while it was read) removes the damaged copy, so that nothing
// of the target's name is left, and throws OverwriteFailed. The source is never changed.
void FileOverwrite(const std::string& srcDosPath, const std::string& dstDosPath);

}  // namespace dovra
