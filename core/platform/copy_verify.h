#pragma once
// Reading a copy back from its disk and comparing it with its source, for a backup that
// must know its copies are whole: removable media can take a write and still read back
// wrong (a worn floppy, a stick that says it flushed when it did not).

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace dovra {

// What reading a copy back found.
struct CopyCheck {
  enum class Result {
    kSame,              // every byte of the copy is the source's
    kDiffers,           // `offset`: the first byte that differs, or where the shorter file ends
    kTargetUnreadable,  // the copy could not be opened, flushed or read: `error`
    kSourceUnreadable,  // the source could not be opened or read: `error`
    kCancelled,         // a stop was asked (looked at before each block)
  };
  Result result = Result::kSame;
  uint64_t offset = 0;
  int error = 0;       // an errno; 0 where `why` says it alone (a drive not ready)
  std::string why;     // the reason of an unreadable side, as the platform words it
  // Not kSame: whether the copy now carries a time older than its source's (read back from
  // the disk), so that the next backup finds it older and copies it again; `agedTo` is
  // that time (seconds since the epoch).
  bool aged = false;
  int64_t agedTo = 0;
};

// Reads the copy `dstDosPath` just written from `srcDosPath` back from its medium and
// compares the two byte for byte. First the copy is flushed (fsync) and the cached pages of
// both files are dropped (POSIX_FADV_DONTNEED), so that both are read from their disks
// where the kernel allows it; then both are read in blocks of a few MiB. `stop` is looked
// at before each block.
//
// Every result but kSame leaves the copy with the oldest time its disk holds (FAT: 1980-01-01
// 00:00:00 local time; elsewhere the epoch, or 1980 where the file system takes no older),
// read back to check it holds (`aged`): the copy stays on the disk, and nothing else writes
// it after this, so the next backup copies it again. The source is only read.
// Both paths name their files exactly (NameFrom::kListing). Never throws: a drive that is
// not ready or a path no drive holds is an unreadable side. Asks the platform for the host
// paths, so it runs on the thread that owns the platform; VerifyHostCopy does the rest.
CopyCheck VerifyCopy(const std::string& srcDosPath, const std::string& dstDosPath, std::stop_token stop = {});

// The same for two host paths. Asks nothing of the platform (no drive table, no Ui), so it
// may run on a worker thread while the owner of the platform waits.
CopyCheck VerifyHostCopy(const std::string& srcHost, const std::string& dstHost, std::stop_token stop = {});

// The reason a backup's failure message gives for a check that did not find kSame: "the
// copy on the backup disk differs from the source", or which side could not be read and
// why; a copy that could not be aged says so too.
std::string CopyCheckReason(const CopyCheck& check);

// For tests: `hook` runs in VerifyCopy after the flush and the dropping of the cached pages
// and before the first read, with the copy's host path, as a disk that gives back other
// bytes than it took would; an empty function removes it. Not for the program itself.
void SetReadBackHookForTests(std::function<void(const std::string& dstHostPath)> hook);

}  // namespace dovra
