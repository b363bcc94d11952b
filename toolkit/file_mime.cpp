#include "toolkit/file_mime.h"

#include <QByteArray>
#include <QMimeData>

namespace dovra {

namespace {

constexpr const char* kGnomeFiles = "x-special/gnome-copied-files";
constexpr const char* kKdeCut = "application/x-kde-cutselection";

}  // namespace

QUrl FileUrlOf(const std::string& hostPath) {
  // The slash is exempt so the path keeps its separators; a space becomes %20 and a percent sign
  // %25.
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(hostPath).toPercentEncoding("/"), QUrl::StrictMode);
}

std::optional<std::string> HostPathOf(const QUrl& url) {
  if (!url.isValid() || url.scheme() != "file") return std::nullopt;
  if (!url.host().isEmpty() && url.host() != "localhost") return std::nullopt;
  const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (path.isEmpty() || path[0] != '/') return std::nullopt;
  return path.toStdString();
}

QMimeData* FilesMimeData(const std::vector<std::string>& hostPaths) {
  // Made without a parent, so the caller owns it until it is handed on.
  auto* data = new QMimeData;
  QList<QUrl> urls;
  QByteArray gnome = "copy";
  for (const std::string& path : hostPaths) {
    urls.push_back(FileUrlOf(path));
    gnome += "\n" + urls.back().toEncoded();
  }
  data->setUrls(urls);
  data->setData(kGnomeFiles, gnome);
  data->setData(kKdeCut, "0");
  return data;
}

HandedUrls HandedUrlsOf(const QMimeData& data) {
  HandedUrls handed;
  QList<QByteArray> gnomeLines;
  if (data.hasFormat(kGnomeFiles)) gnomeLines = data.data(kGnomeFiles).split('\n');
  if (data.hasUrls()) {
    handed.urls = data.urls();
  } else {
    for (qsizetype i = 1; i < gnomeLines.size(); ++i) {
      if (!gnomeLines[i].trimmed().isEmpty()) handed.urls.push_back(QUrl::fromEncoded(gnomeLines[i].trimmed()));
    }
  }
  handed.move = (!gnomeLines.isEmpty() && gnomeLines[0].trimmed() == "cut") ||
               (data.hasFormat(kKdeCut) && data.data(kKdeCut).trimmed() == "1");
  return handed;
}

}  // namespace dovra
