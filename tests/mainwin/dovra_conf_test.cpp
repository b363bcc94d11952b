// dovra.conf: the key=value parser and formatter alone, the options it keeps, and the file
// beside DOVRA95.INI (kept keys, atomic writing, an unreadable or read-only place).

#include "mainwin/dovra_conf.h"

#include <sys/stat.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

#include "tests/support/scratch_mounts.h"
#include "tests/support/test_drives.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;

// The parameter type turns each inner pair of braces into one ConfLine, so a table row can spell
// out its lines without the braces being taken for some other vector constructor.
std::vector<ConfLine> Lines(std::initializer_list<ConfLine> lines) { return lines; }

TEST(ConfDocumentTest, ParseKeepsSettingsAndCommentsAndSkipsWhatItCannotRead) {
  struct Case {
    const char* name;
    // A std::string and not a const char*, because one row holds a zero byte: its text is built
    // with the explicit length 9, where a C string would end at the zero.
    std::string text;
    std::vector<ConfLine> lines;
  };
  // A ConfLine with an empty key carries a comment, as in {"", "# said so"}. Rows with an
  // unreadable line put a=1 after it, which shows that the line is skipped and parsing goes on.
  const Case cases[] = {
      {"one setting", "delete-to-trash=true\n", Lines({{"delete-to-trash", "true"}})},
      {"blanks around key and value", "  verify \t=  yes  \n", Lines({{"verify", "yes"}})},
      {"CR LF line ends", "a=1\r\nb=2\r\n", Lines({{"a", "1"}, {"b", "2"}})},
      {"last line without its end", "a=1\nb=2", Lines({{"a", "1"}, {"b", "2"}})},
      {"a value holding = and #", "cmd=a=b # c\n", Lines({{"cmd", "a=b # c"}})},
      {"an empty value", "empty=\n", Lines({{"empty", ""}})},
      {"a comment kept, trimmed", "  # said so  \r\nx.y_z=1\n", Lines({{"", "# said so"}, {"x.y_z", "1"}})},
      {"blank lines go", "\n\n  \t\r\na=1\n\n", Lines({{"a", "1"}})},
      {"no equals sign", "just words\na=1\n", Lines({{"a", "1"}})},
      {"no key", "=value\na=1\n", Lines({{"a", "1"}})},
      {"a blank inside the key", "two words=1\na=1\n", Lines({{"a", "1"}})},
      {"a character outside keys", "k\xc3\xa4y=1\nbad!=2\na=1\n", Lines({{"a", "1"}})},
      {"bytes of any kind in a value", std::string("bin=\x01\xff\0z\n", 9), Lines({{"bin", std::string("\x01\xff\0z", 4)}})},
      {"nothing at all", "", Lines({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConfDocument doc = ConfDocument::Parse(c.text);
    EXPECT_EQ(doc.lines(), c.lines);
    // Lines are compared and not text, since Format does not restore blanks or CR LF: "  verify
    // \t=  yes  " is written as "verify=yes" and still parses to the same pair.
    EXPECT_EQ(ConfDocument::Parse(doc.Format()).lines(), doc.lines()) << "what is written reads back the same";
  }
}

TEST(ConfDocumentTest, FormatWritesOneLineEachEndedByLineFeed) {
  // "broken" has no equals sign and is dropped, while "b=" is a setting with an empty value and
  // stays.
  const ConfDocument doc = ConfDocument::Parse("# head\r\n a = 1 \r\nbroken\r\nb=\r\n");
  EXPECT_EQ(doc.Format(), "# head\na=1\nb=\n");
}

TEST(ConfDocumentTest, TheLastSettingOfAKeyCountsAndSetLeavesOneWhereTheFirstStood) {
  ConfDocument doc = ConfDocument::Parse("a=1\n# note\nb=2\na=3\nc=4\na=5\n");
  EXPECT_EQ(doc.Value("a"), "5");
  EXPECT_EQ(doc.Value("missing"), std::nullopt);
  // The key stands three times, with 1, 3 and 5. Set puts 6 in the place of the first and removes
  // the other two, so the note and the keys between keep their order.
  doc.Set("a", "6");
  EXPECT_EQ(doc.Format(), "a=6\n# note\nb=2\nc=4\n");
  // A key the document does not hold yet goes to the end.
  doc.Set("new.key", "x y");
  EXPECT_EQ(doc.Format(), "a=6\n# note\nb=2\nc=4\nnew.key=x y\n");
  // None of these would survive being written and parsed again: a key with a blank or no key is
  // skipped, a line feed splits the value, and blanks or a CR at its edges are trimmed away.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"bad key", "1"}, {"", "1"}, {"k", "two\nlines"},
                                   {"k", "cr\r"}, {"k", " leading"}, {"k", "trailing\t"}}) {
    SCOPED_TRACE(key + "=" + value);
    EXPECT_THROW(doc.Set(key, value), std::invalid_argument);
  }
  EXPECT_EQ(doc.Format(), "a=6\n# note\nb=2\nc=4\nnew.key=x y\n") << "a refused Set changes nothing";
}

TEST(ConfBoolTest, TheUsualWordsForYesAndNo) {
  for (const char* yes : {"true", "TRUE", "Yes", "on", "1"}) EXPECT_EQ(ParseConfBool(yes), true) << yes;
  for (const char* no : {"false", "False", "NO", "off", "0"}) EXPECT_EQ(ParseConfBool(no), false) << no;
  // The blank in " true" is not trimmed here; values from a parsed document arrive already
  // trimmed.
  for (const char* neither : {"", "maybe", "2", "truee", " true"}) EXPECT_EQ(ParseConfBool(neither), std::nullopt) << neither;
}

TEST(DovraOptionsTest, OptionsComeFromTheirKeysAndOtherKeysStay) {
  EXPECT_EQ(OptionsOf(ConfDocument::Parse("")), DovraOptions{});
  EXPECT_TRUE(OptionsOf(ConfDocument::Parse("delete-to-trash = yes\n")).deleteToTrash);
  EXPECT_FALSE(OptionsOf(ConfDocument::Parse("delete-to-trash=maybe\n")).deleteToTrash) << "a value that means nothing";
  EXPECT_FALSE(OptionsOf(ConfDocument::Parse("Delete-To-Trash=true\n")).deleteToTrash) << "keys are exact";

  ConfDocument doc = ConfDocument::Parse("# mine\nverify=true\ndelete-to-trash=maybe\nwindow.theme=dark\n");
  // DovraOptions is filled in order, deleteToTrash first and verifyBackupCopies second. The
  // meaningless "maybe" is replaced where it stands, and the key "verify" is not the verify
  // option's key, so it stays.
  PutOptions(doc, DovraOptions{true});
  EXPECT_EQ(doc.Format(), "# mine\nverify=true\ndelete-to-trash=true\nwindow.theme=dark\n");
  PutOptions(doc, DovraOptions{false});
  EXPECT_EQ(doc.Value("delete-to-trash"), "false");
}

TEST(DovraOptionsTest, TheVerifyOptionHasItsOwnKeyAndAKeyIsWrittenOnceItsOptionChanged) {
  EXPECT_FALSE(OptionsOf(ConfDocument::Parse("")).verifyBackupCopies) << "off at first";
  const DovraOptions both = OptionsOf(ConfDocument::Parse("verify-backup-copies=on\ndelete-to-trash=no\n"));
  EXPECT_TRUE(both.verifyBackupCopies);
  EXPECT_FALSE(both.deleteToTrash);

  ConfDocument doc = ConfDocument::Parse("# mine\n");
  PutOptions(doc, DovraOptions{});
  EXPECT_EQ(doc.Format(), "# mine\n") << "first-run values add no key";
  // Only the verify key appears: deleteToTrash still has its first-run value and the document has
  // no key for it.
  PutOptions(doc, DovraOptions{false, true});
  EXPECT_EQ(doc.Format(), "# mine\nverify-backup-copies=true\n");
  // Back at the first-run value the key is set to false and not removed, because the document
  // already holds it.
  PutOptions(doc, DovraOptions{});
  EXPECT_EQ(doc.Format(), "# mine\nverify-backup-copies=false\n") << "a key the file holds follows its option";
}

// The file in the settings folder of a drive table over temporary folders.
class OptionsFileTest : public ::testing::Test {
 protected:
  std::string ConfHost() const { return drives_.settingsHost() + "/" + kOptionsFileName; }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(drives_.settingsHost())) {
      names.push_back(e.path().filename().string());
    }
    // directory_iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // GoogleTest makes a new fixture object for each test, so each one starts with its own drive
  // table and no options file. LoadOptionsFile and SaveOptionsFile take no path and work in this
  // table's settings folder.
  testing::TestDrives drives_;
};

