// The disk side of dovra.conf: read as the settings file is (a FIFO or device is refused, not
// waited on), written through QSaveFile (a temporary file renamed over the old one once
// complete).

#include <QFile>
#include <QSaveFile>

#include "core/platform/dos_error.h"
#include "core/platform/file_ops.h"
#include "core/platform/platform.h"
#include "core/platform/text_file.h"
#include "mainwin/dovra_conf.h"

namespace dovra {

namespace {

constexpr const char* kNewFileComment = "# Dovra's options beside DOVRA95.INI, one key=value a line.";

// The document on disk: empty when there is no file; nullopt when there is one that cannot
// be read, which is then not to be written over.
std::optional<ConfDocument> ReadOptionsDocument() {
  std::string text;
  try {
    for (const std::string& line : ReadTextLines(ProgramFolder() + "\\" + kOptionsFileName)) text += line + "\n";
  } catch (const DosError& e) {
    if (e.number() == kErrFileNotFound) return ConfDocument{};
    return std::nullopt;
  }
  return ConfDocument::Parse(text);
}

}  // namespace

DovraOptions LoadOptionsFile() {
  const std::optional<ConfDocument> doc = ReadOptionsDocument();
  return doc ? OptionsOf(*doc) : DovraOptions{};
}

bool SaveOptionsFile(const DovraOptions& options) {
  std::optional<ConfDocument> doc = ReadOptionsDocument();
  if (!doc) return false;
  if (doc->lines().empty()) *doc = ConfDocument::Parse(kNewFileComment);
  PutOptions(*doc, options);
  const std::string text = doc->Format();
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(platform().programFolderHost() + "/" + kOptionsFileName)));
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace dovra
