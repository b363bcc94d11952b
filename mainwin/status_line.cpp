/*
 * Builds display texts and a program's command line from values the caller has already gathered;
 * the functions keep no state and do not touch the disk. The runs of blanks inside the literals
 * are part of the layout the user sees.
 */
#include "mainwin/status_line.h"

#include "core/platform/case_fold.h"

namespace dovra {

std::string StatusLineText(int64_t entries, int64_t listTotal, int64_t selected, int64_t selectedBytes,
                           int64_t freeBytes, int64_t totalBytes) {
  return CountText(entries) + " file(s):  " + GroupDigits(listTotal) + " bytes          " + CountText(selected) +
         " Selected: " + GroupDigits(selectedBytes) + "              Free: " + GroupDigits(freeBytes) + " / " +
         GroupDigits(totalBytes);
}

std::string FileInformationText(const std::string& dir, const std::string& name, const FileInfo& info,
                                const std::string& linkTarget) {
  std::string text = "PATH:      " + dir + "\r" +
                     "NAME:     " + name + "\r" +
                     "LEN :       " + info.size + " bytes" + "\r" +
                     "DATE:     " + info.date + "\r" +
                     "TIME:      " + info.time + "\r" +
                     "ATTR.:    " + info.attributes;
  if (!linkTarget.empty()) text += "\rLINK:      -> " + linkTarget;
  return text;
}

std::string NotShownCaption(size_t count, bool brief) {
  // The blank belongs to the word, so the brief form has no double blank: "1 not shown" beside "1
  // file not shown".
  const std::string what = brief ? "" : count == 1 ? " file" : " files";
  return std::to_string(count) + what + " not shown";
}

bool IsProgramName(const std::string& name) {
  // A name under three characters is taken whole; size() - 3 would wrap around there and make
  // substr throw.
  const std::string last = UpperAscii(name.substr(name.size() < 3 ? 0 : name.size() - 3));
  return last == "EXE" || last == "COM" || last == "BAT";
}

std::string ProgramCommandLine(const std::string& treePath, const std::string& name) {
  // Three characters means a root: "C:\" is cut to "C:", which avoids a doubled backslash in
  // "C:\X.EXE".
  const std::string dir = treePath.size() == 3 ? treePath.substr(0, 2) : treePath;
  return dir + "\\" + name;
}

}  // namespace dovra
