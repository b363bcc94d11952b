#pragma once
// Which entry of a folder a name stands for when the disk has it in another case only.
// Answering means knowing every name of the folder; reading a folder of 10,000 names for
// each new file copied into it would make copying slow down with the folder. So the names
// of the last folders asked are kept, indexed by their case-folded form, and kept true by
// inotify: every change another program (or Dovra) makes there arrives as an event before
// the next question is answered. Where the kernel cannot report every change (a network
// or FUSE file system, no inotify, a lost event), the folder is read for every question.
// A watch never keeps a disk busy: it can still be unmounted.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dovra {

class CaseTwins {
 public:
  CaseTwins();
  ~CaseTwins();
  CaseTwins(const CaseTwins&) = delete;
  CaseTwins& operator=(const CaseTwins&) = delete;

  // The one entry of `hostDir` other than `name` that differs from it in case alone (any
  // letter: case_fold.h); nullopt when there is none or more than one (A.TXT beside a.TXT:
  // neither is meant by a.txt), or the folder cannot be read. `folderFound` tells whether
  // `hostDir` is a folder there.
  std::optional<std::string> OnlyTwinOf(const std::string& hostDir, const std::string& name, bool& folderFound);

  // The names of `hostDir` that differ from `name` in case alone or not at all (`name`
  // itself among them when the folder holds it), in no order; nullopt when the folder is
  // missing or cannot be read. `folderFound` as for OnlyTwinOf.
  std::optional<std::vector<std::string>> NamesLike(const std::string& hostDir, const std::string& name,
                                                    bool& folderFound);

  // Where `name` and another spelling of it both reach an entry of `hostDir`: the name the
  // folder holds instead of `name` (a disk folding case finds its twin for it), empty when
  // it holds none that can be told; nullopt when the folder holds `name` itself or cannot
  // be read.
  std::optional<std::string> SpellingHeldInstead(const std::string& hostDir, const std::string& name);

  // Case-folded name -> the folder's names that fold to it.
  using NameIndex = std::unordered_map<std::string, std::vector<std::string>>;

 private:
  struct Folder {
    dev_t device = 0;
    ino_t inode = 0;
    int watch = -1;
    uint64_t lastUse = 0;
    NameIndex byFolded;
  };

  void ApplyEvents();
  void Forget(const std::string& hostDir);
  // The kept names of the folder `st` describes at `hostDir`, or null.
  Folder* Watched(const std::string& hostDir, const struct stat& st);
  // Watches and reads the open folder `dirFd` at `hostDir`; null when it cannot be watched.
  Folder* StartWatching(const std::string& hostDir, int dirFd, const struct stat& st);

  int inotify_ = -1;
  uint64_t uses_ = 0;
  std::unordered_map<std::string, Folder> folders_;  // by host path
};

}  // namespace dovra
