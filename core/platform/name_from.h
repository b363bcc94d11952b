#pragma once

namespace dovra {

// Where the names of a DOS path come from, which decides whether a name in another case
// than the disk's may stand for the disk's. README and readme are two files: only a name
// a person typed may find the other.
enum class NameFrom {
  // The disk's own names: a listing, a walk, a folder the tree or a look-up spelled as the
  // disk does, a file Dovra names itself. Every name is taken as it is.
  kListing,
  // The path a copy, move, rename, backup or new folder is to write: every name as it is,
  // and where a disk that folds case itself (FAT) holds the last name in another spelling,
  // that entry is another file's (seen kTaken), never this name's.
  kTarget,
  // Typed by a person or read from a stored file (a typed path, BAC.DIR, a tree cache
  // line, the command line): a name missing as written finds the disk's only name that
  // differs from it in case alone (any letter, not ASCII alone).
  kTyped,
};

}  // namespace dovra
