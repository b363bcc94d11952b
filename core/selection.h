#pragma once
// The files a command works on, carried as the listing of their folder read them, so that
// nothing about a source need be asked of the disk again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/file_ops.h"

namespace dovra {

class Selection {
 public:
  Selection() = default;
  // `folder`: a DOS path as the tree writes it (C:\WORK; a root as C:\). `files`: each file
  // as the folder's listing described it (the name as the disk spells it, size, time,
  // attributes), in list order.
  // `onFat`: whether the folder lies on FAT media, where the listing found out.
  Selection(std::string folder, std::vector<DirEntry> files, std::optional<bool> onFat = std::nullopt);

  const std::string& folder() const { return folder_; }
  const std::vector<DirEntry>& files() const { return files_; }
  size_t size() const { return files_.size(); }
  bool empty() const { return files_.empty(); }
  // The sum of the files' sizes.
  uint64_t bytes() const { return bytes_; }
  // Whether the folder lies on FAT media (as IsOnFatMedia tells) when it was listed;
  // nullopt when the listing did not say.
  std::optional<bool> onFat() const { return onFat_; }

 private:
  std::string folder_;
  std::vector<DirEntry> files_;
  uint64_t bytes_ = 0;
  std::optional<bool> onFat_;
};

}  // namespace dovra
