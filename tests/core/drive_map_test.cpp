/*
 * Holds the drive map text to its rules from three sides: parsing it, laying the result over a
 * table of drives, and rewriting one label inside the text. Parsing yields a DriveMap in which an
 * accepted line becomes an entry with its line number, while a rejected one leaves only a message
 * in problems. ApplyDriveMap changes a DriveTable in place from such a map, entry after entry, so
 * later lines override earlier ones. SetLabelInDriveMapText takes and returns plain text, and some
 * of its results go back through ParseDriveMap, which ties the quoting and the choice of label
 * word on the writing side to those on the reading side.
 */
#include "core/platform/drive_map.h"

#include <gtest/gtest.h>

namespace dovra {
namespace {

// --- ParseDriveMap ----------------------------------------------------------------------

struct GoodLine {
  const char* name;
  const char* text;
  char letter;
  int type;
  const char* hostRoot;
  // nullopt means the line has no label= word, while "" means it has one with nothing in it; the
  // two must stay distinct through parsing.
  std::optional<std::string> label;
  bool mounted;
};

TEST(ParseDriveMap, ReadsEveryFormOfADrive) {
  // A backslash escapes only between quotes: "it\"s\\" is read as it"s\, but the bare word x\y
  // keeps its backslash. Likewise # opens a comment only at the start of a word, so the folder
  // /home/ann/C# stays whole.
  const GoodLine cases[] = {
      {"floppy that must be mounted", "A: removable /media/floppy mounted", 'A', kDriveRemovable,
       "/media/floppy", std::nullopt, true},
      {"quoted folder and plain label", "E: removable \"/home/ann/ZIP disk\" label=ZIP100", 'E',
       kDriveRemovable, "/home/ann/ZIP disk", "ZIP100", false},
      {"quoted label with blanks", "F: fixed /srv/data label=\"MY DATA\"", 'F', kDriveFixed, "/srv/data",
       "MY DATA", false},
      {"escapes inside quotes", R"(G: fixed "/srv/a \"b\" c\\d" label="it\"s\\")", 'G', kDriveFixed,
       R"(/srv/a "b" c\d)", R"(it"s\)", false},
      {"backslash outside quotes stands for itself", R"(G: fixed /srv/a\b label=x\y)", 'G', kDriveFixed,
       R"(/srv/a\b)", R"(x\y)", false},
      {"empty label", "H: fixed /srv/h label=\"\"", 'H', kDriveFixed, "/srv/h", "", false},
      {"type codes", "J: 4 /mnt/net", 'J', kDriveRemote, "/mnt/net", std::nullopt, false},
      {"cdrom word", "K: cdrom /media/cd mounted", 'K', kDriveCdRom, "/media/cd", std::nullopt, true},
      {"ram word", "L: ram /dev/shm/dovra", 'L', kDriveRamDisk, "/dev/shm/dovra", std::nullopt, false},
      {"network word", "M: network /mnt/share", 'M', kDriveRemote, "/mnt/share", std::nullopt, false},
      {"lower-case letter, tabs, trailing slashes", "n:\tfixed\t/srv/n//", 'N', kDriveFixed, "/srv/n",
       std::nullopt, false},
      {"root folder keeps its slash", "R: fixed /", 'R', kDriveFixed, "/", std::nullopt, false},
      {"comment after the words", "S: fixed /srv/s label=S1 # the scanner disk", 'S', kDriveFixed,
       "/srv/s", "S1", false},
      {"hash inside a folder is no comment", "T: fixed /home/ann/C#", 'T', kDriveFixed, "/home/ann/C#",
       std::nullopt, false},
      {"CRLF line end", "U: fixed /srv/u label=U\r", 'U', kDriveFixed, "/srv/u", "U", false},
      {"last label= wins", "V: fixed /srv/v label=ONE label=TWO", 'V', kDriveFixed, "/srv/v", "TWO", false},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.name);
    DriveMap map = ParseDriveMap(c.text);
    EXPECT_TRUE(map.problems.empty()) << (map.problems.empty() ? "" : map.problems[0]);
    // Fatal, because the next line indexes lines[0]; a failure here also ends the loop, so later
    // rows are not tried.
    ASSERT_EQ(map.lines.size(), 1u);
    const DriveMapLine& line = map.lines[0];
    EXPECT_EQ(line.lineNumber, 1);
    EXPECT_FALSE(line.removes);
    EXPECT_EQ(line.drive.letter, c.letter);
    EXPECT_EQ(line.drive.type, c.type);
    EXPECT_EQ(line.drive.hostRoot, c.hostRoot);
    EXPECT_EQ(line.drive.mapLabel, c.label);
    EXPECT_EQ(line.drive.mustBeMounted, c.mounted);
    // The map text has no word for a device, so parsing leaves it empty; a device can only come
    // from the table when the map is applied.
    EXPECT_EQ(line.drive.device, "");
  }
}

