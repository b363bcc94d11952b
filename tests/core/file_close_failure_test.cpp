// Copies onto a disk whose last writes fail only at the flush or the close, as a network
// share's do (EIO from close() once the server refused the data): every copy must fail,
// and no damaged copy may get the source's time. close() and fsync() of this test program
// are stand-ins that fail, when armed, for the files of one folder.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/dos_error.h"
#include "core/platform/file_copy.h"
#include "core/platform/file_ops.h"
#include "core/platform/file_overwrite.h"
#include "core/text_helpers.h"
#include "tests/support/dos_error_of.h"
#include "tests/support/test_drives.h"

namespace {

enum class Call { kClose, kFsync };

struct Failing {
  bool armed = false;
  Call call = Call::kClose;
  std::string folder;               // host folder whose files fail, with a final slash
  std::vector<std::string> failed;  // what failed, to show the stand-in was reached
};
Failing failing;

// Whether `fd` is a file in the failing folder (an unnamed one too: "/dir/#123 (deleted)").
bool FailsNow(Call call, int fd) {
  if (!failing.armed || failing.call != call) return false;
  char link[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  const std::string path(link, static_cast<size_t>(n));
  if (path.rfind(failing.folder, 0) != 0) return false;
  failing.failed.push_back(path);
  return true;
}

using RealCall = int (*)(int);

RealCall Real(const char* name) { return reinterpret_cast<RealCall>(dlsym(RTLD_NEXT, name)); }

// The file is closed (or flushed) as the system does it; only the answer is a failure.
int Answer(Call call, int fd, RealCall real) {
  const bool fail = FailsNow(call, fd);
  const int result = real(fd);
  if (!fail || result != 0) return result;
  errno = EIO;
  return -1;
}

}  // namespace

extern "C" int close(int fd) {
  static const RealCall real = Real("close");
  return Answer(Call::kClose, fd, real);
}

extern "C" int fsync(int fd) {
  static const RealCall real = Real("fsync");
  return Answer(Call::kFsync, fd, real);
}

namespace dovra {
namespace {

using ::testing::IsEmpty;
using ::testing::Not;
using testing::TestDrives;

constexpr int64_t kOld = 900000000;
constexpr int64_t kNew = 1000000000;

enum class Way { kNewFile, kReplacement, kInPlace };

void CopyThe(Way way, const std::string& src, const std::string& dst) {
  if (way == Way::kInPlace) return FileOverwrite(src, dst);
  FileCopy(src, dst);
}

// A: is removable (flushed before it is named); D: is fixed, as a network share is, where
// only the close tells.
TEST(CopyOntoAFailingShare, AFlushOrCloseThatFailsIsAFailedCopy) {
  struct Case {
    const char* name;
    Way way;
    Call call;
    char drive;
  } const cases[] = {
      {"new file (made unnamed, then linked): close fails", Way::kNewFile, Call::kClose, 'D'},
      {"replacement (temporary, then renamed): close fails", Way::kReplacement, Call::kClose, 'D'},
      {"written in place: close fails", Way::kInPlace, Call::kClose, 'D'},
      {"new file on a removable drive: flush fails", Way::kNewFile, Call::kFsync, 'A'},
      {"replacement on a removable drive: flush fails", Way::kReplacement, Call::kFsync, 'A'},
      {"written in place on a removable drive: flush fails", Way::kInPlace, Call::kFsync, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDrives t({{'C', 3, {}}, {'A', 2, "BACKUP"}, {'D', 3, {}}});
    const std::string drive(1, c.drive);
    const std::string dst = drive + ":\\SHARE\\DATA.BIN";
    t.file("C:\\DATA.BIN", std::string(100000, 'n'), kNew);
    if (c.way == Way::kNewFile) {
      t.dir(drive + ":\\SHARE");
    } else {
      t.file(dst, "old copy", kOld);
    }
    failing = {true, c.call, t.host(drive + ":\\SHARE") + "/", {}};
    const testing::ThrownDosError e = testing::DosErrorOf([&] { CopyThe(c.way, "C:\\DATA.BIN", dst); });
    failing.armed = false;
    ASSERT_THAT(failing.failed, Not(IsEmpty())) << "the copy never flushed nor closed its file there";
    EXPECT_EQ(e.number, kErrDiskNotReady) << e.message;
    EXPECT_THAT(e.message, ::testing::HasSubstr("(Input/output error)"));
    if (c.way == Way::kReplacement) {
      EXPECT_EQ(t.read(dst), "old copy");
      EXPECT_EQ(FileMTime(dst), kOld);
    } else {
      EXPECT_FALSE(t.exists(dst)) << "a copy that may be damaged is there under the target's name";
    }
    int16_t exists = 0;
    EXPECT_EQ(NeedsCopy("C:\\DATA.BIN", dst, exists), 1) << "the next backup must take the file again";
    EXPECT_THAT(t.leftoverTemporaries(drive + ":\\SHARE"), IsEmpty());
  }
}

}  // namespace
}  // namespace dovra
