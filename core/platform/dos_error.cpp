/*
 * Turns an errno or an error number into the exception every failed operation throws. Two constant
 * tables drive it, errno to number and number to text, and both lookups have a fallback, so no
 * input is left without a number or a text. ThrowFromErrno runs through both tables and adds the
 * path and the host's own reason; ThrowDosError starts from a number and needs only the second.
 */
#include "core/platform/dos_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <iterator>

namespace dovra {

namespace {

struct ErrnoMapping {
  int err;
  int number;
};

// Every errno Dovra maps, in one place. Anything else is a path/file access error.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, kErrFileNotFound},     {ENOTDIR, kErrPathNotFound},   {EEXIST, kErrFileExists},
    {ENOTEMPTY, kErrPathFileAccess}, {ENOSPC, kErrDiskFull},       {EDQUOT, kErrDiskFull},
    {EFBIG, kErrDiskFull},          {EACCES, kErrPermissionDenied}, {EPERM, kErrPermissionDenied},
    {EROFS, kErrPermissionDenied},  {ETXTBSY, kErrPermissionDenied}, {ENOMEDIUM, kErrDiskNotReady},
    {ENXIO, kErrDiskNotReady},      {ENODEV, kErrDiskNotReady},    {EIO, kErrDiskNotReady},
    {ESTALE, kErrDiskNotReady},     {ENOTCONN, kErrDiskNotReady},  {EHOSTDOWN, kErrDiskNotReady},
    {EBUSY, kErrPathFileAccess},    {EISDIR, kErrPathFileAccess},  {ENAMETOOLONG, kErrPathFileAccess},
    {EINVAL, kErrPathFileAccess},   {EXDEV, kErrPathFileAccess},   {ELOOP, kErrPathFileAccess},
};

struct NumberText {
  int number;
  const char* text;
};

constexpr NumberText kNumberTexts[] = {
    {kErrFileNotFound, "File not found"},       {kErrFileExists, "File already exists"},
    {kErrDiskFull, "Disk full"},                {kErrPermissionDenied, "Permission denied"},
    {kErrDiskNotReady, "Disk not ready"},       {kErrPathFileAccess, "Path/File access error"},
    {kErrPathNotFound, "Path not found"},
};

// An empty path, or a bare name with no folder in it, gives false, so a caller without a host path
// keeps "File not found". Any failure of stat counts as missing, and so does a parent that is no
// folder.
bool ParentFolderMissing(const std::string& hostPath) {
  if (hostPath.empty()) return false;
  std::filesystem::path parent = std::filesystem::path(hostPath).parent_path();
  struct stat st {};
  return !parent.empty() && (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode));
}

}  // namespace

DosError::DosError(int number, const std::string& message) : std::runtime_error(message), number_(number) {}

int DosErrorNumberFromErrno(int err) {
  for (const ErrnoMapping& m : kErrnoTable) {
    if (m.err == err) return m.number;
  }
  // EMFILE, for example, has no row and becomes 75.
  return kErrPathFileAccess;
}

std::string DosErrorText(int number) {
  for (const NumberText& t : kNumberTexts) {
    if (t.number == number) return t.text;
  }
  // A number without a row, say 5, reads "Error 5".
  return "Error " + std::to_string(number);
}

void ThrowFromErrno(int err, const std::string& dosPath, const std::string& hostPath) {
  int number = DosErrorNumberFromErrno(err);
  // ENOENT for /mnt/a/b.txt is 53 while /mnt/a exists and 76 when it does not. The stat behind
  // this may overwrite errno, but `err` is a copy, so the reason added below stays that of the
  // failed operation.
  if (number == kErrFileNotFound && ParentFolderMissing(hostPath)) number = kErrPathNotFound;
  std::string message = DosErrorText(number);
  if (!dosPath.empty()) message += ": " + dosPath;
  // The host's reason only where it says more than the DOS text ("Permission denied" twice).
  if (strcasecmp(std::strerror(err), DosErrorText(number).c_str()) != 0) message += "\r(" + std::string(std::strerror(err)) + ")";
  throw DosError(number, message);
}

void ThrowDosError(int number, const std::string& dosPath) {
  std::string message = DosErrorText(number);
  if (!dosPath.empty()) message += ": " + dosPath;
  throw DosError(number, message);
}

}  // namespace dovra
