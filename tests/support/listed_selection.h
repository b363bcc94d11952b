#pragma once
// Selections as a listing of their folder would give them, for tests that hand files to a
// command's engine directly.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/platform/file_ops.h"
#include "core/selection.h"
#include "core/text_helpers.h"

namespace dovra::testing {

// `names` of `folder` in that order, each as FindFile describes it (hidden and system files
// too); a name the folder lacks fails the test and is left out.
inline Selection ListedSelection(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<DirEntry> files;
  for (const std::string& name : names) {
    const std::optional<DirEntry> file =
        FindFile(DirectoryForm(folder) + name, NameFrom::kListing, kAttrHidden | kAttrSystem);
    if (file) {
      files.push_back(*file);
    } else {
      ADD_FAILURE() << name << " is not in " << folder;
    }
  }
  return Selection(folder, std::move(files));
}

}  // namespace dovra::testing
