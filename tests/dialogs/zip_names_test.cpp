// Reading the names stored in a ZIP archive: the forward walk of the central directory on
// archives built byte by byte and by the real zip, compared with the older backwards scan
// where that scan works, and on damaged archives.

#include "dialogs/zip_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <gtest/gtest.h>

#include "tests/dialogs/zip_fixture.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::BuildZip;
using testing::EntriesNamed;
using testing::ExtraField;
using testing::LinkEntry;
using testing::MadeOn;
using testing::TestDrives;
using testing::UnicodePathField;
using testing::ZipEntry;

// The older reading, kept here as the yardstick: 12 bytes before the end record hold the
// last name, and each earlier name ends 12 bytes before the next header's signature. It
// only works when no header has an extra field or comment and names are short.
std::vector<std::string> BackwardsScan(const std::string& archive) {
  // The 1-based position of zero byte number `k` of `text`, of the last one when there are
  // fewer; 0 when there is none.
  const auto zeroNumber = [](const std::string& text, int k) {
    // Each turn notes where the current zero is, counted from 1: for the bytes a, 0, b, 0 and `k`
    // 11, `position` goes to 2, then 4, and the search ends. Used as an index, the result points
    // just behind that zero.
    int position = 0;
    for (size_t at = text.find('\0'); k-- > 0 && at != std::string::npos; at = text.find('\0', at + 1)) {
      position = static_cast<int>(at) + 1;
    }
    return position;
  };
  const int64_t end = static_cast<int64_t>(archive.size());
  std::vector<std::string> names;
  // An end record without a comment takes 22 bytes and the window in front of it 12. For a shorter
  // file the start given to `substr` would lie outside the text, and it would throw.
  if (end < 34) return names;
  const std::string last = archive.substr(end - 34, 12);
  // A header's fixed part ends in the 4-byte offset of the local header, whose top byte is zero
  // below 16 MB, so the last zero in the window sits right before a short name. For README.TXT `z`
  // is 2 and the 10 bytes after it are the name; a name of 12 characters leaves no zero, and `z`
  // is 0.
  const int z = zeroNumber(last, 11);
  names.push_back(last.substr(z));
  int64_t nameBegin = end - 34 + z;
  // `nameBegin` is where the name just taken starts. In front of it lie the 46 fixed bytes of its
  // header, and in front of those up to 12 bytes of the previous name, together 58. The window
  // covers these 12 and the 4 bytes of the signature.
  while (nameBegin - 58 >= 0) {
    const std::string window = archive.substr(nameBegin - 58, 16);
    const int e = zeroNumber(window, 15);
    const std::string rest = window.substr(e);
    // A window that does not end in the signature is not in front of a header, and the scan is
    // over. The size is tested first because a zero among the last four bytes leaves `rest`
    // shorter than the signature.
    if (rest.size() < 4 || rest.substr(rest.size() - 4) != std::string("PK\1\2", 4)) break;
    // For B.TXT the last zero is byte 7 of the window, so `e` is 7 and 12 - 7 gives the name's 5
    // characters, without the signature behind them.
    names.push_back(rest.substr(0, 12 - e));
    nameBegin = nameBegin - 58 + e;
  }
  // In front of the first header lies the local part of the last entry, but the signature follows
  // it too, so the loop takes its final bytes for one more name. When the list holds a single name
  // the loop added nothing, and that name stays.
  if (names.size() > 1) names.pop_back();
  return names;
}

// Archives are built in stored order, while both readers list the last entry first. The list comes
// in by value, so the caller's keeps its order.
std::vector<std::string> Reversed(std::vector<std::string> names) {
  std::reverse(names.begin(), names.end());
  return names;
}

