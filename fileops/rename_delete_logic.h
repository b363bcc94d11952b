#pragma once
// The texts of Rename and Delete, which need no widget.

#include <string>

namespace dovra {

// "Please enter new filename for", CR, the name.
std::string RenamePrompt(const std::string& name);
// A rename that did not happen names both files and the platform's reason.
std::string RenameFailureMessage(const std::string& name, const std::string& newName, const std::string& reason);
// "Deleting" + the count with a leading blank + " files ?", also for one file.
std::string DeleteQuestion(int count);
// The full path, CR, "is read only! ", CR, "Delete ?".
std::string ReadOnlyQuestion(const std::string& path);

inline constexpr const char* kUnexpectedDeleteError = "An unexspected error occurred! Sorry !!";

}  // namespace dovra
