// dovra.conf: any bytes parse without a fault into settings whose keys are keys and whose
// values hold no line end and no blanks at their ends; written and parsed again they come
// back the same; setting Dovra's options keeps every other key, value and comment in its
// order, and the options read back as set.
//
// Input: the bytes of the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mainwin/dovra_conf.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using dovra::ConfDocument;
using dovra::ConfLine;

std::string Describe(const ConfDocument& doc) { return doc.Format(); }

bool IsOption(const ConfLine& line) {
  return line.key == dovra::kDeleteToTrashKey || line.key == dovra::kVerifyBackupCopiesKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ConfDocument doc = ConfDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const ConfLine& line : doc.lines()) {
    const std::string& text = line.value;
    dovra::fuzz::Require(line.key.empty() || dovra::IsConfKey(line.key), "a setting's key is a key", line.key);
    dovra::fuzz::Require(text.find('\n') == std::string::npos, "no line end inside a line", text);
    dovra::fuzz::Require(text.empty() || (text.front() != ' ' && text.front() != '\t' && text.front() != '\r' &&
                                          text.back() != ' ' && text.back() != '\t' && text.back() != '\r'),
                         "no blanks at the ends of a value or comment", text);
    dovra::fuzz::Require(!line.key.empty() || (!text.empty() && text.front() == '#'), "a comment starts with #", text);
  }

  const ConfDocument again = ConfDocument::Parse(doc.Format());
  dovra::fuzz::Require(again.lines() == doc.lines(), "what is written reads back the same",
                       "first\n" + Describe(doc) + "again\n" + Describe(again));

  for (const bool on : {true, false}) {
    ConfDocument set = doc;
    dovra::PutOptions(set, dovra::DovraOptions{on, !on});
    const dovra::DovraOptions read = dovra::OptionsOf(ConfDocument::Parse(set.Format()));
    dovra::fuzz::Require(read.deleteToTrash == on && read.verifyBackupCopies == !on, "the options read back as set",
                         Describe(set));
    std::vector<ConfLine> othersBefore;
    std::vector<ConfLine> othersAfter;
    for (const ConfLine& line : doc.lines()) {
      if (!IsOption(line)) othersBefore.push_back(line);
    }
    for (const ConfLine& line : set.lines()) {
      if (!IsOption(line)) othersAfter.push_back(line);
    }
    dovra::fuzz::Require(othersAfter == othersBefore, "every other key and comment stays, in its order", Describe(set));
  }
  return 0;
}