TEST_F(OptionsFileTest, AFirstRunHasNoFileAndTheFirstWriteMakesOneThatReadsBack) {
  EXPECT_EQ(LoadOptionsFile(), DovraOptions{});
  ASSERT_TRUE(SaveOptionsFile(DovraOptions{true}));
  // A new file opens with a heading comment, and the verify option, still at its first-run value,
  // gets no line.
  EXPECT_EQ(testing::ReadHostFile(ConfHost()),
            "# Dovra's options beside DOVRA95.INI, one key=value a line.\ndelete-to-trash=true\n");
  EXPECT_TRUE(LoadOptionsFile().deleteToTrash);
  ASSERT_TRUE(SaveOptionsFile(DovraOptions{false}));
  EXPECT_FALSE(LoadOptionsFile().deleteToTrash);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{kOptionsFileName}) << "no temporary file is left";
}

TEST_F(OptionsFileTest, WritingKeepsTheKeysAndCommentsItDoesNotKnowAndDropsDamagedLines) {
  testing::WriteHostFile(ConfHost(), "# by hand\r\nverify = true\r\n???\r\ndelete-to-trash=false\r\n");
  ASSERT_TRUE(SaveOptionsFile(DovraOptions{true}));
  EXPECT_EQ(testing::ReadHostFile(ConfHost()), "# by hand\nverify=true\ndelete-to-trash=true\n");
}