// Both readers are held against the written-down names and not just against each other, so a
// mistake they share would show. The longest name, LETTERS1.DOC, fills the scan's 12-byte window
// exactly.
TEST(ZipNames, OnTheSimpleLayoutTheWalkGivesWhatTheBackwardsScanGives) {
  struct Case {
    const char* name;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"one entry", {"README.TXT"}},
      {"four entries", {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}},
      {"names of 1 and of 12 characters", {"X", "LETTERS1.DOC", "Y.Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = BuildZip(EntriesNamed(c.stored));
    const std::vector<std::string> expected = Reversed(c.stored);
    EXPECT_EQ(BackwardsScan(archive), expected) << "the yardstick itself";
    EXPECT_EQ(ZipNamesLastFirst(archive), expected);
  }
}

// Extra fields and entry comments stand between a name and the next header, and an archive comment
// pushes the end record away from the last 22 bytes. A comment that itself holds PK\5\6 catches a
// reader that takes the last such signature for the end record without checking it.
TEST(ZipNames, LayoutsTheBackwardsScanMisreadGiveTheTrueNames) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    std::string archiveComment;
    std::string prefix;
  };
  const std::string longName = "reports/2026/quarterly report (final).ods";
  const Case cases[] = {
      {"24-byte extra fields as zip writes them",
       {{"A.TXT", "a", ExtraField(0x5455, 13) + ExtraField(0x7875, 11)},
        {"B.TXT", "b", ExtraField(0x5455, 13) + ExtraField(0x7875, 11)}},
       "",
       ""},
      {"entry comments", {{"A.TXT", "a", "", "first"}, {"B.TXT", "b", "", "second one"}}, "", ""},
      {"long names and folders", {{"reports/", ""}, {longName, "x"}}, "", ""},
      {"an archive comment", EntriesNamed({"A.TXT", "B.TXT"}), "made by Dovra\r\nsecond line", ""},
      {"an archive comment holding an end signature", EntriesNamed({"A.TXT"}),
       std::string("PK\5\6", 4) + " is how an end record starts; this is only a comment", ""},
      {"data in front (self-extracting stub)", EntriesNamed({"A.TXT", "B.TXT"}), "",
       std::string(5000, '\x7f')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = BuildZip(c.entries, c.archiveComment, c.prefix);
    std::vector<std::string> expected;
    for (const ZipEntry& e : c.entries) expected.insert(expected.begin(), e.name);
    EXPECT_EQ(ZipNamesLastFirst(archive), expected);
  }
  const std::string withExtras =
      BuildZip({{"A.TXT", "a", ExtraField(0x5455, 13) + ExtraField(0x7875, 11)}});
  // Without this check the cases above might be layouts that the old scan reads just as well.
  EXPECT_NE(BackwardsScan(withExtras), std::vector<std::string>{"A.TXT"})
      << "the backwards scan lists the extra field's bytes, not the name";
}

TEST(ZipNames, EmptyAndTinyFilesGiveNoNames) {
  const std::string emptyArchive = BuildZip({});
  // An end record is at least 22 bytes long, so neither 21 bytes nor a bare signature can hold
  // one. The archive without entries does have one, with an empty directory.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"no bytes", ""},
      {"21 bytes", std::string(21, 'P')},
      {"an end signature alone", std::string("PK\5\6", 4)},
      {"an archive without entries", emptyArchive},
      {"text", "this is no archive, just some words of a letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZipNamesLastFirst(c.bytes), std::vector<std::string>{});
  }
}

TEST(ZipNames, EveryCutOfAnArchiveGivesTheTrueNamesOrNone) {
  const std::vector<std::string> stored{"ONE.TXT", "folder/TWO.TXT", "THREE.TXT"};
  const std::string archive = BuildZip(EntriesNamed(stored), "a comment to cut into");
  const std::vector<std::string> truth = Reversed(stored);
  // Runs from no bytes up to and including the whole archive. A cut within the comment leaves the
  // end record whole but its stated comment length too large; either outcome is accepted there,
  // while a partial list fails at every length.
  for (size_t length = 0; length <= archive.size(); ++length) {
    const std::string cut = archive.substr(0, length);  // a copy, so a read past it is caught
    const std::vector<std::string> names = ZipNamesLastFirst(cut);
    EXPECT_TRUE(names.empty() || names == truth) << "cut at " << length;
  }
}