// A none line is kept as an entry with removes set rather than dropped, since ApplyDriveMap needs
// it to take the letter out of the table. The words behind # would otherwise be unknown words, as
// none accepts nothing after it.
TEST(ParseDriveMap, NoneRemovesALetter) {
  DriveMap map = ParseDriveMap("h: none   # not that one\n");
  ASSERT_EQ(map.lines.size(), 1u);
  EXPECT_TRUE(map.lines[0].removes);
  EXPECT_EQ(map.lines[0].drive.letter, 'H');
}

TEST(ParseDriveMap, ABadLineIsToldWithItsNumberAndSkipped) {
  struct BadLine {
    const char* text;
    const char* problem;
  };
  // One row for each way a line can fail. A numeric type is checked like a word: 4 is accepted as
  // a network drive above, 7 is refused. The drive letter message quotes the whole first word as
  // written, colon included, so "AB:" and "A" show what was wrong with each.
  const BadLine cases[] = {
      {"A: floppy /media/fd0", "unknown drive type \"floppy\""},
      {"A: 7 /media/fd0", "unknown drive type \"7\""},
      {"A:", "drive type missing"},
      {"A: removable", "host folder missing"},
      {"A: removable media/fd0", "host folder \"media/fd0\" is not an absolute path"},
      {"A: removable /media/fd0 ready", "unknown word \"ready\""},
      {"A: none /media/fd0", "unknown word \"/media/fd0\""},
      {"AB: fixed /srv", "bad drive letter \"AB:\""},
      {"1: fixed /srv", "bad drive letter \"1:\""},
      {"fixed /srv", "bad drive letter \"fixed\""},
      {"A removable /srv", "bad drive letter \"A\""},
      {"A: fixed \"/srv/open", "missing closing quote"},
      {"A: removable /media/fd0 mounted label=X",
       "label= and mounted do not go together: a mounted disk carries its own label"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.text);
    // Line 3, between good lines that must survive.
    std::string text = std::string("# drives\nC: fixed /\n") + c.text + "\nD: fixed /srv\n";
    DriveMap map = ParseDriveMap(text);
    ASSERT_EQ(map.problems.size(), 1u);
    EXPECT_EQ(map.problems[0], std::string("drives.map line 3: ") + c.problem);
    ASSERT_EQ(map.lines.size(), 2u);
    EXPECT_EQ(map.lines[0].drive.letter, 'C');
    EXPECT_EQ(map.lines[1].drive.letter, 'D');
    EXPECT_EQ(map.lines[1].lineNumber, 4);
  }
}

TEST(ParseDriveMap, EmptyAndCommentOnlyTextsHoldNothing) {
  for (const char* text : {"", "\n\n", "# only a comment\n   # indented\n\t\n"}) {
    SCOPED_TRACE(text);
    DriveMap map = ParseDriveMap(text);
    EXPECT_TRUE(map.lines.empty());
    EXPECT_TRUE(map.problems.empty());
  }
}

// --- ApplyDriveMap ----------------------------------------------------------------------

Drive MakeDrive(char letter, int type, const std::string& root, const std::string& device = "",
                const std::string& fsType = "") {
  // mapLabel and mustBeMounted are not set here, because these drives play the part of discovered
  // ones, and both values come from the map.
  Drive drive;
  drive.letter = letter;
  drive.type = type;
  drive.hostRoot = root;
  drive.device = device;
  drive.fsType = fsType;
  return drive;
}

