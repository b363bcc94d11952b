// A name that stands for one file reaches that file and no other, whatever it holds: the
// calls that take one file never read it as a pattern, and never take a name in another
// case for the disk's (README and readme are two files). Only a typed name finds the disk's
// file in another case, when no file of exactly that name exists and only one differs from
// it in case alone.

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/text_helpers.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::DosErrorNumberOf;
using testing::ReadHostFile;
using testing::TestDrives;
using testing::WriteHostFile;

// Every file of C:\T with its contents, each of another length: a size tells which file
// a call reached. Each hostile name has its look-alike beside it.
const std::map<std::string, std::string> kFolder = {
    {"a;b", "1"},
    {"a", "22"},
    {"b", "333"},
    {" notes.txt", "4444"},
    {"notes.txt", "55555"},
    {"draft.", "666666"},
    {"draft", "7777777"},
    {"*", "88888888"},
    {"other", "999999999"},
    {"A.TXT", "aaaaaaaaaa"},
    {"a.txt", "bbbbbbbbbbb"},
    {"a*b.txt", "cccccccccccc"},
    {"aXb.txt", "ddddddddddddd"},
    {"[", "eeeeeeeeeeeeee"},
    {"[1]", "fffffffffffffff"},
    {"ärger.txt", "gggggggggggggggg"},
};

constexpr int64_t kFolderTime = 1'000'000'000;

struct NameCase {
  const char* asked;         // the name given, in C:\T
  const char* reaches;       // the file on the disk it stands for; nullptr: none
  const char* typedReaches;  // the same for a typed name
};

const NameCase kCases[] = {
    {"a;b", "a;b", "a;b"},
    {" notes.txt", " notes.txt", " notes.txt"},
    {"notes.txt", "notes.txt", "notes.txt"},
    {"draft.", "draft.", "draft."},
    {"draft", "draft", "draft"},
    {"*", "*", "*"},
    {"A.TXT", "A.TXT", "A.TXT"},
    {"a.txt", "a.txt", "a.txt"},
    {"a*b.txt", "a*b.txt", "a*b.txt"},
    {"[", "[", "["},
    {"[1]", "[1]", "[1]"},
    {"a.TXT", nullptr, nullptr},            // two case twins: neither is meant
    {"?", nullptr, nullptr},                // a wildcard is no name here
    {"a?b.txt", nullptr, nullptr},
    {"*.*", nullptr, nullptr},
    {"NOTES.TXT", nullptr, "notes.txt"},    // the only case twin; " notes.txt" is another name
    {"DRAFT", nullptr, "draft"},            // "draft." is another name
    {"ÄRGER.TXT", nullptr, "ärger.txt"},    // every letter folds
    {"[1", nullptr, nullptr},
};

// C:\T holding kFolder, on drives of its own.
struct HostileFolder {
  HostileFolder() {
    for (const auto& [name, bytes] : kFolder) WriteHostFile(Host(name), bytes);
    for (const auto& [name, bytes] : kFolder) SetTime(Host(name), kFolderTime);
    t.dir("C:\\OUT");
  }

  std::string Host(const std::string& name) const { return t.host("C:\\T") + "/" + name; }
  static std::string Dos(const std::string& name) { return "C:\\T\\" + name; }

  static void SetTime(const std::string& host, int64_t mtime) {
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
  }

  // The folder's files as they now are.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> now;
    for (const DirEntry& e : ListMatching("C:\\T\\*.*")) now[e.name] = ReadHostFile(Host(e.name));
    return now;
  }

  TestDrives t;
};

class OneFileNames : public ::testing::Test, public HostileFolder {};

TEST_F(OneFileNames, FindFileGivesTheOneFileOrNone) {
  for (const NameCase& c : kCases) {
    for (const NameFrom from : {NameFrom::kListing, NameFrom::kTarget, NameFrom::kTyped}) {
      SCOPED_TRACE(std::string("\"") + c.asked + "\"" + (from == NameFrom::kTyped ? " typed" : ""));
      const char* reaches = from == NameFrom::kTyped ? c.typedReaches : c.reaches;
      const std::optional<DirEntry> e = FindFile(Dos(c.asked), from);
      if (!reaches) {
        EXPECT_FALSE(e) << "found " << e->name;
        continue;
      }
      ASSERT_TRUE(e);
      EXPECT_EQ(e->name, reaches);
      EXPECT_EQ(e->size, kFolder.at(reaches).size());
    }
  }
}

