/*
 * Loads a whole regular file into a string within a size bound. The type and size checks use the
 * opened descriptor, so they concern the very file that is read even if the path is replaced
 * meanwhile. Any result other than ok leaves the output empty.
 */
#include "files/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumatap {

FileRead read_regular_file(const std::string& unix_path, std::size_t max_bytes, std::string& out) {
  out.clear();
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  int fd = ::open(unix_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::missing : FileRead::failed;
  struct stat st;
  FileRead result = FileRead::ok;
  if (::fstat(fd, &st) != 0) {
    result = FileRead::failed;
  } else if (!S_ISREG(st.st_mode)) {
    result = FileRead::not_regular;
  } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    result = FileRead::too_large;
  } else {
    // The file may grow while it is read: one byte past the bound tells.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
      // With a bound of 10 and a size of 4 the buffer grows 5, 10, 11. Filling the eleventh byte
      // proves the file too large and ends the loop.
      if (got == out.size()) {
        if (out.size() > max_bytes) break;
        out.resize(std::min(max_bytes + 1, out.size() * 2));
      }
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = FileRead::failed;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    if (result == FileRead::ok && got > max_bytes) result = FileRead::too_large;
  }
  ::close(fd);
  if (result != FileRead::ok) out.clear();
  return result;
}

}  // namespace lumatap