DriveTable DiscoveredTable() {
  // C and D have a device and a file system, E and F have neither. The tests below lean on that
  // difference, so keep it when changing the table.
  return DriveTable({MakeDrive('C', kDriveFixed, "/", "/dev/sda1", "ext4"),
                     MakeDrive('D', kDriveFixed, "/home", "/dev/sda2", "ext4"),
                     MakeDrive('E', kDriveRemote, "/mnt/nfs"),
                     MakeDrive('F', kDriveRamDisk, "/tmp")});
}

TEST(ApplyDriveMap, DeclaresReplacesAndRemovesInOrder) {
  DriveTable table = DiscoveredTable();
  // Covers each effect once: A is new, E goes, F is replaced, G is declared twice so that the
  // second line must win, and Q is removed without ever having been there. C and D are not
  // mentioned and must stay.
  DriveMap map = ParseDriveMap(
      "A: removable /media/floppy mounted\n"
      "E: none\n"
      "F: fixed /srv/scratch label=SCRATCH\n"
      "G: fixed /srv/one\n"
      "G: removable /srv/two label=TWO\n"
      "Q: none\n");
  ASSERT_TRUE(map.problems.empty());
  ApplyDriveMap(table, map);

  std::string letters;
  // Collecting the letters also pins their order: A joins a table that already holds C to F, yet
  // must come out first.
  for (const Drive& drive : table.drives()) letters += drive.letter;
  EXPECT_EQ(letters, "ACDFG");
  const Drive* a = table.find('A');
  EXPECT_EQ(a->type, kDriveRemovable);
  EXPECT_TRUE(a->mustBeMounted);
  EXPECT_FALSE(a->mapLabel.has_value());
  const Drive* f = table.find('F');
  EXPECT_EQ(f->hostRoot, "/srv/scratch");
  EXPECT_EQ(f->type, kDriveFixed);
  EXPECT_EQ(f->mapLabel, "SCRATCH");
  const Drive* g = table.find('G');
  EXPECT_EQ(g->hostRoot, "/srv/two");
  EXPECT_EQ(g->mapLabel, "TWO");
}

TEST(ApplyDriveMap, ADriveOverTheRootOfADiscoveredDiskKeepsItsDevice) {
  DriveTable table = DiscoveredTable();
  // The map's "/home/" loses its slash in parsing and so equals D's "/home", while "/home/ann"
  // only lies below it. J takes the root of F, which was made without a device.
  ApplyDriveMap(table, ParseDriveMap("D: removable /home/\nH: fixed /home/ann\nJ: fixed /tmp\n"));
  const Drive* d = table.find('D');
  EXPECT_EQ(d->type, kDriveRemovable);
  EXPECT_EQ(d->device, "/dev/sda2");
  EXPECT_EQ(d->fsType, "ext4");
  // A folder below the disk's root is a folder, not the disk.
  EXPECT_EQ(table.find('H')->device, "");
  // No device to keep.
  EXPECT_EQ(table.find('J')->device, "");
}

// --- SetLabelInDriveMapText -------------------------------------------------------------

