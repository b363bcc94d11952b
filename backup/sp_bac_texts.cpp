/*
 * Builds each text of the special backup from its arguments alone, with DirName giving the disk
 * name that the insert questions ask for.
 */
#include "backup/sp_bac_texts.h"

#include <cstdio>

#include "core/text_helpers.h"

namespace dovra {

std::string DateLabelText(const ClockTime& now) {
  char text[64];
  // March 7, 1998 at five past two in the afternoon gives "03-07-1998    14:05:00", 22 characters;
  // snprintf would cut a longer text at the buffer's end.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d    %02d:%02d:%02d", now.month, now.day, now.year, now.hour,
                now.minute, now.second);
  return std::string("Today is ") + " " + text;
}

// C:\DATA\LETTERS gives LETTERS, which RestoreFromFloppy also compares with the volume label.
std::string DirName(const std::string& dir) { return LastField(dir, "\\"); }

std::string ToFloppyQuestion(const std::string& dir) {
  return "Backing up directory\r" + dir + "\r\rPlease insert disk \t       " + DirName(dir);
}

std::string FromFloppyQuestion(const std::string& dir) {
  const std::string name = DirName(dir);
  return "Backing up disk \t" + name + "\rto directory\t" + dir + "\r\rPlease insert disk \t" + name;
}

std::string ToZipQuestion(const std::string& dir) {
  return "Backing up directory\r" + dir + "\r\rPlease insert ZIP disk containing directory\r\r\t" + DirName(dir);
}

std::string WrongLabelQuestion(const std::string& label, const std::string& dirName) {
  return "The disk label in your drive is " + label + ". This is not correct!\rIt should be " + dirName +
         "\rProceed anyway?";
}

std::string MissingSourceText(const std::string& dir) {
  return dir + "\rdoes not exist!\r\rThis directory is left out.";
}

std::string MissingTargetQuestion(const std::string& dir) {
  return dir + "\rdoes not exist on the hard disk!  Do you want me to create it?";
}

// Letter E gives "-->  ZIP  E"; an empty letter leaves the two blanks at the end.
std::string ZipButtonCaption(const std::string& zipLetter) { return "-->  ZIP  " + zipLetter; }

// An empty letter leaves just the colon.
std::string ZipFrameCaption(const std::string& zipLetter) { return zipLetter + ":"; }

}  // namespace dovra
