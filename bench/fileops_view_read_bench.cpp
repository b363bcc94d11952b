// The viewer's reading as a command-line tool, for view_file_bench.sh to time against
// head -c as whole processes:
//   fileops_view_read_bench FILE        reads FILE as the viewer does (ReadTextFile), then
//                                       prints "lines=<n>"
//   fileops_view_read_bench hold FILE   only reads FILE whole into memory: the floor of any
//                                       reader that holds the text
// The host's root is drive C:. Linked so that it loads no Qt (it calls none), as a viewer's
// reading never waits for Qt either.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/silent_platform.h"
#include "fileops/view_file_logic.h"

namespace {

using namespace dovra;

int ReadAsTheViewer(const std::string& hostPath) {
  ViewText text;
  ReadTextFile(bench::DosPathOf(hostPath), text);
  std::printf("lines=%zu\n", text.LineCount());
  return 0;
}

int Hold(const char* hostPath) {
  const int fd = open(hostPath, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(hostPath);
    return 1;
  }
  const auto size = static_cast<size_t>(st.st_size);
  const auto bytes = std::make_unique_for_overwrite<char[]>(size);
  size_t done = 0;
  for (ssize_t n; done < size && (n = read(fd, bytes.get() + done, size - done)) > 0;) done += static_cast<size_t>(n);
  close(fd);
  std::printf("bytes=%zu\n", done);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [hold] FILE\n", argv[0]);
    return 2;
  }
  return dovra::bench::RunOnHostRoot("fileops_view_read_bench", [&] { return ReadAsTheViewer(argv[1]); });
}
