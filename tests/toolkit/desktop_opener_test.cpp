// Opening a file with the desktop's application: the URL that stands for exactly one file,
// and the real QDesktopServices path through a stub xdg-open that records what it is given.

#include "toolkit/desktop_opener.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/test_drives.h"

namespace dovra {
namespace {

using testing::ReadHostFile;
using testing::TempDir;
using testing::WriteHostFile;

TEST(HostFileUrlTest, EveryByteOfTheNameIsKeptAndNothingReadsAsAPatternOrFragment) {
  struct Case {
    const char* name;
    std::string path;
    const char* encoded;
  };
  const Case cases[] = {
      {"plain", "/home/ann/report.pdf", "file:///home/ann/report.pdf"},
      {"blank and star", "/home/ann/a b*.pdf", "file:///home/ann/a%20b%2A.pdf"},
      {"question mark and hash", "/tmp/what?#1.txt", "file:///tmp/what%3F%231.txt"},
      {"percent stays a percent", "/tmp/100%25.txt", "file:///tmp/100%2525.txt"},
      {"blank at the end", "/tmp/end .txt ", "file:///tmp/end%20.txt%20"},
      {"UTF-8 letters", "/tmp/\xc3\xa4rger.txt", "file:///tmp/%C3%A4rger.txt"},
      {"a byte that is no UTF-8", "/tmp/caf\xe9.txt", "file:///tmp/caf%E9.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QUrl url = HostFileUrl(c.path);
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toEncoded().toStdString(), c.encoded);
    EXPECT_TRUE(url.fragment().isEmpty());
    EXPECT_TRUE(url.query().isEmpty());
    // Decoded back to bytes, the URL's path is the file's path.
    EXPECT_EQ(QByteArray::fromPercentEncoding(url.toEncoded(QUrl::RemoveScheme)).toStdString(), "//" + c.path);
  }
}

// A stub xdg-open first on PATH, writing the number of its arguments and each argument on a
// line of its own.
class StubXdgOpen {
 public:
  StubXdgOpen() : record_(dir_.path() + "/calls.txt"), oldPath_(qgetenv("PATH")) {
    const std::string script = dir_.path() + "/bin/xdg-open";
    WriteHostFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + record_ + "'\n");
    chmod(script.c_str(), 0755);
    qputenv("PATH", QByteArray::fromStdString(dir_.path() + "/bin:") + oldPath_);
  }
  ~StubXdgOpen() { qputenv("PATH", oldPath_); }

  // What the stub wrote, once it has written something (it runs detached); empty after 5 s.
  std::string Calls() const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
      std::ifstream in(record_);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty() && text.back() == '\n') return text;
      QThread::msleep(20);
    }
    return {};
  }

 private:
  TempDir dir_;
  std::string record_;
  QByteArray oldPath_;
};

// Runs on a platform that has the desktop's services (xcb under xvfb-run: see
// tests/CMakeLists.txt); the offscreen platform has none.
TEST(SystemDesktopOpenerTest, XdgOpenGetsTheOneFileAsOneUrl) {
  if (QGuiApplication::platformName() == "offscreen") {
    GTEST_SKIP() << "the offscreen platform opens nothing; this test runs under xvfb-run as desktop_opener_xcb";
  }
  TempDir files;
  const std::string file = files.path() + "/a b*.pdf";
  WriteHostFile(file, "%PDF-1.4\n");
  StubXdgOpen stub;
  ASSERT_TRUE(SystemDesktopOpener().Open(file));
  const std::string calls = stub.Calls();
  ASSERT_FALSE(calls.empty()) << "xdg-open was not run";
  const std::string expectedUrl = HostFileUrl(file).toEncoded().toStdString();
  EXPECT_EQ(calls, "1\n" + expectedUrl + "\n");
  EXPECT_EQ(QUrl::fromEncoded(QByteArray::fromStdString(expectedUrl)).toLocalFile().toStdString(), file);
}

}  // namespace
}  // namespace dovra
