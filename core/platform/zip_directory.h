#pragma once
// The entries stored in a ZIP archive, read from its central directory (and, for a link, the
// few bytes of its target). Dovra reads nothing else of an archive; zip and unzip do the
// packing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

// One entry of the central directory.
struct ZipStoredEntry {
  // The name for people, in UTF-8: as stored when the entry says it is UTF-8 (flag bit 11);
  // else the Info-ZIP Unicode Path (extra field 0x7075) when its checksum matches the stored
  // name; else the stored bytes read as code page 437 (the DOS code page ZIP names default
  // to), except that a name made on a system other than DOS, OS/2 or Windows that is valid
  // UTF-8 stays as it is.
  std::string name;
  // The name unzip matches patterns against and writes: the Unicode Path where it is taken,
  // else the stored bytes (unzip turns code page 437 into a one-byte character set, byte for
  // byte).
  std::string unzipName;
  size_t storedNameBytes = 0;  // the length of the name as the header stores it
  bool isLink = false;         // a symbolic link: its Unix mode says so
  // A link's target, when it can be read: stored or deflated, not encrypted, at most 4096
  // bytes. nullopt for a link whose target cannot be read, and for any other entry.
  std::optional<std::string> linkTarget;

  bool operator==(const ZipStoredEntry&) const = default;
};

// The entries of the central directory held in `archive` (the whole file's bytes), the last
// entry first. The end record is found also behind an archive comment; the directory is
// walked forwards by its own length fields (name, extra field, comment), so extra fields,
// comments, long names and folders ("SUB/") come out as stored. An entry whose header does
// not end where the next header (or the directory) begins, and whose local header does not
// hold the same name, is damaged and left out; the walk goes on at the next header's
// signature. A damaged or truncated archive gives the entries that can be read, or none;
// nothing is read outside `archive`.
std::vector<ZipStoredEntry> ZipEntriesLastFirst(std::string_view archive);

// The same entries read from the file at the DOS path `archivePath`: its tail, its central
// directory and the data of its links are read, nothing else. Throws DosError when the file
// cannot be opened or read.
std::vector<ZipStoredEntry> ZipEntriesLastFirstOfFile(const std::string& archivePath);

// The names for people (ZipStoredEntry::name) of the entries above.
std::vector<std::string> ZipNamesLastFirst(std::string_view archive);
std::vector<std::string> ZipNamesLastFirstOfFile(const std::string& archivePath);

// True for a stored name that would land outside the folder it is unpacked into: one that
// starts at a root or holds a ".." part. Backslashes count as separators too, as unzip
// reads them in archives made on DOS.
bool NameLeavesTheFolder(std::string_view name);

// The entries that, unpacked into the host folder `hostFolder`, would land or lead outside
// it, in the order given: those whose unzipName leaves it, and links whose target leaves it
// when followed through the links the archive makes and those already in the folder on the
// disk (a link to "." makes "l/.." its parent), is absolute, goes round in circles, or
// cannot be read. A backslash is taken both ways, as part of a name and as a separator.
std::vector<ZipStoredEntry> EntriesLeadingOutside(const std::vector<ZipStoredEntry>& entries,
                                                  const std::string& hostFolder);

}  // namespace dovra