TEST(SetLabelInDriveMapText, RewritesOnlyTheLabelOfTheDeclaringLine) {
  // This head and the "Z: none" line added behind each case must come back unchanged, so an edit
  // that spills over to a neighbouring line is caught.
  const std::string head = "# Dovra's drives\n\nA: removable /media/floppy mounted\n";
  struct Case {
    const char* name;
    std::string line;
    char letter;
    std::string label;
    std::string expected;
  };
  // A new label goes right after the last word, ahead of the blanks before a comment or the
  // carriage return, so "/srv/f\t# scratch" becomes "/srv/f label=SCRATCH\t# scratch". Quotes are
  // added only where the label needs them. Control characters are dropped, as a newline inside a
  // label would cut the line in two. The lower-case 'e' must find the line for E.
  const Case cases[] = {
      {"label replaced", "E: removable \"/home/ann/ZIP disk\" label=ZIP100", 'E', "ZIP250",
       "E: removable \"/home/ann/ZIP disk\" label=ZIP250"},
      {"quoted label replaced", "E: fixed /srv/e label=\"OLD ONE\"   # keep me", 'e', "NEW",
       "E: fixed /srv/e label=NEW   # keep me"},
      {"label added before the comment", "F: fixed /srv/f\t# scratch", 'F', "SCRATCH",
       "F: fixed /srv/f label=SCRATCH\t# scratch"},
      {"blank label quoted", "F: fixed /srv/f", 'F', "MY DISK", "F: fixed /srv/f label=\"MY DISK\""},
      {"quote and backslash escaped", "F: fixed /srv/f", 'F', "a\"b\\c", "F: fixed /srv/f label=\"a\\\"b\\\\c\""},
      {"empty label", "F: fixed /srv/f label=X", 'F', "", "F: fixed /srv/f label=\"\""},
      {"control characters left out", "F: fixed /srv/f", 'F', "ON\nE\r\t", "F: fixed /srv/f label=ONE"},
      {"CRLF kept", "F: fixed /srv/f\r", 'F', "X", "F: fixed /srv/f label=X\r"},
      {"letter not in the map", "F: fixed /srv/f", 'G', "X", "F: fixed /srv/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = head + c.line + "\nZ: none\n";
    EXPECT_EQ(SetLabelInDriveMapText(text, c.letter, c.label), head + c.expected + "\nZ: none\n");
  }
}

TEST(SetLabelInDriveMapText, ALabelWrittenIsTheLabelReadBack) {
  // Written bare, "TWO WORDS" would leave a stray word and " lead" would lose its blank, so such
  // labels come back intact only if writer and parser agree on quotes and escapes.
  for (const std::string label : {"PLAIN", "TWO WORDS", "say \"hi\"", "back\\slash\\", "#HASH", "label=x",
                                  "'single'", "", " lead"}) {
    SCOPED_TRACE(label);
    std::string text = SetLabelInDriveMapText("E: fixed \"/srv/my e\"\n", 'E', label);
    DriveMap map = ParseDriveMap(text);
    // The streamed text is evaluated only when the check fails, which is when problems has a first
    // element.
    ASSERT_TRUE(map.problems.empty()) << map.problems[0];
    ASSERT_EQ(map.lines.size(), 1u);
    EXPECT_EQ(map.lines[0].drive.mapLabel, label);
    EXPECT_EQ(map.lines[0].drive.hostRoot, "/srv/my e");
  }
}

TEST(SetLabelInDriveMapText, OnlyTheLineThatDecidesIsChanged) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The deciding line is the last one for the letter that parses. If it is a none line or a
  // mounted drive, the text comes back as it was; an earlier line is not relabelled instead, since
  // its label would have no effect.
  const Case cases[] = {
      {"the later of two lines wins", "E: fixed /a label=A\nE: fixed /b label=B\n",
       "E: fixed /a label=A\nE: fixed /b label=NEW\n"},
      {"a later bad line does not count", "E: fixed /a\nE: floppy /b\n", "E: fixed /a label=NEW\nE: floppy /b\n"},
      {"removed by a later none", "E: fixed /a label=A\nE: none\n", "E: fixed /a label=A\nE: none\n"},
      {"a mounted drive carries its own label", "E: removable /a mounted\n", "E: removable /a mounted\n"},
      {"no newline at the end stays so", "# x\nE: fixed /a", "# x\nE: fixed /a label=NEW"},
      {"comment lines naming the letter are left", "# E: fixed /old\nE: fixed /a\n",
       "# E: fixed /old\nE: fixed /a label=NEW\n"},
      {"empty text", "", ""},
      {"of two label words the last is the one read", "E: fixed /a label=OLD label=LAST # note\n",
       "E: fixed /a label=OLD label=NEW # note\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetLabelInDriveMapText(c.text, 'E', "NEW"), c.expected);
  }
}

// Reading and relabelling agree on which label word counts: a relabelled drive has its
// new label at the next start.
TEST(SetLabelInDriveMapText, TwoLabelWordsReadAndRelabelTheSameOne) {
  const std::string text = "E: fixed /a label=FIRST label=SECOND\n";
  // at(0) throws if the line was not accepted, so the test fails instead of reading past the end.
  ASSERT_EQ(ParseDriveMap(text).lines.at(0).drive.mapLabel, "SECOND");
  const DriveMap relabelled = ParseDriveMap(SetLabelInDriveMapText(text, 'E', "NEW"));
  ASSERT_EQ(relabelled.lines.size(), 1u);
  EXPECT_EQ(relabelled.lines[0].drive.mapLabel, "NEW");
}

}  // namespace
}  // namespace dovra
