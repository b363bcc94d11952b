/*
 * Builds the prompt, question and failure texts for renaming and deleting by plain joining, with a
 * carriage return between lines; names, paths, reasons and counts go in as they come.
 */
#include "fileops/rename_delete_logic.h"

namespace dovra {

std::string RenamePrompt(const std::string& name) { return "Please enter new filename for\r" + name; }

std::string RenameFailureMessage(const std::string& name, const std::string& newName, const std::string& reason) {
  return "I did not succeed renaming " + name + " to " + newName + "\r" + reason;
}

std::string DeleteQuestion(int count) { return "Deleting " + std::to_string(count) + " files ?"; }

std::string ReadOnlyQuestion(const std::string& path) { return path + "\ris read only! \rDelete ?"; }

}  // namespace dovra