TEST(ZipNames, ADamagedDirectoryGivesTheNamesBeforeTheDamage) {
  const std::vector<std::string> stored{"ONE.TXT", "TWO.TXT", "THREE.TXT"};
  const std::string archive = BuildZip(EntriesNamed(stored));
  // The second search starts one byte past the first hit, or it would find the same header again.
  // Local headers have another signature, PK\3\4, and are not matched.
  const size_t second = archive.find(std::string("PK\1\2", 4), archive.find(std::string("PK\1\2", 4)) + 1);
  ASSERT_NE(second, std::string::npos);
  struct Case {
    const char* name;
    // The first byte to overwrite. A central header keeps its name length at 28 and its extra
    // field length at 30, low byte first, so ff ff makes a name of 65535 bytes and ff 7f an extra
    // field of 32767.
    size_t at;
    std::string bytes;
  };
  const Case cases[] = {
      {"second header's signature broken", second, "XX"},
      {"second header's name running past the directory", second + 28, "\xff\xff"},
      {"second header's extra field running past the directory", second + 30, "\xff\x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = archive;
    // As many bytes go in as come out, so the offsets and sizes in the end record still fit and
    // the header is the one thing damaged.
    damaged.replace(c.at, c.bytes.size(), c.bytes);
    const std::vector<std::string> names = ZipNamesLastFirst(damaged);
    // Left open is whether one entry from the damage on is still named. ONE.TXT, stored in front
    // of it, has to be there, at the back of the last-first list.
    EXPECT_LE(names.size(), 2u);
    EXPECT_EQ(names.back(), "ONE.TXT");
  }
  // Any byte of the directory and end record broken: never more names than stored, no read
  // outside the bytes.
  const size_t directory = archive.find(std::string("PK\1\2", 4));
  // Local headers and file data are left alone. Some bytes already are 0 or ff, and writing the
  // same value there damages nothing, so all three names may come back; hence an upper bound and
  // no fixed count.
  for (size_t at = directory; at < archive.size(); ++at) {
    for (const char value : {'\0', '\xff'}) {
      std::string damaged = archive;
      damaged[at] = value;
      EXPECT_LE(ZipNamesLastFirst(damaged).size(), stored.size()) << "byte " << at;
    }
  }
}

// The bytes of a header field of the n-th central-directory header (0 the first).
size_t CentralHeaderAt(const std::string& archive, int n) {
  // Goes from signature to signature. `n` must be below the number of entries: after the last
  // header `find` gives npos, and npos + 1 is 0, which would start again from the front.
  size_t at = archive.find(std::string("PK\1\2", 4));
  for (int i = 0; i < n; ++i) at = archive.find(std::string("PK\1\2", 4), at + 1);
  return at;
}

// A wrong name length shifts the place where the next header is expected: with 3 instead of 7 for
// TWO.TXT it is 4 bytes early, with 9 it is 2 bytes late. The entries behind are still to be
// listed, so the reader has to find the next header again and not stop there.
TEST(ZipNames, AnEntryWhoseNameLengthIsDamagedIsLeftOut) {
  const std::vector<std::string> stored{"ONE.TXT", "TWO.TXT", "THREE.TXT"};
  const std::string archive = BuildZip(EntriesNamed(stored));
  struct Case {
    const char* name;
    int header;
    uint16_t nameLength;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"the second's name cut short", 1, 3, {"THREE.TXT", "ONE.TXT"}},
      {"the second's name of no length", 1, 0, {"THREE.TXT", "ONE.TXT"}},
      {"the second's name running into the third header", 1, 9, {"THREE.TXT", "ONE.TXT"}},
      {"the first's name cut short", 0, 1, {"THREE.TXT", "TWO.TXT"}},
      {"the last's name cut short", 2, 5, {"TWO.TXT", "ONE.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = archive;
    // The length is the two bytes at offset 28, low byte first: 9 is written as 09 00.
    const size_t at = CentralHeaderAt(archive, c.header) + 28;
    damaged[at] = static_cast<char>(c.nameLength & 0xFF);
    damaged[at + 1] = static_cast<char>(c.nameLength >> 8);
    EXPECT_EQ(ZipNamesLastFirst(damaged), c.names);
  }
}

// Names in the DOS code page, in UTF-8, and in the Unicode Path field that Info-ZIP's zip
// adds beside a name in another character set.
TEST(ZipNames, NamesAreDecodedAsUnzipReadsThem) {
  struct Case {
    const char* name;
    ZipEntry entry;
    std::string shown;
    // Differs from `shown` where the stored bytes are no UTF-8 and no matching Unicode Path
    // replaces them: it then keeps the bytes as stored, such as 0x84 for the ä.
    std::string unzipName;
  };
  const auto withFlags = [](ZipEntry e, uint16_t flags) {
    e.flags = flags;
    return e;
  };
  const auto withExtra = [](ZipEntry e, std::string extra) {
    e.extra = std::move(extra);
    return e;
  };
  // The byte 0x84 cannot begin a UTF-8 character, so the Unix name holding it falls back to code
  // page 437 and shows an ä like the DOS rows. In the stale row the field's checksum belongs to
  // other.txt and not to the header's name, so the field is passed over.
  const Case cases[] = {
      {"made on DOS, code page 437", MadeOn(0, "\x84rger.txt"), "ärger.txt", "\x84rger.txt"},
      {"made on Windows, a folder too", MadeOn(11, "M\x81ll\\\x94l.txt"), "Müll\\öl.txt", "M\x81ll\\\x94l.txt"},
      {"box-drawing and Greek letters", MadeOn(0, "\xc9\xcd\xbb\xe0\xe1.txt"), "╔═╗αß.txt", "\xc9\xcd\xbb\xe0\xe1.txt"},
      {"the UTF-8 flag", withFlags(MadeOn(0, "ärger.txt"), 1 << 11), "ärger.txt", "ärger.txt"},
      {"a Unicode Path whose checksum matches",
       withExtra(MadeOn(0, "\x84rger.txt"), UnicodePathField("Ärger.txt", "\x84rger.txt")), "Ärger.txt", "Ärger.txt"},
      {"a Unicode Path of another name (stale)",
       withExtra(MadeOn(0, "\x84rger.txt"), ExtraField(0x5455, 9) + UnicodePathField("Wrong.txt", "other.txt")),
       "ärger.txt", "\x84rger.txt"},
      {"UTF-8 made on Unix without the flag", MadeOn(3, "ärger.txt"), "ärger.txt", "ärger.txt"},
      {"bytes made on Unix that are no UTF-8", MadeOn(3, "\x84rger.txt"), "ärger.txt", "\x84rger.txt"},
      {"plain ASCII", MadeOn(0, "README.TXT"), "README.TXT", "README.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // LAST.TXT is stored behind the entry under test, which makes it `entries[0]` and the tested
    // one `entries[1]`.
    const std::vector<ZipStoredEntry> entries = ZipEntriesLastFirst(BuildZip({c.entry, {"LAST.TXT"}}));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, c.shown);
    EXPECT_EQ(entries[1].unzipName, c.unzipName);
    // Counts bytes in the archive, not in the decoded name: \x84rger.txt has 9, while ärger.txt in
    // UTF-8 has 10.
    EXPECT_EQ(entries[1].storedNameBytes, c.entry.name.size());
    EXPECT_EQ(entries[0].name, "LAST.TXT") << "the field's length is kept to";
  }
}

TEST(ZipNames, LinksComeWithTheirTargets) {
  using namespace std::string_literals;
  const auto deflated = [](ZipEntry e, std::string packed) {
    e.method = 8;
    e.packed = std::move(packed);
    return e;
  };
  const auto encrypted = [](ZipEntry e) {
    e.flags = 1;
    return e;
  };
  const auto bzip2 = [](ZipEntry e) {
    e.method = 12;
    e.packed = "BZh9 and more";
    return e;
  };
  // The data of `packed` ends in a zero byte, which the `s` suffix keeps; a string built from a
  // plain literal would stop before it.
  const std::vector<ZipEntry> entries{
      LinkEntry("slnk", "../OUTSIDE"),
      deflated(LinkEntry("packed", "sub/dir/file.txt"),
               "\x2b\x2e\x4d\xd2\x4f\xc9\x2c\xd2\x4f\xcb\xcc\x49\xd5\x2b\xa9\x28\x01\x00"s),
      deflated(LinkEntry("broken", "x"), "\xff\xff"),
      encrypted(LinkEntry("secret", "../x")),
      bzip2(LinkEntry("bzipped", "../x")),
      {"plain.txt", "../not a link"},
  };
  struct Expected {
    const char* name;
    bool isLink;
    // Empty both for an entry that is no link and for a link whose target could not be read;
    // `isLink` tells the two apart.
    std::optional<std::string> target;
  };
  const Expected expected[] = {
      {"plain.txt", false, std::nullopt}, {"bzipped", true, std::nullopt}, {"secret", true, std::nullopt},
      {"broken", true, std::nullopt},     {"packed", true, "sub/dir/file.txt"}, {"slnk", true, "../OUTSIDE"},
  };
  // A link's target is the entry's data, so reading it means finding the local part, which the
  // bytes in front push back. The names alone would not show a mistake there.
  for (const std::string prefix : {"", "a self-extracting stub in front"}) {
    SCOPED_TRACE(prefix.empty() ? "plain archive" : prefix);
    const std::vector<ZipStoredEntry> read = ZipEntriesLastFirst(BuildZip(entries, "", prefix));
    ASSERT_EQ(read.size(), std::size(expected));
    for (size_t i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(read[i].name, expected[i].name);
      EXPECT_EQ(read[i].isLink, expected[i].isLink);
      EXPECT_EQ(read[i].linkTarget, expected[i].target);
    }
  }
}

// Which entries unzip is not to write: those that land outside the folder, and links that
// lead outside it however they get there.
TEST(ZipNames, EntriesLeadingOutsideTheFolderAreFound) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    std::vector<std::string> onDisk;  // "name -> target": links already in the folder
    std::vector<std::string> leaving;
  };
  // A target counts from the folder its link is in: `../../x` in `a/l` goes out, while `../../c`
  // in `a/b/up` ends at `c` inside. Links on the way are followed before a `..` is applied: `s/..`
  // looks like the folder itself, but `s` is `.`, so it means the folder's parent. Links that run
  // through each other have no end and count as leaving.
  const Case cases[] = {
      {"a link to the folder's parent", {LinkEntry("slnk", "../OUTSIDE"), {"slnk/r.txt"}}, {}, {"slnk"}},
      {"links that stay inside",
       {LinkEntry("lib/libx.so", "../lib64/libx.so.1"), LinkEntry("here", "."), LinkEntry("a/b/up", "../../c"),
        LinkEntry("a/deep", "b/../b/up")},
       {},
       {}},
      {"a link two folders up from one folder down", {LinkEntry("a/l", "../../x")}, {}, {"a/l"}},
      {"an absolute link", {LinkEntry("etc", "/etc")}, {}, {"etc"}},
      {"through a link to the folder itself", {LinkEntry("s", "."), LinkEntry("x", "s/..")}, {}, {"x"}},
      {"stored below a link to the folder itself", {LinkEntry("s", "."), LinkEntry("s/l", "..")}, {}, {"s/l"}},
      {"links that point at each other", {LinkEntry("c1", "c2/x"), LinkEntry("c2", "c1/y")}, {}, {"c2", "c1"}},
      {"through a link already on the disk", {LinkEntry("y", "d/..")}, {"d -> ."}, {"y"}},
      {"through a link on the disk that leads out", {LinkEntry("z", "out/x")}, {"out -> /tmp"}, {"z"}},
      {"a backslash read as a separator", {LinkEntry("w", "..\\x")}, {}, {"w"}},
      {"a link whose target cannot be read", {[] {
         // Flag bit 0 marks the data as encrypted. Where the link leads cannot be told then, so it
         // counts as leaving although x would be inside.
         ZipEntry e = LinkEntry("secret", "x");
         e.flags = 1;
         return e;
       }()},
       {},
       {"secret"}},
      {"names that leave, links or not", {{"../x"}, LinkEntry("../l", "."), {"ok/file"}}, {}, {"../l", "../x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    for (const std::string& link : c.onDisk) {
      const size_t arrow = link.find(" -> ");
      // For `d -> .` the arrow is at 1, so the name is `d` and the target starts 4 characters on.
      // A relative target counts from the temporary folder.
      ASSERT_EQ(symlink(link.substr(arrow + 4).c_str(), (folder.path() + "/" + link.substr(0, arrow)).c_str()), 0);
    }
    std::vector<std::string> leaving;
    for (const ZipStoredEntry& e : EntriesLeadingOutside(ZipEntriesLastFirst(BuildZip(c.entries)), folder.path())) {
      leaving.push_back(e.name);
    }
    EXPECT_EQ(leaving, c.leaving);
  }
}

class ZipNamesOfFile : public ::testing::Test {
 protected:
  void SetUp() override { t.dir("C:\\WORK"); }
  TestDrives t;
};

// Slot 0 stays empty and the list is sized in tens: 25 names get 30 slots and 1 name gets 10,
// which with slot 0 makes 31 and 11. The "left over" entry shows that old contents are cleared,
// and MANY.zip that the ending may be in small letters.
TEST_F(ZipNamesOfFile, ListZipNamesFillsSlotsFromOne) {
  std::vector<std::string> stored;
  for (int i = 1; i <= 25; ++i) stored.push_back("F" + std::to_string(i) + ".TXT");
  t.file("C:\\WORK\\MANY.zip", BuildZip(EntriesNamed(stored)));
  t.file("C:\\WORK\\ONE.ZIP", BuildZip(EntriesNamed({"A.TXT"})));
  t.file("C:\\WORK\\ONE.ARC", BuildZip(EntriesNamed({"A.TXT"})));

  std::vector<std::string> names{"left over"};
  int count = 0;
  ListZipNames("C:\\WORK\\MANY.zip", names, count);
  EXPECT_EQ(count, 25);
  EXPECT_EQ(names.size(), 31u) << "slots 1 to 30";
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "F25.TXT");
  EXPECT_EQ(names[25], "F1.TXT");
  EXPECT_EQ(names[26], "");

  count = 0;
  ListZipNames("C:\\WORK\\ONE.ZIP", names, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(names.size(), 11u);
  EXPECT_EQ(names[1], "A.TXT");

  count = 0;
  ListZipNames("C:\\WORK\\ONE.ARC", names, count);
  EXPECT_EQ(count, 0) << "a name that does not end in ZIP gives count 0";
  EXPECT_EQ(names.size(), 11u);
}

TEST_F(ZipNamesOfFile, TheFileIsReadAsTheBytesAre) {
  // Big enough that the directory lies past the first window the reader takes.
  std::vector<ZipEntry> entries;
  std::vector<std::string> expected;
  // 3000 entries of 400 data bytes come to 1,200,000 bytes before any header, more than the
  // 1,048,576 asserted below.
  for (int i = 0; i < 3000; ++i) {
    entries.push_back({"folder/entry number " + std::to_string(i) + ".dat", std::string(400, 'd'),
                       ExtraField(0x5455, 9)});
    expected.insert(expected.begin(), entries.back().name);
  }
  const std::string archive = BuildZip(entries, "comment");
  ASSERT_GT(archive.size(), 1u << 20);
  t.file("C:\\WORK\\BIG.ZIP", archive);
  EXPECT_EQ(ZipNamesLastFirstOfFile("C:\\WORK\\BIG.ZIP"), expected);
  EXPECT_EQ(ZipNamesLastFirst(archive), expected);
}

TEST_F(ZipNamesOfFile, AnArchiveThatCannotBeReadThrowsWithoutWaiting) {
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
  // that did so would hang the test.
  ASSERT_EQ(mkfifo(t.host("C:\\WORK\\PIPE.ZIP").c_str(), 0600), 0);
  t.dir("C:\\WORK\\FOLDER.ZIP");
  // A path that is not there gives 53; one that is there but is no ordinary file gives 75.
  const struct {
    const char* path;
    int number;
  } cases[] = {{"C:\\WORK\\MISSING.ZIP", 53}, {"C:\\WORK\\PIPE.ZIP", 75}, {"C:\\WORK\\FOLDER.ZIP", 75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> names;
    int count = 0;
    EXPECT_EQ(testing::DosErrorNumberOf([&] { ListZipNames(c.path, names, count); }), c.number);
  }
}

// The real zip writes extra fields (times, owners) into every header.
TEST_F(ZipNamesOfFile, AnArchiveOfTheRealZipGivesItsNames) {
  if (std::system("zip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
  t.file("C:\\WORK\\SRC\\a letter.txt", "one");
  t.file("C:\\WORK\\SRC\\sub\\NOTES.TXT", "two");
  t.file("C:\\WORK\\SRC\\B.DOC", "three");
  // The `cd` makes the stored names relative to SRC, and `../REAL.ZIP` puts the archive beside it,
  // in C:\WORK. With `-r` the folder gets an entry `sub/` of its own, and `-z` reads the archive
  // comment from standard input, which `printf` supplies.
  const std::string command = "cd '" + t.host("C:\\WORK\\SRC") + "' && zip -q -r ../REAL.ZIP 'a letter.txt' sub B.DOC" +
                              " && printf 'archive comment\\n' | zip -q -z ../REAL.ZIP";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string archive = t.read("C:\\WORK\\REAL.ZIP");
  // Makes sure the archive is one that the old scan misreads, so that the next check tests more
  // than the simple layout.
  ASSERT_NE(BackwardsScan(archive), (std::vector<std::string>{"B.DOC", "sub/NOTES.TXT", "sub/", "a letter.txt"}));
  EXPECT_EQ(ZipNamesLastFirstOfFile("C:\\WORK\\REAL.ZIP"),
            (std::vector<std::string>{"B.DOC", "sub/NOTES.TXT", "sub/", "a letter.txt"}));
}

}  // namespace
}  // namespace dovra
