#include "core/platform/file_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/host_path.h"
#include "core/platform/platform.h"
#include "core/platform/target_folder.h"
#include "core/platform/temp_files.h"

namespace dovra {

namespace {

[[noreturn]] void Fail(int number, const std::string& text) { throw DosError(number, DosErrorText(number) + ": " + text); }

// One side of a copy: the DOS path as the user wrote it, made absolute, and its host path.
struct Place {
  std::string dos;
  std::string host;
  HostLookup::Seen seen = HostLookup::Seen::kUnknown;
  struct stat st {};     // seen kFound: the lstat of `host`
  HostLookup::Holder holder = HostLookup::Holder::kTwin;  // seen kTaken: whose the entry is
  std::string diskName;  // seen kTaken by a twin: the name the disk holds instead
};

// `readyDrive`: the letter of a drive found ready already in this call, not asked again.
Place Locate(const std::string& dosPath, NameFrom from, char readyDrive = '\0') {
  Place p;
  p.dos = platform().Absolute(dosPath);
  if (p.dos[0] != readyDrive) platform().RequireReady(p.dos);
  HostLookup look = platform().LookUpHost(p.dos, from);
  p.host = std::move(look.host);
  p.seen = look.seen;
  p.st = look.st;
  p.holder = look.holder;
  p.diskName = std::move(look.diskName);
  return p;
}

void RequireTargetFolder(const Place& target) {
  struct stat st {};
  if (stat(HostParent(target.host).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    ThrowDosError(kErrPathNotFound, target.dos);
  }
}

// The source as the look-up found it: a file there (not a link) is not asked again.
SourceFile SourceOf(const Place& source) {
  const bool seenFile = source.seen == HostLookup::Seen::kFound && !S_ISLNK(source.st.st_mode);
  return {source.dos, source.host, seenFile ? source.st.st_mode : 0};
}

// A copy of one file on the UI thread: the window stays live between chunks.
CopyControl YieldingBetweenChunks() {
  CopyControl control;
  control.betweenChunks = [] { platform().ui().Yield(); };
  return control;
}

// Copies the file `srcDosPath` to the absolute DOS path `targetDos` through a
// TargetFolder of its folder, replacing an existing target only when `replace`.
void CopyTo(const std::string& srcDosPath, const std::string& targetDos, bool replace) {
  const size_t sep = targetDos.find_last_of('\\');
  const std::string name = targetDos.substr(sep + 1);
  if (name.empty()) Fail(kErrPathFileAccess, targetDos + " is a folder");
  TargetFolder folder(sep == 2 ? targetDos.substr(0, 3) : targetDos.substr(0, sep), name);
  const Place source = Locate(srcDosPath, NameFrom::kListing, targetDos[0]);
  (void)folder.CopyInto(SourceOf(source), folder.Look(name), replace, YieldingBetweenChunks());
}

// A new name that differs from the old only in case: through a free temporary name, as a
// file system that ignores case sees both names as one.
void RenameCaseOnly(const Place& source, const std::string& newHost) {
  std::string temp = HostParent(source.host) + "/." + HostName(newHost) + ".case-" + std::to_string(getpid());
  if (int err = RenameNoReplace(source.host, temp)) ThrowFromErrno(err, source.dos, source.host);
  if (rename(temp.c_str(), newHost.c_str()) != 0) {
    const int err = errno;
    rename(temp.c_str(), source.host.c_str());
    ThrowFromErrno(err, source.dos);
  }
}

void MoveAcrossFileSystems(const Place& source, const Place& target) {
  struct stat st {};
  if (lstat(source.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fail(kErrPathFileAccess, source.dos + " is a folder and cannot be moved to another file system");
  }
  CopyTo(source.dos, target.dos, false);
  if (unlink(source.host.c_str()) != 0) FailUndeletedSource(source.dos, target.dos, errno);
}

}  // namespace

void FileCopy(const std::string& srcDosPath, const std::string& dstDosPath) {
  CopyTo(srcDosPath, platform().Absolute(dstDosPath), true);
}

void RemoveCopyLeftovers(const std::string& dosDir) {
  try {
    const std::string host = platform().ToHost(platform().Absolute(dosDir), NameFrom::kListing);
    struct stat st {};
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTempLeftovers(host, st.st_dev);
  } catch (const DosError&) {
  }
}

void MoveFile(const std::string& srcDosPath, const std::string& dstDosPath) {
  const Place source = Locate(srcDosPath, NameFrom::kListing);
  const Place target = Locate(dstDosPath, NameFrom::kTarget, source.dos[0]);
  struct stat src {};
  if (lstat(source.host.c_str(), &src) != 0) ThrowFromErrno(errno, source.dos, source.host);
  RequireTargetFolder(target);
  const bool sameFolder = HostParent(target.host) == HostParent(source.host);
  struct stat existing {};
  if (target.seen == HostLookup::Seen::kTaken || lstat(target.host.c_str(), &existing) == 0) {
    // Where the disk folds case, the source itself holds the new name in its old spelling.
    const bool caseOnly = sameFolder && target.host != source.host &&
                          (target.seen == HostLookup::Seen::kTaken ? target.diskName == HostName(source.host)
                                                                   : IsSameFile(src, existing));
    if (!caseOnly && target.seen == HostLookup::Seen::kTaken) {
      Fail(kErrFileExists, target.dos + TakenText(target.holder, target.diskName));
    }
    if (!caseOnly) ThrowDosError(kErrFileExists, target.dos);
    RenameCaseOnly(source, target.host);
    return;
  }
  const int err = RenameNoReplace(source.host, target.host);
  if (err == 0) return;
  if (err == EXDEV) return MoveAcrossFileSystems(source, target);
  if (err == EEXIST) ThrowDosError(kErrFileExists, target.dos);
  ThrowFromErrno(err, source.dos, source.host);
}

}  // namespace dovra