TEST_F(OneFileNames, LengthTimeAndAttributesAreTheOneFilesOr53) {
  SetTime(Host("a;b"), kFolderTime + 10);
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.asked + "\"");
    if (!c.reaches) {
      EXPECT_EQ(DosErrorNumberOf([&] { FileLen(Dos(c.asked)); }), kErrFileNotFound);
      EXPECT_EQ(DosErrorNumberOf([&] { GetAttr(Dos(c.asked)); }), kErrFileNotFound);
      EXPECT_EQ(DosErrorNumberOf([&] { FileMTime(Dos(c.asked)); }), kErrFileNotFound);
      continue;
    }
    EXPECT_EQ(FileLen(Dos(c.asked)), kFolder.at(c.reaches).size());
    EXPECT_EQ(GetAttr(Dos(c.asked)), kAttrArchive);
    EXPECT_EQ(FileMTime(Dos(c.asked)), std::string(c.reaches) == "a;b" ? kFolderTime + 10 : kFolderTime);
  }
}

TEST_F(OneFileNames, DeleteFileDeletesTheOneFileAndNoOther) {
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.asked + "\"");
    HostileFolder fresh;
    std::map<std::string, std::string> expected = kFolder;
    if (!c.reaches) {
      EXPECT_EQ(DosErrorNumberOf([&] { DeleteFile(Dos(c.asked)); }), kErrFileNotFound);
    } else {
      EXPECT_EQ(DosErrorNumberOf([&] { DeleteFile(Dos(c.asked)); }), 0);
      expected.erase(c.reaches);
    }
    EXPECT_EQ(fresh.Folder(), expected);
  }
}

TEST_F(OneFileNames, FileCopyReadsTheOneFileAndReplacesTheOneFile) {
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.asked + "\"");
    HostileFolder fresh;
    if (!c.reaches) {
      EXPECT_EQ(DosErrorNumberOf([&] { FileCopy(Dos(c.asked), "C:\\OUT\\COPY"); }), kErrFileNotFound);
    } else {
      FileCopy(Dos(c.asked), "C:\\OUT\\COPY");
      EXPECT_EQ(ReadHostFile(fresh.t.host("C:\\OUT\\COPY")), kFolder.at(c.reaches));
    }
    fresh.t.file("C:\\OUT\\NEW", "new contents");
    FileCopy("C:\\OUT\\NEW", Dos(c.asked));
    std::map<std::string, std::string> expected = kFolder;
    expected[c.reaches ? c.reaches : c.asked] = "new contents";
    EXPECT_EQ(fresh.Folder(), expected);
  }
}

// The backup's newer test: a target that is there counts as there (so an older source is
// not copied), and one that is not counts as missing.
TEST_F(OneFileNames, NeedsCopyFindsTheOneTarget) {
  t.file("C:\\SRC.TXT", "source", kFolderTime - 100);
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.asked + "\"");
    int16_t exists = 0;
    int needed = -1;
    EXPECT_EQ(DosErrorNumberOf([&] { needed = NeedsCopy("C:\\SRC.TXT", Dos(c.asked), exists); }), 0);
    EXPECT_EQ(needed, c.reaches ? 0 : 1);
    EXPECT_EQ(exists, c.reaches ? 1 : 0);
  }
}

// A folder part of a path is never a pattern either, and follows the same case rule.
TEST_F(OneFileNames, FolderPartsAreNamesToo) {
  struct FolderCase {
    const char* name;
    const char* path;
    NameFrom from;
    const char* reaches;  // the host path below C:\ it stands for; nullptr: none
  };
  t.file("C:\\D*\\IN.TXT", "star folder");
  t.file("C:\\DX\\IN.TXT", "look-alike folder");
  t.file("C:\\MÜLL\\IN.TXT", "umlaut folder");
  t.file("C:\\Two\\IN.TXT", "first twin");
  WriteHostFile(t.host("C:\\") + "/TWO/IN.TXT", "second twin");  // beside Two, not through it
  const FolderCase cases[] = {
      {"star in a folder name", "C:\\D*\\IN.TXT", NameFrom::kListing, "D*/IN.TXT"},
      {"a typed folder in other case, every letter", "C:\\müll\\in.txt", NameFrom::kTyped, "MÜLL/IN.TXT"},
      {"a listed folder in other case", "C:\\müll\\IN.TXT", NameFrom::kListing, nullptr},
      {"a target's folder in other case", "C:\\müll\\IN.TXT", NameFrom::kTarget, nullptr},
      {"a folder with two case twins", "C:\\two\\IN.TXT", NameFrom::kTyped, nullptr},
      {"a folder named by a pattern", "C:\\D?\\IN.TXT", NameFrom::kTyped, nullptr},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DirEntry> e = FindFile(c.path, c.from);
    EXPECT_EQ(e.has_value(), c.reaches != nullptr);
    if (c.reaches) {
      EXPECT_EQ(t.platform().ToHost(c.path, c.from), t.host("C:\\") + "/" + c.reaches);
    }
  }
}

}  // namespace
}  // namespace dovra
