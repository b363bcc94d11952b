#pragma once
// The numbered errors every file operation fails with, mapped from errno.

#include <stdexcept>
#include <string>

namespace dovra {

enum DosErrorNumber : int {
  kErrFileNotFound = 53,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrPermissionDenied = 70,
  kErrDiskNotReady = 71,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

// A failed platform operation: the number callers test, and a message a user understands
// (the operation's reason and the DOS path it concerns).
class DosError : public std::runtime_error {
 public:
  DosError(int number, const std::string& message);
  int number() const { return number_; }

 private:
  int number_;
};

// The error number for an errno value (one table holds every mapping).
// ENOENT maps to 53; callers that know a folder of the path is missing use 76.
int DosErrorNumberFromErrno(int err);

// The short text of a number: "File not found", "Disk full", ...
std::string DosErrorText(int number);

// Throws DosError for errno `err`: the message names the number's text, the system's
// reason and `dosPath`. ENOENT becomes 76 when `dosPath`'s folder does not exist either
// (`hostPath` is checked for that).
[[noreturn]] void ThrowFromErrno(int err, const std::string& dosPath, const std::string& hostPath = {});

// Throws DosError(number) with the standard text of the number and `dosPath`.
[[noreturn]] void ThrowDosError(int number, const std::string& dosPath);

}  // namespace dovra
