#pragma once
// The texts of the special backup dialog, decided without a window: the date label, the
// insert questions of its three runs and the questions about a wrong label or a missing
// directory. Lines are separated by CR, some by a tab.

#include <string>

namespace dovra {

struct ClockTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

// "Today is " + " " + mm-dd-yyyy + four blanks + hh:mm:ss (24 hours).
std::string DateLabelText(const ClockTime& now);

// The disk label that belongs to a backup directory: its last name.
std::string DirName(const std::string& dir);

// Hard disk to floppy: "Backing up directory", the directory, an empty line, "Please insert
// disk " + tab + seven blanks + its last name.
std::string ToFloppyQuestion(const std::string& dir);
// Floppy to hard disk: "Backing up disk " + tab + last name, "to directory" + tab + the
// directory, an empty line, "Please insert disk " + tab + last name.
std::string FromFloppyQuestion(const std::string& dir);
// Hard disk to ZIP drive, six lines ending in tab + last name.
std::string ToZipQuestion(const std::string& dir);
inline constexpr const char* kToZipTitle = "Backing up to ZIP drive";

// The floppy's label differs from the last name (case counts): three lines ending in
// "Proceed anyway?".
std::string WrongLabelQuestion(const std::string& label, const std::string& dirName);

// A directory of the list that is gone, told before its disk is asked for; the run goes on.
std::string MissingSourceText(const std::string& dir);
// A hard-disk directory to restore into that is gone: Yes creates it, No skips it.
std::string MissingTargetQuestion(const std::string& dir);

// "-->  ZIP  " + the ZIP drive letter, and the letter + ":" of its frame (without a ZIP
// drive the letter is empty).
std::string ZipButtonCaption(const std::string& zipLetter);
std::string ZipFrameCaption(const std::string& zipLetter);

}  // namespace dovra