TEST_F(OptionsFileTest, AFileThatCannotBeReadIsNeitherTakenNorWrittenOver) {
  // Reading a folder as a file fails for root too, which taking away a file's read permission
  // would not ensure.
  fs::create_directory(ConfHost());  // a folder where the file would be
  EXPECT_EQ(LoadOptionsFile(), DovraOptions{});
  EXPECT_FALSE(SaveOptionsFile(DovraOptions{true}));
  EXPECT_TRUE(fs::is_directory(ConfHost()));
}

TEST_F(OptionsFileTest, AReadOnlySettingsFolderFailsAndKeepsTheOldFileWhole) {
  // A local of the test body, so it is destroyed before the fixture's drives_, whose settings
  // folder it is mounted on.
  testing::ScratchMount disk;
  if (!disk.MountTmpfs(drives_.settingsHost(), "size=64k")) GTEST_SKIP() << disk.reason();
  // The file must be written between the two mount steps: before the first the new mount would
  // hide it, after the second the disk refuses it.
  testing::WriteHostFile(ConfHost(), "verify=true\ndelete-to-trash=false\n");
  if (!disk.RemountReadOnly()) GTEST_SKIP() << disk.reason();
  EXPECT_FALSE(SaveOptionsFile(DovraOptions{true}));
  EXPECT_EQ(testing::ReadHostFile(ConfHost()), "verify=true\ndelete-to-trash=false\n");
  EXPECT_FALSE(LoadOptionsFile().deleteToTrash);
}

}  // namespace
}  // namespace dovra
