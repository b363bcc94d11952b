#pragma once
// A test's look inside the main window: the controls and state that the window keeps to
// itself, for tests that must see or drive a widget.

#include <cstdint>
#include <string>
#include <vector>

#include "mainwin/frm_dovra.h"

namespace dovra {

struct frmDovraProbe {
  explicit frmDovraProbe(frmDovra& form) : form(form) {}

  // The names and sizes of the list's entries, same index.
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const DirEntry& e : form.ListEntries) names.push_back(e.name);
    return names;
  }
  std::vector<int64_t> FileSizes() const {
    std::vector<int64_t> sizes;
    for (const DirEntry& e : form.ListEntries) sizes.push_back(static_cast<int64_t>(e.size));
    return sizes;
  }

  // The index of the entry of `name`; -1 when the list has none.
  int IndexOf(const std::string& name) const {
    for (size_t i = 0; i < form.ListEntries.size(); ++i) {
      if (form.ListEntries[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  frmDovra& form;
};

}  // namespace dovra
